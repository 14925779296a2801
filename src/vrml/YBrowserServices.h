// YBrowserServices: the browser as the scene graph sees it. The render
// traversals and the geometry, appearance and material nodes read four drawing
// settings of the section Vrml, the verbose setting of General, the message sink
// and the redraw mark; the reader, PROTO and EXTERNPROTO ask for the world's
// URLs, the world time, the registry of files read for EXTERNPROTO declarations
// and the load counters. YView implements it; nodes and traversals hold it as their
// browser pointer, which keeps this layer free of the browser's header.
#pragma once

#include "platform/MessageQueue.h"

class Reporter;
class YvNode;
class YvProto;
class YvScene;

class YBrowserServices {
public:
    // Vrml/materials: VRML 1.0 materials are applied.
    virtual bool MaterialsEnabled() const = 0;
    // Vrml/lights: light nodes light the scene.
    virtual bool LightsEnabled() const = 0;
    // Vrml/shapehints: VRML 1.0 ShapeHints set the facing.
    virtual bool ShapeHintsEnabled() const = 0;
    // Vrml/textures: VRML 1.0 textures are applied.
    virtual bool TexturesEnabled() const = 0;
    // General/verbose: builders report index and count details.
    virtual bool Verbose() const = 0;
    // The host's message sink, else the global one.
    virtual Reporter* GetReporter() const = 0;
    // Asks for another frame: the scene changed.
    virtual void MarkRedraw() = 0;
    // Whether another frame is wanted.
    virtual bool IsRedrawMarked() const = 0;

    // The current world's URLs; null without a world.
    virtual const char* GetWorldUrl() const = 0;
    virtual const char* GetBaseUrl() const = 0;
    // The window that loads are requested for (0 for none).
    virtual WindowHandle RequestWindow() const = 0;
    // The address of the browser's world time (time stamps of events).
    virtual const double* WorldTime() const = 0;

    // The EXTERNPROTO registry. FindProto: the PROTO named name (the first
    // one for an empty name) of the first file read from url, else of the
    // current world when its URL is url or url is empty; null otherwise.
    virtual YvProto* FindProto(const char* url, const char* name) = 0;
    virtual bool AddProtoScene(YvScene* protoScene) = 0;
    virtual bool AddPendingExternProto(YvNode* node) = 0;
    virtual bool RemovePendingExternProto(YvNode* node) = 0;
    // A node made by a PROTO instance, registered by its kind.
    virtual void RegisterProtoNode(YvNode* node) = 0;

    // Load counters: a file read and parsed into the world (the structure
    // changed, a load completed), a load that failed, the structure changed.
    virtual void CountFileParsed() = 0;
    virtual void CountLoadFailed() = 0;
    virtual void CountStructureChange() = 0;

protected:
    YBrowserServices() = default;
    ~YBrowserServices() = default;
};

// The browser operations that scripts reach through their Browser object and
// that belong to the browser's script services: creating nodes from text and
// urls, loading urls, routes, replacing the world, prefetching, picking, the
// avatar, BSP and unload modes, viewpoints by value and the keyboard. The
// Browser object calls them through this seam; the defaults are the browser's
// own services, and tests put a recording implementation in their place.
#pragma once

#include <string>

class Matrix4;
class Point3;
class YvCollisionInfo;
class YvRayHitInfo;
class YView;
class YvMFNode;
class YvMFString;
class YvNode;

class YScriptBrowserOps {
public:
    virtual ~YScriptBrowserOps() = default;

    // A new list of the nodes the text makes (VRML 2.0 without header), or
    // null when there is no world or the text does not parse; relative urls
    // against the script's base.
    virtual YvMFNode* CreateVrmlFromString(YView& view, const char* text, YvNode* script);
    virtual void CreateVrmlFromUrl(YView& view, const YvMFString& urls, YvNode* node, const char* eventIn,
                                   YvNode* script);
    // Queues the load for the frame loop; script null for loadURL, the calling
    // Script for loadURLrel. A script's load never counts as started by a
    // person.
    virtual void LoadUrl(YView& view, const YvMFString& urls, const YvMFString& parameters, YvNode* script);
    virtual void AddRoute(YView& view, YvNode* from, const char* eventOut, YvNode* to, const char* eventIn);
    virtual void DeleteRoute(YView& view, YvNode* from, const char* eventOut, YvNode* to, const char* eventIn);
    virtual void ReplaceWorld(YView& view, const YvMFNode& nodes);
    virtual int PrefetchNodes(YView& view, const YvMFNode& nodes, bool baseUrlFlag, bool forceInlines,
                              bool loadMedia);
    virtual void SetMyAvatar(YView& view, YvNode* node);
    virtual void SetThirdPersonMode(YView& view, bool on);
    virtual void SetBspMode(YView& view, int mode);
    virtual void SetBspLoadingMode(YView& view, int mode);
    virtual void SetUnloadMode(YView& view, int mode, bool hasFactor, float factor);
    // Eye position and orientation (axis, angle) of the camera the mode picks.
    virtual void GetViewpointByValue(YView& view, int mode, Point3& position, float orientation[4]);
    virtual void SetViewpointByValue(YView& view, int mode, const Point3& position, const float orientation[4]);
    // Fills info with the nearest hit of the segment from start to end (from
    // startNode down, else the world); false when nothing is hit.
    virtual bool ComputeRayHit(YView& view, const Point3& start, const Point3& end, YvNode* startNode,
                               YvRayHitInfo& info);
    // Fills info when node A (moved by matrix A) meets node B (moved by
    // matrix B, else the world); false when they do not meet.
    virtual bool ComputeCollision(YView& view, YvNode* a, const Matrix4& matrixA, YvNode* b, const Matrix4& matrixB,
                                  int flags, YvCollisionInfo& info);
    // True while the key with that virtual-key code is down.
    virtual bool IsKeyPressed(YView& view, int keyCode);
};

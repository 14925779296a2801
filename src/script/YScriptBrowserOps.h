// What the script language asks of the browser: the Script node's life with
// its browser (registration, the eventsProcessed queue, load counts, time) and
// everything the Browser object's methods read or do: world facts, creating
// nodes from text and urls, loading urls, routes, replacing the world,
// prefetching, picking, the avatar, BSP and unload modes, viewpoints by value,
// navigation and drawing settings, options, capabilities and the keyboard.
// The browser implements it and hands it out through YScriptBrowser; tests put
// a recording implementation in its place.
#pragma once

#include <string>

#include "platform/MessageQueue.h"

class Matrix4;
class Point3;
class Reporter;
class YBrowserServices;
class YFile;
class YvCollisionInfo;
class YvRayHitInfo;
class YvMFNode;
class YvMFString;
class YvNode;
class YvScene;
class YvSFTime;

class YScriptBrowserOps {
public:
    // Browser switches that scripts read and set.
    enum Flag { kCollision, kGravity, kHeadlight, kViewpointAnimation, kThirdPerson };
    // Browser lengths and speeds that scripts read and set.
    enum Setting { kNavigationSpeed, kVisibilityLimit, kCollisionDistance, kAvatarHeight, kStepOverSize };

    virtual ~YScriptBrowserOps() = default;

    // The Script node and its browser.

    // The browser as the node that the Browser object of scripts holds.
    virtual YvNode* BrowserNode() = 0;
    // The browser's message sink.
    virtual Reporter* GetReporter() = 0;
    // Lists the Script node in the scene inventory.
    virtual void RegisterScript(YvNode* script) = 0;
    // Queues the Script node for its eventsProcessed call, once.
    virtual void QueueEventsProcessed(YvNode* script) = 0;
    // Counts a script file loaded and parsed.
    virtual void CountScriptLoad() = 0;
    // A Script node compiled its downloaded url: its start is due.
    virtual void SetScriptLoaded(YvNode* script, const char* url) = 0;
    // The window that requests the downloads, 0 for none.
    virtual WindowHandle RequesterWindow() = 0;
    // The request of the current world, the parent of the script's own
    // download; null when none.
    virtual YFile* WorldRequest() = 0;
    // Browser time in seconds, the field that carries it, the world's start.
    virtual double Time() = 0;
    virtual YvSFTime& TimeChanged() = 0;
    virtual double StartTime() = 0;
    // A line for the trace window.
    virtual void Trace(const char* text) = 0;
    // Gives a node made for a script (a ray hit, a collision) this browser.
    virtual void AdoptNode(YvNode& node) = 0;

    // World facts and settings.

    virtual const char* GetName() = 0;
    virtual const char* GetVersion() = 0;
    // The world's url as loaded, and the url its relative urls resolve against.
    virtual const char* GetWorldUrl() = 0;
    virtual const char* GetWorldBaseUrl() = 0;
    // The world, null for none.
    virtual YvScene* GetScene() = 0;
    virtual float GetCurrentFrameRate() = 0;
    virtual float GetZNear() = 0;
    virtual float GetZFar() = 0;
    virtual void GetWindowSize(float& x, float& y) = 0;
    virtual float GetWindowAspect() = 0;
    virtual std::string GetProgramDir() = 0;
    virtual bool GetFlag(Flag flag) = 0;
    // Sets the switch and asks for a redraw.
    virtual void SetFlag(Flag flag, bool on) = 0;
    virtual float GetSetting(Setting setting) = 0;
    virtual void SetSetting(Setting setting, float value) = 0;
    virtual void SetDescription(const char* text) = 0;
    virtual int SetDrawStyleByName(const char* name) = 0;
    virtual const char* GetNavigationModeName() = 0;
    virtual int SetNavigationModeName(const char* name) = 0;
    virtual bool EnableSound(bool on) = 0;
    virtual bool GetSoundEnabled() = 0;
    virtual int GetCap(int index) = 0;
    virtual int GetOption(const char* name, std::string& result) = 0;
    virtual int SetOption(const char* name, const char* value) = 0;

    // What the browser does for scripts.

    // A new list of the nodes the text makes (VRML 2.0 without header), or
    // null when there is no world or the text does not parse; relative urls
    // against the script's base.
    virtual YvMFNode* CreateVrmlFromString(const char* text, YvNode* script) = 0;
    virtual void CreateVrmlFromUrl(const YvMFString& urls, YvNode* node, const char* eventIn, YvNode* script) = 0;
    // Queues the load for the frame loop; script null for loadURL, the calling
    // Script for loadURLrel. A script's load never counts as started by a
    // person.
    virtual void LoadUrl(const YvMFString& urls, const YvMFString& parameters, YvNode* script) = 0;
    virtual void AddRoute(YvNode* from, const char* eventOut, YvNode* to, const char* eventIn) = 0;
    virtual void DeleteRoute(YvNode* from, const char* eventOut, YvNode* to, const char* eventIn) = 0;
    virtual void ReplaceWorld(const YvMFNode& nodes) = 0;
    virtual int PrefetchNodes(const YvMFNode& nodes, bool baseUrlFlag, bool forceInlines, bool loadMedia) = 0;
    virtual void SetMyAvatar(YvNode* node) = 0;
    virtual void SetThirdPersonMode(bool on) = 0;
    virtual void SetBspMode(int mode) = 0;
    virtual void SetBspLoadingMode(int mode) = 0;
    virtual void SetUnloadMode(int mode, bool hasFactor, float factor) = 0;
    // Eye position and orientation (axis, angle) of the camera the mode picks.
    virtual void GetViewpointByValue(int mode, Point3& position, float orientation[4]) = 0;
    virtual void SetViewpointByValue(int mode, const Point3& position, const float orientation[4]) = 0;
    // Fills info with the nearest hit of the segment from start to end (from
    // startNode down, else the world); false when nothing is hit.
    virtual bool ComputeRayHit(const Point3& start, const Point3& end, YvNode* startNode, YvRayHitInfo& info) = 0;
    // Fills info when node A (moved by matrix A) meets node B (moved by
    // matrix B, else the world); false when they do not meet.
    virtual bool ComputeCollision(YvNode* a, const Matrix4& matrixA, YvNode* b, const Matrix4& matrixB, int flags,
                                  YvCollisionInfo& info) = 0;
    // True while the key with that virtual-key code is down.
    virtual bool IsKeyPressed(int keyCode) = 0;
};

// A browser as scripts see it: the holder of its script services.
class YScriptBrowser {
public:
    // The services in use now (a test may have replaced the browser's own).
    virtual YScriptBrowserOps& ScriptOps() = 0;

protected:
    YScriptBrowser() = default;
    ~YScriptBrowser() = default;
};

// The browser behind the scene graph's browser pointer; null for none.
YScriptBrowser* ScriptBrowserOf(YBrowserServices* browser);
// The node itself when it is a browser, else null.
YScriptBrowser* ScriptBrowserOf(YvNode* node);

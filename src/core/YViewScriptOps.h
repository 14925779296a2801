// The browser's own script services: each operation of the script interface
// carried out on one view. A view makes its own; tests derive from it to
// record some calls and leave the rest to the view.
#pragma once

#include "script/YScriptBrowserOps.h"

// A forward declaration is enough because the class holds only a reference to the view.
class YView;

// Every operation is a public override that callers reach through YScriptBrowserOps. A subclass
// can replace single calls and leave the others to this class.
class YViewScriptOps : public YScriptBrowserOps {
public:
    // The view is held by reference and not owned, so it must outlive this object. Making the
    // constructor explicit stops a YView from converting to it implicitly.
    explicit YViewScriptOps(YView& view) : view_(view) {}

    // Scripts see the view itself as the browser node.
    YvNode* BrowserNode() override;
    Reporter* GetReporter() override;
    void RegisterScript(YvNode* script) override;
    void QueueEventsProcessed(YvNode* script) override;
    void CountScriptLoad() override;
    void SetScriptLoaded(YvNode* script, const char* url) override;
    WindowHandle RequesterWindow() override;
    YFile* WorldRequest() override;
    double Time() override;
    YvSFTime& TimeChanged() override;
    double StartTime() override;
    void Trace(const char* text) override;
    void AdoptNode(YvNode& node) override;

    const char* GetName() override;
    const char* GetVersion() override;
    const char* GetWorldUrl() override;
    const char* GetWorldBaseUrl() override;
    YvScene* GetScene() override;
    float GetCurrentFrameRate() override;
    float GetZNear() override;
    float GetZFar() override;
    void GetWindowSize(float& x, float& y) override;
    float GetWindowAspect() override;
    std::string GetProgramDir() override;
    // Flags share one enum-to-member mapping for both reading and writing.
    bool GetFlag(Flag flag) override;
    void SetFlag(Flag flag, bool on) override;
    // Settings read a field directly, but writes may run a view setter instead of storing the
    // value.
    float GetSetting(Setting setting) override;
    void SetSetting(Setting setting, float value) override;
    void SetDescription(const char* text) override;
    int SetDrawStyleByName(const char* name) override;
    const char* GetNavigationModeName() override;
    int SetNavigationModeName(const char* name) override;
    bool EnableSound(bool on) override;
    bool GetSoundEnabled() override;
    int GetCap(int index) override;
    int GetOption(const char* name, std::string& result) override;
    int SetOption(const char* name, const char* value) override;

    YvMFNode* CreateVrmlFromString(const char* text, YvNode* script) override;
    void CreateVrmlFromUrl(const YvMFString& urls, YvNode* node, const char* eventIn, YvNode* script) override;
    void LoadUrl(const YvMFString& urls, const YvMFString& parameters, YvNode* script) override;
    void AddRoute(YvNode* from, const char* eventOut, YvNode* to, const char* eventIn) override;
    void DeleteRoute(YvNode* from, const char* eventOut, YvNode* to, const char* eventIn) override;
    void ReplaceWorld(const YvMFNode& nodes) override;
    int PrefetchNodes(const YvMFNode& nodes, bool baseUrlFlag, bool forceInlines, bool loadMedia) override;
    void SetMyAvatar(YvNode* node) override;
    void SetThirdPersonMode(bool on) override;
    void SetBspMode(int mode) override;
    void SetBspLoadingMode(int mode) override;
    void SetUnloadMode(int mode, bool hasFactor, float factor) override;
    // The orientation fills four floats: the rotation axis in x, y, z, then the angle.
    void GetViewpointByValue(int mode, Point3& position, float orientation[4]) override;
    void SetViewpointByValue(int mode, const Point3& position, const float orientation[4]) override;
    bool ComputeRayHit(const Point3& start, const Point3& end, YvNode* startNode, YvRayHitInfo& info) override;
    bool ComputeCollision(YvNode* a, const Matrix4& matrixA, YvNode* b, const Matrix4& matrixB, int flags,
                          YvCollisionInfo& info) override;
    bool IsKeyPressed(int keyCode) override;

protected:
    // Protected, so subclasses that take over some calls can still reach the view for the rest.
    YView& view_;
};

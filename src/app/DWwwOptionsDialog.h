// "WWW & VRML Scene Options" (dialog 135, modal): the loading, lighting and
// avatar options of the view, with choosers for the web browser, the cache
// folder and the avatar file, "Save now" and the Internet configuration.
#pragma once

#include <functional>
#include <string>

#include "app/DialogBinder.h"

struct WwwOptions {
    int inlineLoading = -1;  // 0 "Never", 1 "if needed", 2 "all"
    int keepConnection = 0;
    std::string cacheDirectory;
    int useInitialCamera = 0;
    int useSceneLights = 0;
    int useSpotLights = 0;
    std::string email;
    int maxInlineDepth = 0;
    int incrementalUpdates = 0;
    int useTextures = 0;
    int useShapeHints = 0;
    int useMaterials = 1;
    std::string browserPath;
    float lightScale = 1.0f;
    int textureLoading = -1;  // 0 "if needed", 1 "Ask", 2 "always"
    int headLight = 1;
    int sensorsInNavigation = 1;
    int collisionDetection = 0;
    std::string ambientText;
    std::string avatarFile;
    int useFilesFromCache = 0;
    int autoPlay = 0;
    int useBackground = 1;
};

// The folder part of a path: before its last separator when that lies after
// the first character, else empty.
std::string ChooserFolder(const std::string& path);

class DWwwOptionsDialog : public BoundDialog {
public:
    enum { kSaveNow = 312, kInternetConfig = 323, kChooseBrowser = 347, kChooseCache = 348, kChooseAvatar = 349 };

    // apply: the owner's transfer of the values (OK and "Save now"); save: the
    // owner's write of every view setting ("Save now").
    DWwwOptionsDialog(wxWindow* parent, const WwwOptions& values, std::function<void(const WwwOptions&)> apply,
                      std::function<void()> save);
    const WwwOptions& Values() const { return values_; }
    void SetValues(const WwwOptions& values);

private:
    void Choose(int button);

    WwwOptions values_;
    std::function<void(const WwwOptions&)> apply_;
    std::function<void()> save_;
};

// The preference sheet ("Preferences", nine pages): it only carries values.
// The view fills them from the browser, the device, the URL cache and the
// profile, and applies them after OK; only the Themes page's two buttons and
// the cache page's "Empty Cache now ..." act at once.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DialogBinder.h"

class UiTextTable;
class wxNotebook;

struct PreferencesValues {
    // "Irc Settings"
    std::string ircServer;
    std::string ircNick;
    int ircOverride = 1;
    std::string readableSections;
    // "Themes/Startup"
    std::string themeDir;
    std::string htmlCacheDir;
    int restoreOnStartup = 1;
    int saveOnShutdown = 1;
    // "Webtexture Properties"
    int thumbSize = 0;
    int pageSize = 0;
    int timeRange = 3;
    int htmlCacheMB = 200;
    int compressHtml = 1;
    // "Direct 3D"
    std::vector<std::string> drivers;  // the driver list's entries
    std::vector<std::string> modes;    // the full-screen modes' entries
    int driver = 0;
    int mode = -1;
    int dither = 0;
    int smoothTextures = 0;
    int mipMapping = 0;
    int antiAlias = 0;
    int useVideoMemory = 1;
    std::string deviceInfo;
    // "Render options"
    int softwareLighting = 0;
    int d3dCulling = 0;
    float targetFps = 30.0f;
    float tessellationFactor = 1.0f;
    int tessellationMode = 0;
    std::string renderInfo;
    // "Sound"
    int numSounds = 8;
    int useRsx = 0;
    int soundQuality = 0;
    // "General" (full speed and the panel are not shown; their values pass through)
    int verbose = 0;
    int fullSpeed = 0;
    int exactCollision = 0;
    int panel = 1;
    // "Caching"
    int writeCache = 0;
    std::string cacheDirectory;
    std::string readonlyDirectories;
    // "Cache Settings"
    int verifyMode = -1;
    int verifyDays = 0;
    int useMB = 0;
    int keepFreeMB = 0;
};

// The largest entry of the cache sizes in MB: its KB count still fits the
// profile's 32-bit value.
constexpr int kMaxCacheMB = 2097151;

// The spins of the sheet: target frame rate (at least 1), tessellation factor
// (steps of 0.5, at least 0.00001) and the cache sizes (0 becomes 1).
float SpinTargetFps(float value, int delta);
float SpinTessellationFactor(float value, int delta);
int SpinCacheMB(int value, int delta);

struct PreferencesActions {
    std::function<void()> saveSession;      // "Save Session Now"
    std::function<void()> clearToOriginal;  // "Clear to Original"
    std::function<void()> emptyCache;       // "Empty Cache now ..."
};

class DPreferencesSheet : public wxDialog {
public:
    enum { kSaveSessionNow = 440, kClearToOriginal = 442, kEmptyCache = 231 };
    DPreferencesSheet(wxWindow* parent, const std::string& caption, const PreferencesValues& values,
                      PreferencesActions actions, UiTextTable& texts);
    const PreferencesValues& Values() const { return values_; }
    void SetValues(const PreferencesValues& values);
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    wxNotebook* Pages() const { return pages_; }

private:
    PreferencesValues values_;
    PreferencesActions actions_;
    wxNotebook* pages_;
    std::vector<std::unique_ptr<DialogBinder>> binders_;
};

#include "app/ViewSettings.h"

#include <cmath>

#include "app/ViewHost.h"
#include "media/YFile.h"
#include "media/YUrlCache.h"
#include "platform/Settings.h"
#include "render/RenderNames.h"

namespace {

// The Vrml keys after viewer and the light keys, in table order.
struct VrmlKey {
    const char* key;
    int BrowserSettings::*member;
};
const VrmlKey kVrmlKeys[] = {
    {"scenecamera", &BrowserSettings::scenecamera},
    {"textures", &BrowserSettings::textures},
    {"materials", &BrowserSettings::materials},
    {"shapehints", &BrowserSettings::shapehints},
    {"background", &BrowserSettings::background},
    {"collision", &BrowserSettings::collision},
    {"stayOnGround", &BrowserSettings::stayOnGround},
    {"sensors", &BrowserSettings::sensors},
    {"inlinedepth", &BrowserSettings::inlinedepth},
    {"incrementalupdates", &BrowserSettings::incrementalupdates},
    {"inlinemode", &BrowserSettings::inlinemode},
    {"autoPlay", &BrowserSettings::autoPlay},
    {"initialTextureMode", &BrowserSettings::initialTextureMode},
    {"maxTextureSize", &BrowserSettings::maxTextureSize},
    {"dither", &BrowserSettings::dither},
    {"specular", &BrowserSettings::specular},
    {"alphaStipple", &BrowserSettings::alphaStipple},
    {"useSoftwareLighting", &BrowserSettings::useSoftwareLighting},
    {"useD3DCulling", &BrowserSettings::useD3DCulling},
    {"antiAlias", &BrowserSettings::antiAlias},
};

bool IsWrittenVrmlKey(const char* key) {
    return std::string(key) != "useSoftwareLighting" && std::string(key) != "useD3DCulling";
}

int Flag(int value) { return value ? 1 : 0; }

}  // namespace

int ReadSettings(const Settings& s, ViewSettings& view, BrowserSettings* browser, NavigationState& nav) {
    view.printTime = s.GetInt("tovel", "PrintTime", 0);
    view.autoSpin = s.GetInt("tovel", "AutoSpin", 0);
    view.updateColors = s.GetInt("tovel", "UpdateColors", 0);
    view.version = s.GetInt("tovel", "Version", 2050);
    ApplyLoaderSettings(s);
    if (!browser) return -1;

    BrowserSettings& b = *browser;
    b.avatarUrl = s.GetString("Avatar", "Avatar", "Avatar.wrl");
    b.degrade = s.GetInt("Direct3D", "degrade", 0);
    b.tristrips = s.GetInt("Direct3D", "tristrips", 0);
    int style = DrawStyleFromName(s.GetString("Direct3D", "degrade_style", "Gouraud").c_str());
    b.degradeStyle = style < 0 ? 6 : style;

    nav.SetNavigationModeByName(s.GetString("Vrml", "viewer", "examine"));
    if (view.version > 301) {
        b.lights = s.GetInt("Vrml", "lights", 1);
        b.spotlights = s.GetInt("Vrml", "spotlights", 1);
        b.lightScale = s.GetInt("Vrml", "lightScale", 10000) / 10000.0f;
    } else {
        b.lights = b.spotlights = 1;
        b.lightScale = 1.0f;
    }
    for (const VrmlKey& k : kVrmlKeys) b.*k.member = s.GetInt("Vrml", k.key, b.*k.member);
    return 0;
}

int WriteSettings(Settings& s, const ViewSettings& view, const BrowserSettings* browser) {
    s.SetInt("tovel", "PrintTime", Flag(view.printTime));
    const YLoaderGlobals& g = TheLoader();
    s.SetInt("WWW", "KeepConnection", Flag(g.keepConnection));
    s.SetString("WWW", "CacheDirectory", g.cacheDirectory);
    s.SetInt("WWW", "UseFilesFromCache", Flag(g.useFilesFromCache));
    s.SetInt("WWW", "WindowsCache", Flag(g.windowsCache));
    s.SetString("WWW", "Email", g.email);
    s.SetString("WWW", "Browser", g.browserCommand);
    s.SetInt("WWW", "MaxThreads", g.maxThreads);
    const YUrlCache& cache = TheUrlCache();
    s.SetInt("Cache", "readCache", Flag(cache.readCache));
    s.SetInt("Cache", "writeCache", Flag(cache.writeCache));
    s.SetInt("Cache", "verifyDays", cache.expiryDays);
    s.SetInt("Cache", "minDiskSpaceFreeKB", static_cast<int32_t>(cache.minFree / 1024));
    s.SetInt("Cache", "maxDiskSpaceUsedKB", static_cast<int32_t>(cache.maxUsed / 1024));
    if (!browser) return -1;

    const BrowserSettings& b = *browser;
    s.SetString("Avatar", "Avatar", b.avatarUrl);
    s.SetInt("Direct3D", "degrade", b.degrade);
    const char* styleName = DrawStyleName(b.degradeStyle);
    s.SetString("Direct3D", "degrade_style", styleName ? styleName : "Gouraud");
    s.SetInt("Direct3D", "tristrips", Flag(b.tristrips));
    s.SetInt("Vrml", "lights", Flag(b.lights));
    s.SetInt("Vrml", "spotlights", Flag(b.spotlights));
    for (const VrmlKey& k : kVrmlKeys) {
        if (!IsWrittenVrmlKey(k.key)) continue;
        if (std::string(k.key) == "maxTextureSize") s.SetInt("Vrml", "lightScale", int(b.lightScale * 10000));
        s.SetInt("Vrml", k.key, b.*k.member);
    }
    s.SetString("Direct3D", "driver", b.driver);
    if (!b.fullscreenMode.empty()) s.SetString("Direct3D", "fullscreenMode", b.fullscreenMode);
    return 0;
}

void ApplyInitialSettings(Settings& s, ViewSettings& view) {
    YLoaderGlobals& g = TheLoader();
    YUrlCache& cache = TheUrlCache();
    std::string dir = s.GetString("Cache", "directory", "");
    if (dir.empty()) {
        s.SetString("Cache", "directory", g.cacheDirectory);
    } else {
        g.cacheDirectory = dir;
        cache.SetCacheDirectory(dir);
    }
    std::string readonly = s.GetString("Cache", "readonlyDirectorys", "");
    cache.SetReadonlyDirectories("cdrom:\\cache");
    if (!readonly.empty()) cache.SetReadonlyDirectories(readonly);
    int v = 0;
    if (ProfileReadInt(s, "Cache", "verifyMode", v) && v >= 0 && v <= 3) cache.expiryMode = v;
    if (ProfileReadInt(s, "Cache", "readCache", v)) cache.readCache = v != 0;
    if (ProfileReadInt(s, "Cache", "writeCache", v)) cache.writeCache = v != 0;
    if (ProfileReadInt(s, "Cache", "verifyDays", v) && v >= 0) cache.expiryDays = v;
    if (ProfileReadInt(s, "Cache", "minDiskSpaceFreeKB", v) && v >= 1024) cache.minFree = int64_t(v) * 1024;
    if (ProfileReadInt(s, "Cache", "maxDiskSpaceUsedKB", v) && v >= 1024) cache.maxUsed = int64_t(v) * 1024;
    if (ProfileReadInt(s, "General", "fullSpeed", v)) view.fullSpeed = v;
    if (ProfileReadInt(s, "General", "verbose", v)) view.verbose = v;
}

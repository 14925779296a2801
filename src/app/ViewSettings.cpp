/*
 * Moves the viewer's options between the settings store and three places: a ViewSettings record, a
 * BrowserSettings record, and the loader, URL cache and view objects they drive. ReadSettings and
 * WriteSettings are mirror images: plain view keys come first, then loader and cache keys, then
 * the browser record's Avatar, Direct3D and Vrml keys. The shared kVrmlKeys table maps each Vrml
 * key name to a member pointer, so one loop reads the keys and another writes them.
 * ApplyBrowserSettings copies a filled record into a YView and its render state. The two
 * ApplyInitial functions change only the values whose keys are present and in range.
 */
#include "app/ViewSettings.h"

#include <cmath>

#include "app/ViewHost.h"
#include "core/Ymodel.h"
#include "media/YFile.h"
#include "media/YUrlCache.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Settings.h"
#include "render/RenderNames.h"
#include "render/RenderState.h"
#include "script/ScriptProgram.h"

namespace {

// The Vrml keys after viewer and the light keys, in table order.
struct VrmlKey {
    // Key name exactly as it appears in the Vrml section.
    const char* key;
    // Member pointer, so one loop can read or write any int field of a BrowserSettings record by
    // table row.
    int BrowserSettings::*member;
};
// Row order is the order in which WriteSettings emits the keys, and lightScale is written just
// before the maxTextureSize row.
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

// Both excluded keys are still read into the record, but WriteSettings never writes them back.
bool IsWrittenVrmlKey(const char* key) {
    return std::string(key) != "useSoftwareLighting" && std::string(key) != "useD3DCulling";
}

// Turns any nonzero value into 1 before it is stored, e.g. 5 becomes 1 and 0 stays 0.
int Flag(int value) { return value ? 1 : 0; }

// The render state's antialias mode when the option is on (sort-independent).
constexpr int32_t kAntialiasSortIndependent = 2;

}  // namespace

// The path comes from the platform data folder, so it follows wherever that folder is.
std::string DefaultAvatarUrl() { return platform::DataPath("avatar.wrl"); }

// Everything up to the browser check runs even when browser is null, so the loader and script
// limits are applied before the function returns -1.
int ReadSettings(const Settings& s, ViewSettings& view, BrowserSettings* browser, NavigationState& nav) {
    view.printTime = s.GetInt("tovel", "PrintTime", 0);
    view.autoSpin = s.GetInt("tovel", "AutoSpin", 0);
    view.updateColors = s.GetInt("tovel", "UpdateColors", 0);
    // Version decides below whether the light keys are read (see the 301 test).
    view.version = s.GetInt("tovel", "Version", 2050);
    // Called before the null-browser return, so loader settings are applied even without a record.
    ApplyLoaderSettings(s);
    // What the world's scripts may hold together, in MB; below 1 MB the
    // default stands.
    const int scriptMB = s.GetInt("Script", "MemoryLimitMB", int(ScriptCall::kMemoryLimit >> 20));
    // Example: 64 MB gives 64 << 20 = 67108864 bytes; a value of 0 or less falls back to
    // kMemoryLimit.
    ScriptCall::setMemoryLimit(scriptMB >= 1 ? int64_t(scriptMB) << 20 : ScriptCall::kMemoryLimit);
    if (!browser) return -1;

    BrowserSettings& b = *browser;
    b.avatarUrl = s.GetString("Avatar", "Avatar", DefaultAvatarUrl());
    b.degrade = s.GetInt("Direct3D", "degrade", 0);
    b.tristrips = s.GetInt("Direct3D", "tristrips", 0);
    // An unknown style name yields a negative number and falls back to style 6, the Gouraud value
    // named in the header.
    int style = DrawStyleFromName(s.GetString("Direct3D", "degrade_style", "Gouraud").c_str());
    b.degradeStyle = style < 0 ? 6 : style;

    nav.SetNavigationModeByName(s.GetString("Vrml", "viewer", "examine"));
    // Settings written by version 301 or earlier ignore the stored light keys and force both
    // lights on at full scale.
    if (view.version > 301) {
        b.lights = s.GetInt("Vrml", "lights", 1);
        b.spotlights = s.GetInt("Vrml", "spotlights", 1);
        // Stored as an integer scaled by 10000, e.g. 7500 reads as 0.75.
        b.lightScale = s.GetInt("Vrml", "lightScale", 10000) / 10000.0f;
    } else {
        b.lights = b.spotlights = 1;
        b.lightScale = 1.0f;
    }
    // The member's current value is the default, so a missing key keeps the record's prior value,
    // including the struct initialiser.
    for (const VrmlKey& k : kVrmlKeys) b.*k.member = s.GetInt("Vrml", k.key, b.*k.member);
    return 0;
}

// Only PrintTime is saved from the view record; the loader's WWW keys and the cache keys are
// written before the null-browser return.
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
    // Bytes are stored as KB and truncated, e.g. 5000000 bytes writes 4882; ApplyInitialSettings
    // multiplies by 1024 on the way back in.
    s.SetInt("Cache", "minDiskSpaceFreeKB", static_cast<int32_t>(cache.minFree / 1024));
    s.SetInt("Cache", "maxDiskSpaceUsedKB", static_cast<int32_t>(cache.maxUsed / 1024));
    if (!browser) return -1;

    const BrowserSettings& b = *browser;
    s.SetString("Avatar", "Avatar", b.avatarUrl);
    s.SetInt("Direct3D", "degrade", b.degrade);
    const char* styleName = DrawStyleName(b.degradeStyle);
    // A style with no name is stored as Gouraud, matching the read fallback.
    s.SetString("Direct3D", "degrade_style", styleName ? styleName : "Gouraud");
    s.SetInt("Direct3D", "tristrips", Flag(b.tristrips));
    s.SetInt("Vrml", "lights", Flag(b.lights));
    s.SetInt("Vrml", "spotlights", Flag(b.spotlights));
    for (const VrmlKey& k : kVrmlKeys) {
        if (!IsWrittenVrmlKey(k.key)) continue;
        // Writes lightScale inside the loop so it lands just before maxTextureSize; 0.75 is
        // written as 7500.
        if (std::string(k.key) == "maxTextureSize") s.SetInt("Vrml", "lightScale", int(b.lightScale * 10000));
        s.SetInt("Vrml", k.key, b.*k.member);
    }
    s.SetString("Direct3D", "driver", b.driver);
    // An empty display-mode text leaves any stored fullscreenMode as it is.
    if (!b.fullscreenMode.empty()) s.SetString("Direct3D", "fullscreenMode", b.fullscreenMode);
    return 0;
}

// Each ProfileReadInt key changes its target only when the call succeeds and the value passes the
// range test beside it; otherwise the current value stays.
void ApplyInitialSettings(Settings& s, ViewSettings& view) {
    YLoaderGlobals& g = TheLoader();
    YUrlCache& cache = TheUrlCache();
    std::string dir = s.GetString("Cache", "directory", "");
    // An empty or missing directory key is filled from the loader's current folder; a stored one
    // is pushed into both the loader and the cache.
    if (dir.empty()) {
        s.SetString("Cache", "directory", g.cacheDirectory);
    } else {
        g.cacheDirectory = dir;
        cache.SetCacheDirectory(dir);
    }
    std::string readonly = s.GetString("Cache", "readonlyDirectorys", "");
    cache.SetReadonlyDirectories("cdrom:\\cache");
    // The stored read-only list is applied after the built-in one and only when it is not empty.
    if (!readonly.empty()) cache.SetReadonlyDirectories(readonly);
    int v = 0;
    if (ProfileReadInt(s, "Cache", "verifyMode", v) && v >= 0 && v <= 3) cache.expiryMode = v;
    if (ProfileReadInt(s, "Cache", "readCache", v)) cache.readCache = v != 0;
    if (ProfileReadInt(s, "Cache", "writeCache", v)) cache.writeCache = v != 0;
    if (ProfileReadInt(s, "Cache", "verifyDays", v) && v >= 0) cache.expiryDays = v;
    // Limits below 1024 KB (1 MB) are ignored; e.g. 2048 becomes 2097152 bytes.
    if (ProfileReadInt(s, "Cache", "minDiskSpaceFreeKB", v) && v >= 1024) cache.minFree = int64_t(v) * 1024;
    if (ProfileReadInt(s, "Cache", "maxDiskSpaceUsedKB", v) && v >= 1024) cache.maxUsed = int64_t(v) * 1024;
    if (ProfileReadInt(s, "Direct3D", "askHardware", v)) view.askHardware = v;
    if (ProfileReadInt(s, "General", "fullSpeed", v)) view.fullSpeed = v;
    if (ProfileReadInt(s, "General", "verbose", v)) view.verbose = v;
    // The cache's first free-space test comes 90 s after the start (its tests
    // are 120 s apart).
    cache.lastSpaceCheck = TheClock().NowMilliseconds() + 90000 - 120000;
}

void ApplyBrowserSettings(const BrowserSettings& b, YView& view) {
    view.myAvatarURL.setValue(b.avatarUrl.c_str());
    view.sceneLights = Flag(b.lights);
    view.sceneSpotLights = Flag(b.spotlights);
    view.SetLightScale(b.lightScale);
    view.useTextures = Flag(b.textures);
    // Texture mode 2 when textures are on and 0 when they are off; no other mode is chosen here.
    view.textureMode = b.textures ? 2 : 0;
    view.useMaterials = Flag(b.materials);
    view.useShapeHints = Flag(b.shapehints);
    view.useBackground = Flag(b.background);
    // Sets the default and the live flag together, so a scene starts with the stored collision
    // choice.
    view.collisionDefault = view.collisionEnabled = Flag(b.collision);
    view.gravityDefault = view.gravityEnabled = Flag(b.stayOnGround);
    view.inlineDepthLimit = b.inlinedepth;
    view.inlineMode = b.inlinemode;
    view.autoPlay = Flag(b.autoPlay);
    view.maxTextureSize = b.maxTextureSize;
    view.degrade = b.degrade;
    view.degradeStyle = b.degradeStyle;
    view.SetTriStrips(b.tristrips);
    // Without a render state, the six device flags below are not applied.
    if (RenderState* rs = view.renderState.get()) {
        rs->dithering = b.dither != 0;
        rs->specular = b.specular != 0;
        rs->alphaStipple = b.alphaStipple != 0;
        rs->softwareTransformOption = b.useSoftwareLighting != 0;
        rs->deviceCulling = b.useD3DCulling != 0;
        // Any nonzero antiAlias selects the sort-independent mode (2); zero turns antialiasing
        // off.
        rs->antialias = b.antiAlias ? kAntialiasSortIndependent : 0;
    }
}

// Runs after the device exists, because the Set calls act on it directly rather than through the
// render state.
void ApplyInitialBrowserSettings(const Settings& s, YView& view) {
    int v = 0;
    if (ProfileReadInt(s, "Direct3D", "dither", v)) view.SetDithering(v);
    if (ProfileReadInt(s, "Direct3D", "textureFiltering", v)) view.SetTextureFiltering(v);
    if (ProfileReadInt(s, "Direct3D", "textureMipMap", v)) view.SetTextureMipMap(v);
    if (ProfileReadInt(s, "Direct3D", "antiAlias", v)) view.SetAntiAlias(v);
    if (ProfileReadInt(s, "General", "exactCollision", v)) view.exactCollision = Flag(v);
    // A target of 0 or less is ignored; the scale key is in thousandths, e.g. 1500 becomes 1.5.
    if (ProfileReadInt(s, "Nurbs", "targetFps", v) && v > 0) view.nurbsTargetFps = float(v);
    if (ProfileReadInt(s, "Nurbs", "tessellationMode", v) && v >= 0) view.nurbsTessellationMode = v;
    if (ProfileReadInt(s, "Nurbs", "tessellationScale", v) && v >= 0) view.nurbsTessellationScale = float(v) / 1000.0f;
    std::string text = s.GetString("Avatar", "url", "");
    // An empty url or name leaves the avatar value set earlier from the record.
    if (!text.empty()) view.myAvatarURL.setValue(text.c_str());
    text = s.GetString("Avatar", "name", "");
    if (!text.empty()) view.myAvatarName.setValue(text.c_str());
    view.ReadSoundSettings(s);
}

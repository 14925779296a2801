// The view's option dialogs: values filled from the browser, the loader and
// the profile, and applied in the order the program has always applied them.
#include <wx/utils.h>

#include "app/DAboutDialog.h"
#include "app/DD3DOptionsDialog.h"
#include "app/DOptionsDialog.h"
#include "app/DWwwOptionsDialog.h"
#include "app/MainFrame.h"
#include "app/RulkView.h"
#include "app/ViewHost.h"
#include "media/YFile.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "media/YUrlCache.h"
#include "app/DPreferencesSheet.h"
#include "app/UiTextTable.h"
#include "app/StartWorld.h"
#include "media/YSoundDevice.h"
#include "platform/Settings.h"
#include "render/RenderNames.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

WwwOptions CRulkView::GetWwwOptions() const {
    WwwOptions v;
    const YLoaderGlobals& loader = TheLoader();
    v.cacheDirectory = loader.cacheDirectory;
    v.keepConnection = loader.keepConnection;
    v.useFilesFromCache = loader.useFilesFromCache;
    v.email = loader.email;
    v.browserPath = loader.browserCommand;
    const BrowserSettings& record = browserSettings;
    v.useInitialCamera = record.scenecamera;
    v.incrementalUpdates = record.incrementalupdates;
    v.lightScale = record.lightScale;
    v.sensorsInNavigation = record.sensors;
    v.textureLoading = record.initialTextureMode;
    // Without a browser the dialog shows only the loader's and the settings record's values, and
    // the browser's fields keep the defaults of WwwOptions.
    if (!browser) return v;
    const YView& b = *browser;
    // The browser's inline mode maps to the dialog's three choices: 0 gives 0, 3 gives 2, and any
    // other mode gives 1. SetWwwOptions maps back 0 to 0, 2 to 3 and 1 to 2, so a browser mode of
    // 1 comes back as 2 after an OK.
    v.inlineLoading = b.inlineMode == 0 ? 0 : b.inlineMode == 3 ? 2 : 1;
    // A null avatar URL shows as an empty text, so the dialog always gets a string.
    v.avatarFile = b.myAvatarURL.getValue() ? b.myAvatarURL.getValue() : "";
    v.useSceneLights = b.sceneLights;
    v.useSpotLights = b.sceneSpotLights;
    v.headLight = b.headlight;
    v.useTextures = b.useTextures;
    v.useShapeHints = b.useShapeHints;
    v.useMaterials = b.useMaterials;
    v.useBackground = b.useBackground;
    v.collisionDetection = b.collisionDefault;
    v.maxInlineDepth = b.inlineDepthLimit;
    v.autoPlay = b.autoPlay;
    // With a browser, its current light scale replaces the value taken from the settings record
    // above.
    v.lightScale = b.GetLightScale();
    if (const RenderState* rs = b.renderState.get()) {
        const float* c = rs->backgroundColor;
        // The render state's four background color components are written as one text of four
        // numbers, which SetWwwOptions reads back with sscanf.
        v.ambientText = FormatText("%g %g %g %g", c[0], c[1], c[2], c[3]);
    }
    return v;
}

void CRulkView::SetWwwOptions(const WwwOptions& v) {
    YLoaderGlobals& loader = TheLoader();
    loader.cacheDirectory = v.cacheDirectory;
    loader.keepConnection = v.keepConnection != 0;
    loader.useFilesFromCache = v.useFilesFromCache != 0;
    YUrlCache& cache = TheUrlCache();
    // The URL cache reads and writes through the same flag as the loader's useFilesFromCache, so
    // both switch together.
    cache.readCache = cache.writeCache = v.useFilesFromCache != 0;
    cache.SetCacheDirectory(v.cacheDirectory);
    // The record is what the settings write stores at exit.
    BrowserSettings& record = browserSettings;
    record.scenecamera = v.useInitialCamera;
    record.incrementalupdates = v.incrementalUpdates;
    record.lightScale = v.lightScale;
    record.sensors = v.sensorsInNavigation;
    // The dialog's choice maps back to a browser inline mode (0 to 0, 2 to 3, else 2); the record
    // keeps it, and the browser takes it from the record below.
    record.inlinemode = v.inlineLoading == 0 ? 0 : v.inlineLoading == 2 ? 3 : 2;
    record.initialTextureMode = v.textureLoading;
    record.avatarUrl = v.avatarFile;
    record.lights = v.useSceneLights;
    record.spotlights = v.useSpotLights;
    record.textures = v.useTextures;
    record.shapehints = v.useShapeHints;
    record.materials = v.useMaterials;
    record.background = v.useBackground;
    record.collision = v.collisionDetection;
    record.inlinedepth = v.maxInlineDepth;
    record.autoPlay = v.autoPlay;
    // The record and the loader are updated even without a browser, so the choices are still
    // stored at the settings write.
    if (!browser) return;
    YView& b = *browser;
    b.inlineMode = record.inlinemode;
    // The avatar URL is set only when it differs, with a null URL compared as empty, so an
    // unchanged text leaves the value untouched.
    if (v.avatarFile != (b.myAvatarURL.getValue() ? b.myAvatarURL.getValue() : "")) b.myAvatarURL.setValue(v.avatarFile.c_str());
    b.sceneLights = v.useSceneLights != 0;
    b.sceneSpotLights = v.useSpotLights != 0;
    // A redraw is marked only when the headlight really switches.
    if (b.headlight != (v.headLight != 0)) {
        b.headlight = v.headLight != 0;
        b.MarkRedraw();
    }
    b.useTextures = v.useTextures != 0;
    b.useShapeHints = v.useShapeHints != 0;
    b.useMaterials = v.useMaterials != 0;
    b.useBackground = v.useBackground != 0;
    // Both the default and the current collision flag take the choice, so a change holds at once
    // and for later worlds.
    b.collisionDefault = b.collisionEnabled = v.collisionDetection != 0;
    b.inlineDepthLimit = v.maxInlineDepth;
    b.SetLightScale(v.lightScale);
    b.autoPlay = v.autoPlay != 0;
    if (RenderState* rs = b.renderState.get()) {
        float c[4] = {0, 0, 0, 1};
        // At least three numbers are needed; with exactly three, alpha stays 1, e.g. "0.2 0.3 0.4"
        // gives {0.2, 0.3, 0.4, 1}. Fewer than three leaves the background color as it was.
        if (std::sscanf(v.ambientText.c_str(), "%f %f %f %f", &c[0], &c[1], &c[2], &c[3]) >= 3)
            for (int i = 0; i < 4; ++i) rs->backgroundColor[i] = c[i];
    }
}

// Writes the profile, the view settings and the browser settings record together; the WWW dialog
// gets this as its second callback.
void CRulkView::WriteSettingsNow() { WriteSettings(settings_, viewSettings, &browserSettings); }

void CRulkView::OnWwwOptions() {
    if (!browser) return;
    YView& b = *browser;
    // These values are taken before the dialog opens, so changes made through the dialog's apply
    // callback count as changes here too.
    const int inlineMode = b.inlineMode;
    const bool lights = b.sceneLights, spotLights = b.sceneSpotLights, headlight = b.headlight;
    const float lightScale = b.GetLightScale();
    const std::string avatar = b.myAvatarURL.getValue() ? b.myAvatarURL.getValue() : "";
    // The dialog gets the current values, a callback that applies values through SetWwwOptions,
    // and a callback that writes the settings.
    DWwwOptionsDialog dialog(frame_, GetWwwOptions(), [this](const WwwOptions& v) { SetWwwOptions(v); },
                             [this] { WriteSettingsNow(); });
    if (RunModal(dialog) == wxID_OK) SetWwwOptions(dialog.Values());
    // A redraw is needed only when inline loading rose to a higher mode or a lighting value
    // changed; other option changes do not invalidate here.
    if (b.inlineMode > inlineMode || b.sceneLights != lights || b.sceneSpotLights != spotLights ||
        b.headlight != headlight || b.GetLightScale() != lightScale)
        Invalidate();
    const char* url = b.myAvatarURL.getValue();
    // The avatar is loaded again only when its URL differs from the one before the dialog; the
    // comparison treats null as empty.
    if (avatar != (url ? url : "")) b.LoadMyAvatar(url);
}

// ---------------------------------------------------------------------------
// The preference sheet.

namespace {

// Host name of the chat server offered before the user names one: none.
const char* const kDefaultChatServer = "";

// The entries of the driver list (name, " - ", description) and of the
// full-screen modes ("(not available)" for a mode the driver cannot draw).
void DeviceLists(const YD3Device& d, std::vector<std::string>& drivers, std::vector<std::string>& modes) {
    // One entry per driver in driver order, so a list index matches the device's driver index,
    // such as currentDriver.
    for (int i = 0; i < d.numDrivers; ++i)
        drivers.push_back(d.drivers[size_t(i)].name + " - " + d.drivers[size_t(i)].description);
    // The modes follow the device's mode order, so the dialog's selection is an index that
    // SetDisplayModeIndex takes.
    for (int i = 0; i < d.numModes; ++i) {
        const YD3Mode& m = d.modes[size_t(i)];
        modes.push_back(FormatText("%d x %d  %d %s", m.width, m.height, m.depth,
                                   m.driverRendersDepth ? "" : "(not available)"));
    }
}

}  // namespace

PreferencesValues CRulkView::FillPreferences() const {
    PreferencesValues v;
    const Settings& s = settings_;
    v.verbose = viewSettings.verbose;
    v.fullSpeed = viewSettings.fullSpeed;
    // A non-empty default host gets the port 6667 appended, e.g. "host" gives "host:6667";
    // otherwise the default server stays empty.
    const std::string defaultServer = *kDefaultChatServer ? std::string(kDefaultChatServer) + ":6667" : "";
    v.ircServer = s.GetString("Irc", "server", defaultServer);
    v.ircOverride = s.GetInt("Irc", "override", 1) ? 1 : 0;
    v.ircNick = s.GetString("Irc", "nick", "myNick");
    v.themeDir = s.GetString("Themes", "themedir", "mWDefaultTheme");
    v.htmlCacheDir = s.GetString("Themes", "htmlcachdir", "mWDefaultHtmlCache");
    v.restoreOnStartup = s.GetInt("Themes", "restoreonstartup", 1);
    v.saveOnShutdown = s.GetInt("Themes", "saveonshutdown", 1);
    v.readableSections = s.GetString("World", "readable", "Irc Html");
    v.htmlCacheMB = s.GetInt("Html", "CacheSize", 200);
    v.thumbSize = s.GetInt("Html", "ThumbSize", 0);
    v.pageSize = s.GetInt("Html", "PageSize", 0);
    v.timeRange = s.GetInt("Html", "TimeRange", 3);
    v.compressHtml = s.GetInt("Html", "CompressHtml", 1);
    const int panel = s.GetInt("General", "panel", -1);
    // An absent panel value (-1) counts as 1.
    v.panel = panel == -1 ? 1 : panel;
    const YUrlCache& cache = TheUrlCache();
    v.writeCache = cache.writeCache;
    v.cacheDirectory = cache.Directory();
    v.verifyDays = cache.expiryDays;
    v.verifyMode = cache.expiryMode;
    // Byte limits become megabytes by a shift of 20 and are capped at kMaxCacheMB; e.g. 3221225472
    // bytes gives 3072 MB unless the cap is lower.
    v.keepFreeMB = int(std::min<int64_t>(cache.minFree >> 20, kMaxCacheMB));
    v.useMB = int(std::min<int64_t>(cache.maxUsed >> 20, kMaxCacheMB));
    v.readonlyDirectories = s.GetString("Cache", "readonlyDirectorys", "");
    // An empty stored list falls back to "cdrom:\cache".
    if (v.readonlyDirectories.empty()) v.readonlyDirectories = "cdrom:\\cache";
    const int onlySystemMemory = s.GetInt("Direct3D", "onlySystemMemory", -1);
    // An absent value (-1) counts as 0.
    v.useVideoMemory = onlySystemMemory == -1 || onlySystemMemory == 0 ? 1 : 0;
    if (!browser) return v;
    const YView& b = *browser;
    v.exactCollision = b.exactCollision;
    v.numSounds = b.maxVoices;
    v.useRsx = b.useRsx;
    v.soundQuality = b.soundQuality;
    v.dither = b.GetDithering();
    v.antiAlias = b.IsAntiAlias();
    v.mipMapping = b.IsMipMapping();
    v.smoothTextures = b.textureFilter > 0;
    v.targetFps = b.nurbsTargetFps;
    v.tessellationFactor = b.nurbsTessellationScale;
    v.tessellationMode = b.nurbsTessellationMode;
    if (const RenderState* rs = b.renderState.get()) {
        v.softwareLighting = rs->softwareTransformOption;
        v.d3dCulling = rs->deviceCulling;
        // The note appears when software lighting is asked for but the render state has no vertex
        // processing of its own.
        if (rs->softwareTransformOption && !rs->ownVertexProcessing) v.renderInfo = "Software lighting disabled !";
    }
    if (YD3Device* d = b.device.get()) {
        v.driver = d->currentDriver;
        v.mode = d->currentMode;
        DeviceLists(*d, v.drivers, v.modes);
        // The version shown is 6 when lpD3D3 is set, else 5 when lpD3D2 is set, else 3.
        const int level = d->lpD3D3 ? 6 : d->lpD3D2 ? 5 : 3;
        // Video memory sizes are shown in kilobytes (bytes shifted right by 10).
        v.deviceInfo = FormatText("Video Mem:%dk free:%dk, DX%d %s%s", int(d->GetTotalVideoMemory() >> 10),
                                  int(d->GetFreeVideoMemory() >> 10), level,
                                  d->backInVideoMemory ? "using video mem" : "using system mem",
                                  b.renderState && b.renderState->ownVertexProcessing ? ", software lighting" : "");
    }
    return v;
}

void CRulkView::ApplyPreferences(const PreferencesValues& v) {
    Settings& s = settings_;
    viewSettings.verbose = v.verbose;
    // A reporter view, when present, follows the verbose choice at once.
    if (reporterView) reporterView->verbose = v.verbose;
    viewSettings.fullSpeed = v.fullSpeed;
    if (browser) {
        YView& b = *browser;
        b.exactCollision = v.exactCollision ? 1 : 0;
        b.nurbsTargetFps = v.targetFps;
        b.nurbsTessellationScale = v.tessellationFactor;
        b.nurbsTessellationMode = v.tessellationMode;
        if (RenderState* rs = b.renderState.get()) {
            rs->deviceCulling = v.d3dCulling != 0;
            // Only a real switch of software lighting releases materials, texture surfaces, lights
            // and buffers and flags the background, so these are built again under the new option.
            if ((v.softwareLighting != 0) != rs->softwareTransformOption) {
                rs->softwareTransformOption = v.softwareLighting != 0;
                rs->ReleaseMaterials();
                rs->ReleaseTextureSurfaces();
                rs->ReleaseLights();
                rs->ReleaseBuffers();
                b.backgroundChanged = 1;
            }
        }
        // These four are applied before any driver change and applied again after a successful
        // ChangeDriver, so they hold on the new driver as well.
        b.SetDithering(v.dither);
        b.SetTextureFiltering(v.smoothTextures);
        b.SetTextureMipMap(v.mipMapping);
        b.SetAntiAlias(v.antiAlias);
        if (YD3Device* d = b.device.get()) {
            // The display mode index is set before the driver decision, so a driver change starts
            // from the chosen mode.
            d->SetDisplayModeIndex(v.mode);
            const bool onlySystemMemory = !v.useVideoMemory;
            // The device is rebuilt when the driver index differs, or when the video memory choice
            // changed on a driver that is not hardware; on a hardware driver a memory-only change
            // leaves deviceRequest and the device as they are.
            if (v.driver != d->currentDriver ||
                (onlySystemMemory != b.deviceRequest.systemMemoryOnly && !d->currentDriverRecord.hardware)) {
                b.deviceRequest.systemMemoryOnly = onlySystemMemory;
                // The browser is told before ChangeDriver runs, with systemMemoryOnly already
                // stored in deviceRequest.
                b.OnPreferencesApplied();
                if (d->ChangeDriver(v.driver, 0)) {
                    b.SetTextureFiltering(v.smoothTextures);
                    b.SetTextureMipMap(v.mipMapping);
                    b.SetAntiAlias(v.antiAlias);
                }
            }
        }
    }
    // The view is redrawn before the profile writes.
    Invalidate();

    s.SetString("Irc", "nick", v.ircNick);
    s.SetString("Irc", "server", v.ircServer);
    s.SetInt("Irc", "override", v.ircOverride);
    s.SetString("Themes", "themedir", v.themeDir);
    s.SetString("Themes", "htmlcachdir", v.htmlCacheDir);
    s.SetInt("Themes", "restoreonstartup", v.restoreOnStartup);
    s.SetInt("Themes", "saveonshutdown", v.saveOnShutdown);
    s.SetString("World", "readable", v.readableSections);
    s.SetInt("Html", "ThumbSize", v.thumbSize);
    s.SetInt("Html", "PageSize", v.pageSize);
    s.SetInt("Html", "CacheSize", v.htmlCacheMB);
    s.SetInt("Html", "TimeRange", v.timeRange);
    s.SetInt("Html", "CompressHtml", v.compressHtml ? 1 : 0);
    s.SetString("Cache", "directory", TheLoader().cacheDirectory);
    s.SetInt("General", "verbose", viewSettings.verbose);
    YView* b = browser.get();
    if (b) {
        s.SetInt("General", "exactCollision", b->exactCollision);
        s.SetInt("Nurbs", "targetFps", int(b->nurbsTargetFps));
        s.SetInt("Nurbs", "tessellationMode", b->nurbsTessellationMode);
        // The scale is stored as an integer in thousandths and only in tessellation mode 0, e.g.
        // 0.75 is stored as 750.
        if (b->nurbsTessellationMode == 0) s.SetInt("Nurbs", "tessellationScale", int(b->nurbsTessellationScale * 1000.0f));
        if (YD3Device* d = b->device.get()) {
            s.SetString("Direct3D", "driver", d->currentDriverRecord.name);
            std::string mode;
            // A full-screen mode is written only when the device gives a non-empty mode text.
            if (d->GetDisplayModeText(mode) && !mode.empty()) s.SetString("Direct3D", "fullscreenMode", mode);
        }
        s.SetInt("Direct3D", "dither", b->GetDithering());
        s.SetInt("Direct3D", "textureFiltering", b->textureFilter);
        s.SetInt("Direct3D", "textureMipMap", b->IsMipMapping());
        s.SetInt("Direct3D", "antiAlias", b->IsAntiAlias());
    }
    s.SetInt("Direct3D", "askHardware", viewSettings.askHardware);
    // Stored inverted: useVideoMemory 1 writes onlySystemMemory 0.
    s.SetInt("Direct3D", "onlySystemMemory", v.useVideoMemory ? 0 : 1);
    if (b && b->renderState) {
        s.SetInt("Direct3D", "useSoftwareLighting", b->renderState->softwareTransformOption);
        s.SetInt("Direct3D", "useD3DCulling", b->renderState->deviceCulling);
    }

    // Sound: a new device kind or quality needs a new device; a new count does not.
    if (b) {
        if ((b->useRsx != 0) != (v.useRsx != 0) || b->soundQuality != v.soundQuality) {
            b->RestartSound();
            Invalidate();
        }
        b->maxVoices = v.numSounds;
        b->useRsx = v.useRsx ? 1 : 0;
        b->soundQuality = v.soundQuality;
        // An existing sound device takes the new quality and voice count at once, then updates its
        // voices.
        if (YSoundDevice* sound = b->soundDevice.get()) {
            sound->SetQuality(v.soundQuality);
            sound->SetMaxVoices(v.numSounds);
            sound->UpdateVoices();
        }
        s.SetInt("Sound", "numSounds", b->maxVoices);
        s.SetInt("Sound", "useRsx", b->useRsx);
        s.SetInt("Sound", "quality", b->soundQuality);
        s.SetInt("Sound", "doppler", b->doppler);
    }

    YUrlCache& cache = TheUrlCache();
    // Reading and writing the cache both follow the single writeCache choice.
    cache.readCache = cache.writeCache = v.writeCache != 0;
    // Only verify modes 0 to 3 are taken; any other value keeps the cache's current mode.
    if (v.verifyMode >= 0 && v.verifyMode <= 3) cache.expiryMode = v.verifyMode;
    cache.expiryDays = v.verifyDays;
    // Megabytes are clamped to 0..kMaxCacheMB, then shifted to bytes in 64 bits, e.g. 500 MB gives
    // 524288000 bytes.
    const int64_t maxUsed = int64_t(std::clamp(v.useMB, 0, kMaxCacheMB)) << 20;
    const int64_t minFree = int64_t(std::clamp(v.keepFreeMB, 0, kMaxCacheMB)) << 20;
    // A clean is requested when a limit tightens: less space allowed in use or more space to keep
    // free.
    if (maxUsed < cache.maxUsed || minFree > cache.minFree) cache.cleanNeeded = true;
    cache.maxUsed = maxUsed;
    cache.minFree = minFree;
    s.SetInt("Cache", "verifyMode", cache.expiryMode);
    s.SetInt("Cache", "writeCache", cache.writeCache);
    s.SetInt("Cache", "readCache", cache.readCache);
    s.SetString("Cache", "readonlyDirectorys", v.readonlyDirectories);
    s.SetInt("Cache", "verifyDays", cache.expiryDays);
    // The profile stores kilobytes (bytes shifted right by 10), e.g. 524288000 bytes is written as
    // 512000.
    s.SetInt("Cache", "minDiskSpaceFreeKB", int32_t(cache.minFree >> 10));
    s.SetInt("Cache", "maxDiskSpaceUsedKB", int32_t(cache.maxUsed >> 10));
    const bool accepted = cache.SetCacheDirectory(v.cacheDirectory);
    if (cache.Directory().empty() || (cache.IsValid() && accepted))
        s.SetString("Cache", "directory", v.cacheDirectory);
    else
        ShowMessage("Warning : bad caching directory %s", v.cacheDirectory.c_str());
    cache.SetReadonlyDirectories(v.readonlyDirectories);
    // What OK stores is in the file at once, not only when the window closes.
    s.Save();
}

void CRulkView::OnPreferences() {
    // The text table reads from the profile and gives the sheet's caption by the key
    // "Preferences".
    UiTextTable texts(&settings_);
    std::string caption;
    texts.Lookup("Preferences", "Preferences", caption);
    PreferencesActions actions;
    // The sheet gets callbacks for saving the session, clearing the saved one and emptying the
    // cache, so these run from the sheet's own buttons.
    actions.saveSession = [this] { SaveSession(); };
    actions.clearToOriginal = [this] { ClearSavedSession(); };
    actions.emptyCache = [this] { EmptyCacheNow(); };
    DPreferencesSheet sheet(frame_, caption, FillPreferences(), std::move(actions), texts);
    if (RunModal(sheet) == wxID_OK) ApplyPreferences(sheet.Values());
}

void CRulkView::ClearSavedSession() {
    // The stored theme, not the one being edited on the page.
    std::error_code ec;
    // The error_code form reports a missing file or a failed removal in ec instead of throwing;
    // the result is not checked.
    std::filesystem::remove(ThemeFolder(settings_) + "saved.wrl", ec);
}

void CRulkView::EmptyCacheNow() {
    YUrlCache& cache = TheUrlCache();
    // An invalid cache is refused with a message before any scan or question.
    if (!cache.IsValid()) {
        ShowMessage("The cache directory is currently invalid, set a new one");
        return;
    }
    // Free space and used bytes are shown in megabytes (divided by 1048576).
    const double freeMB = double(cache.GetFreeSpace()) / 1048576.0;
    int64_t oldest = 0, bytes = 0, count = 0;
    {
        wxBusyCursor wait;
        // The scan fills count and bytes for the question; oldest is not used afterwards.
        cache.ScanDirectory(cache.Directory(), oldest, bytes, count);
    }
    const std::string question =
        "Do you want to delete all files and directories from : \n" + cache.Directory() +
        FormatText("\nCurrently are %d files and %g mb diskspace in use\nfree space on disk : %g mb ", int(count),
                   double(bytes) / 1048576.0, freeMB);
    // Any answer other than Yes leaves the cache untouched.
    if (platform::ShowMessageBox(platform::BoxKind::Question, question.c_str(), platform::BoxButtons::YesNo) !=
        platform::BoxAnswer::Yes)
        return;
    bool emptied = false;
    {
        wxBusyCursor wait;
        // Only a folder that carries the cache's mark is emptied.
        emptied = cache.DeleteOlderThan(cache.Directory(), 0);
    }
    if (!emptied) {
        ShowMessage("%s is not marked as a cache folder: nothing was deleted", cache.Directory().c_str());
        return;
    }
    // Only after a successful delete is usedBytes set to 1 and lastClean set to the clock's
    // current seconds.
    cache.usedBytes = 1;
    cache.lastClean = TheClock().NowSeconds();
}

// ---------------------------------------------------------------------------
// The configuration dialog.

OptionsValues CRulkView::FillOptions() const {
    OptionsValues v;
    const Settings& s = settings_;
    v.printTime = viewSettings.printTime;
    v.updateColors = viewSettings.updateColors;
    // These values come only from the profile, so they show what the next start uses, not the
    // running view's state.
    v.autoSpin = s.GetInt("tovel", "AutoSpin", 0);
    v.windowX = s.GetInt("tovel", "WinSizeX", 0);
    v.windowY = s.GetInt("tovel", "WinSizeY", 0);
    v.zBuffer16 = s.GetInt("tovel", "Zbuffer16", 0);
    v.numSounds = s.GetInt("Sound", "NumSounds", 6);
    v.useRsx = s.GetInt("Sound", "UseRsx", 0);
    v.minimizeFiles = s.GetInt("tovel", "minimizeFiles", 0);
    v.saveWindowSize = s.GetInt("tovel", "saveWindowSize", 1);
    if (!browser) return v;
    const YView& b = *browser;
    v.degrade = b.degrade;
    // A style with no name shows as an empty text.
    const char* style = DrawStyleName(b.degradeStyle);
    v.degradeStyle = style ? style : "";
    v.triStrips = b.GetTriStrips();
    v.glCache = b.useGlCache;
    if (const RenderState* rs = b.renderState.get()) {
        // Resolution mode 1 checks drawDirect, 2 checks zoomBy2, and 0 leaves both unchecked.
        v.drawDirect = rs->resolutionMode == 1;
        v.zoomBy2 = rs->resolutionMode == 2;
    }
    return v;
}

void CRulkView::ApplyOptions(const OptionsValues& v) {
    if (browser) {
        YView& b = *browser;
        b.degrade = v.degrade;
        viewSettings.printTime = v.printTime;
        const int style = DrawStyleFromName(v.degradeStyle.c_str());
        // A name that DrawStyleFromName does not know (a negative result) falls back to style 2.
        b.degradeStyle = style < 0 ? 2 : style;
        b.useGlCache = v.glCache ? 1 : 0;
        viewSettings.updateColors = v.updateColors;
        // When both boxes are checked, drawDirect wins and gives mode 1; with neither, mode 0.
        if (RenderState* rs = b.renderState.get()) rs->SetResolutionMode(v.drawDirect ? 1 : v.zoomBy2 ? 2 : 0);
        b.SetTriStrips(v.triStrips);
    } else {
        viewSettings.printTime = v.printTime;
        viewSettings.updateColors = v.updateColors;
    }
    Settings& s = settings_;
    // The running view keeps its autoSpin until the next start.
    s.SetInt("tovel", "AutoSpin", v.autoSpin);
    // UpdateColors is written to the profile; FillOptions takes its value from viewSettings
    // instead.
    s.SetInt("tovel", "UpdateColors", v.updateColors);
    s.SetInt("tovel", "WinSizeX", v.windowX);
    s.SetInt("tovel", "WinSizeY", v.windowY);
    s.SetInt("tovel", "Zbuffer16", v.zBuffer16);
    s.SetInt("tovel", "saveWindowSize", v.saveWindowSize);
    // The voice count and device kind are stored without restarting the sound, unlike in
    // ApplyPreferences.
    if (browser) {
        browser->maxVoices = v.numSounds;
        browser->useRsx = v.useRsx ? 1 : 0;
        s.SetInt("Sound", "numSounds", browser->maxVoices);
        s.SetInt("Sound", "useRsx", browser->useRsx);
        s.SetInt("Sound", "quality", browser->soundQuality);
        s.SetInt("Sound", "doppler", browser->doppler);
    }
    s.SetInt("tovel", "minimizeFiles", v.minimizeFiles);
}

void CRulkView::OnConfig() {
    // Spinning stops before the dialog opens.
    spinning = 0;
    OptionsValues values = FillOptions();
    spinning = 0;
    DOptionsDialog dialog(frame_, values);
    if (RunModal(dialog) == wxID_OK) ApplyOptions(dialog.Values());
}

// ---------------------------------------------------------------------------
// The Direct 3D options.

Direct3DOptions CRulkView::FillDirect3DOptions() const {
    Direct3DOptions v;
    // An absent value (default 0) means video memory is used.
    v.useVideoMemory = settings_.GetInt("Direct3D", "onlySystemMemory", 0) ? 0 : 1;
    // Without a browser, only the memory choice is filled.
    if (!browser) return v;
    const YView& b = *browser;
    v.antialias = b.GetAntialiasedLines();
    v.smoothTextures = b.textureFilter > 0;
    if (const RenderState* rs = b.renderState.get()) {
        v.dither = rs->dithering;
        v.highlights = rs->specular;
        v.stipple = rs->alphaStipple;
        v.softwareEngine = rs->softwareTransformOption;
        v.d3dCulling = rs->deviceCulling;
    }
    YD3Device* d = b.device.get();
    if (!d) return v;
    v.device = d->currentAdapter;
    v.driver = d->currentDriver;
    v.mode = d->currentMode;
    v.textureFormat = d->currentTextureFormat;
    // One entry per adapter in adapter order, so the selection index matches currentAdapter.
    for (int i = 0; i < d->numAdapters; ++i)
        v.devices.push_back(d->adapters[size_t(i)].driverName + " - " + d->adapters[size_t(i)].description);
    DeviceLists(*d, v.drivers, v.modes);
    for (int i = 0; i < d->numTextureFormats; ++i) {
        const YD3TextureFormat& f = d->textureFormats[size_t(i)];
        // One text per texture format in device order, so the selection index matches
        // currentTextureFormat.
        v.textureFormats.push_back(
            TextureFormatText(f.palettized != 0, f.indexBits, f.redBits, f.greenBits, f.blueBits, f.alphaBits));
    }
    v.info = FormatText("Video Mem : %dk free:%dk %s Soft %d", int(d->GetTotalVideoMemory() >> 10),
                        int(d->GetFreeVideoMemory() >> 10), d->backInVideoMemory ? "using video mem" : "using system mem",
                        v.softwareEngine);
    return v;
}

void CRulkView::ApplyDirect3DOptions(const Direct3DOptions& v) {
    // The memory choice is stored even without a browser; it does not change the running device
    // here.
    settings_.SetInt("Direct3D", "onlySystemMemory", v.useVideoMemory ? 0 : 1);
    if (!browser) return;
    YView& b = *browser;
    bool changed = false;
    if (RenderState* rs = b.renderState.get()) {
        // A flag is written and counted as changed only when its truth value differs, e.g.
        // dithering on with v.dither 2 is no change.
        auto store = [&changed](bool& flag, int value) {
            if (flag == (value != 0)) return;
            flag = value != 0;
            changed = true;
        };
        store(rs->dithering, v.dither);
        store(rs->specular, v.highlights);
        store(rs->alphaStipple, v.stipple);
        if (b.GetAntialiasedLines() != (v.antialias != 0)) {
            b.SetAntialiasedLines(v.antialias);
            changed = true;
        }
        // A switch of software lighting is stored and reported; the report asks for a resize or a
        // device change.
        if (rs->softwareTransformOption != (v.softwareEngine != 0)) {
            rs->softwareTransformOption = v.softwareEngine != 0;
            changed = true;
            ReportError(theReporter, "Resize or change device to HAL / RGB for software lighting change ");
        }
        store(rs->deviceCulling, v.d3dCulling);
    }
    if (YD3Device* d = b.device.get()) {
        // A new adapter takes the whole change: mode and driver choices are not applied in that
        // case, and backgroundChanged is not set.
        if (v.device >= 0 && v.device != d->currentAdapter) {
            if (!d->ChangeDevice(v.device, v.device == 0 ? 8 : 0)) b.ReportDeviceError();
        } else {
            // The initial render states are set again on the next frame.
            if (changed) b.backgroundChanged = 1;
            if (v.mode >= 0) d->SetDisplayModeIndex(v.mode);
            // A driver change is tried only for a valid index that differs from the current one; a
            // failure is reported by the browser.
            if (v.driver >= 0 && v.driver != d->currentDriver && !d->ChangeDriver(v.driver, 0)) b.ReportDeviceError();
        }
    }
    // Texture filtering is applied whenever a browser exists, and the browser's resulting
    // textureFilter is what the profile stores.
    b.SetTextureFiltering(v.smoothTextures);
    settings_.SetInt("Direct3D", "textureFiltering", b.textureFilter);
    Invalidate();
}

void CRulkView::OnDirect3DOptions() {
    DD3DOptionsDialog dialog(frame_, FillDirect3DOptions());
    if (RunModal(dialog) == wxID_OK) ApplyDirect3DOptions(dialog.Values());
}

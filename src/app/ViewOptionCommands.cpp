// The view's option dialogs: values filled from the browser, the loader and
// the profile, and applied in the order the program has always applied them.
#include "app/DAboutDialog.h"
#include "app/DWwwOptionsDialog.h"
#include "app/MainFrame.h"
#include "app/RulkView.h"
#include "app/ViewHost.h"
#include "media/YFile.h"
#include "media/YUrlCache.h"
#include "render/RenderState.h"

#include <cstdio>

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
    if (!browser) return v;
    const YView& b = *browser;
    v.inlineLoading = b.inlineMode == 0 ? 0 : b.inlineMode == 3 ? 2 : 1;
    v.textureLoading = b.textureMode;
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
    if (const RenderState* rs = b.renderState.get()) {
        const float* c = rs->backgroundColor;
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
    cache.readCache = cache.writeCache = v.useFilesFromCache != 0;
    cache.SetCacheDirectory(v.cacheDirectory);
    // The record is what the settings write stores at exit.
    BrowserSettings& record = browserSettings;
    record.scenecamera = v.useInitialCamera;
    record.incrementalupdates = v.incrementalUpdates;
    record.lightScale = v.lightScale;
    record.sensors = v.sensorsInNavigation;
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
    if (!browser) return;
    YView& b = *browser;
    b.inlineMode = record.inlinemode;
    b.textureMode = v.textureLoading;
    if (v.avatarFile != (b.myAvatarURL.getValue() ? b.myAvatarURL.getValue() : "")) b.myAvatarURL.setValue(v.avatarFile.c_str());
    b.sceneLights = v.useSceneLights != 0;
    b.sceneSpotLights = v.useSpotLights != 0;
    if (b.headlight != (v.headLight != 0)) {
        b.headlight = v.headLight != 0;
        b.MarkRedraw();
    }
    b.useTextures = v.useTextures != 0;
    b.useShapeHints = v.useShapeHints != 0;
    b.useMaterials = v.useMaterials != 0;
    b.useBackground = v.useBackground != 0;
    b.collisionDefault = b.collisionEnabled = v.collisionDetection != 0;
    b.inlineDepthLimit = v.maxInlineDepth;
    b.SetLightScale(v.lightScale);
    b.autoPlay = v.autoPlay != 0;
    if (RenderState* rs = b.renderState.get()) {
        float c[4] = {0, 0, 0, 1};
        if (std::sscanf(v.ambientText.c_str(), "%f %f %f %f", &c[0], &c[1], &c[2], &c[3]) >= 3)
            for (int i = 0; i < 4; ++i) rs->backgroundColor[i] = c[i];
    }
}

void CRulkView::WriteSettingsNow() { WriteSettings(settings_, viewSettings, &browserSettings); }

void CRulkView::OnWwwOptions() {
    if (!browser) return;
    YView& b = *browser;
    const int inlineMode = b.inlineMode;
    const bool lights = b.sceneLights, spotLights = b.sceneSpotLights, headlight = b.headlight;
    const float lightScale = browserSettings.lightScale;
    DWwwOptionsDialog dialog(frame_, GetWwwOptions(), [this](const WwwOptions& v) { SetWwwOptions(v); },
                             [this] { WriteSettingsNow(); });
    if (RunModal(dialog) == wxID_OK) SetWwwOptions(dialog.Values());
    if (b.inlineMode > inlineMode || b.sceneLights != lights || b.sceneSpotLights != spotLights ||
        b.headlight != headlight || browserSettings.lightScale != lightScale)
        Invalidate();
}

// What the web texture tests share: settings of their own, a current directory
// holding the page cache folder, and a browser with a recording host whose
// world counts as read from a local file.
#pragma once

#include <filesystem>

#include "core/Ymodel.h"
#include "nodes/mWstuff/mWWebTexture.h"
#include "platform/Settings.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"
#include "vrml/YvNodeRef.h"
#include "platform/DataRoot.h"

struct WebTextureWorld {
    WebTextureWorld() : settings(dir / "tovel.ini"), previous(std::filesystem::current_path()) {
        SetAppSettings(&settings);
        std::filesystem::create_directories(dir / "mWstuff/mWDefaultHtmlCache");
        std::filesystem::current_path(dir.path());
        previousRoot = platform::SetDataRoot(dir.path());
        view.host = &host;
        view.worldFile->url = dir / "world.wrl";
    }
    ~WebTextureWorld() {
        view.host = nullptr;
        platform::SetDataRoot(previousRoot);
        std::filesystem::current_path(previous);
        SetAppSettings(nullptr);
    }
    YvRef<mWWebTexture> NewTexture() {
        YvRef<mWWebTexture> node(new mWWebTexture);
        node->setBrowser(&view);
        return node;
    }

    TempDir dir;
    Settings settings;
    std::filesystem::path previous;
    std::string previousRoot;
    FakeHost host;
    YView view;
};

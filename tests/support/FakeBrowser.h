// A browser for tests of traversals and nodes: a YView that answers the
// browser services from plain members and counts the redraw marks.
#pragma once

#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "vrml/YBrowserServices.h"

class FakeBrowser : public YView, public YBrowserServices {
public:
    bool MaterialsEnabled() const override { return materials; }
    bool LightsEnabled() const override { return lights; }
    bool ShapeHintsEnabled() const override { return shapeHints; }
    bool TexturesEnabled() const override { return textures; }
    bool Verbose() const override { return verbose; }
    Reporter* GetReporter() const override { return reporter ? reporter : YView::GetReporter(); }
    void MarkRedraw() override {
        ++redraws;
        sceneChanged = 1;
    }

    bool materials = true, lights = true, shapeHints = true, textures = true, verbose = false;
    Reporter* reporter = nullptr;
    int redraws = 0;
};

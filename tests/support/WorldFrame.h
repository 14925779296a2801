// One frame of a VRML world drawn offscreen, as the browser draws it: a device on
// Mesa, a render state in the Gouraud draw style, a camera at 0 0 10 looking at
// the origin, no light, the browser's default Appearance and Materials, a
// running clock (time element from 0 to 10 at worldTime), deferral 1, the walk,
// EndTraversal, present and read back. For tests and benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vrml/YCamera.h"
#include "render/RenderRig.h"
#include "render/YYvglRenderTraversal.h"
#include "render/YglTransparencyRenderTraversal.h"
#include "core/Ymodel.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvShape.h"

struct WorldFrame {
    // A square frame of `size` pixels on a device of the given Direct3D level.
    explicit WorldFrame(int size = 256, int level = 6) : WorldFrame(ProfileAtLevel(level), size, size) {}
    WorldFrame(MachineProfile profile, int width, int height)
        : width(width), height(height), rig(std::move(profile), width, height) {
        browser = new YView();
        defaultAppearance = new YvAppearance();
        defaultMaterial = new Yv2Material();
        defaultVrml1Material = new YvMaterial();
        camera.eye = {0, 0, 10};
        camera.target = {0, 0, 0};
        camera.up = {0, 1, 0};
        camera.width = camera.height = 2 * 10 * 0.41421356f;  // 45 degrees at the target
        camera.aspect = float(width) / float(height);
        camera.znear = 0.1f;
        camera.zfar = 100;
        if (rig.opened) {
            // As the view does when its device is made: the Gouraud style lights
            // the faces of lit materials.
            rig.rs.SetCamera(camera);
            rig.rs.ApplyAllStates();
            rig.rs.SetDrawStyle(6);
        }
    }
    // The nodes hold records of the render state: they go first.
    ~WorldFrame() {
        scene.release();
        defaultAppearance.release();
        defaultMaterial.release();
        defaultVrml1Material.release();
    }

    // Reads a VRML 2.0 text as the world (the header is optional).
    YvScene* Read(const char* text) {
        YvRef<YvScene> empty(new YvScene());
        scene = empty->createVrmlFromString(text, nullptr);
        if (scene) scene->setBrowser(browser.get());
        return scene.get();
    }

    // Reads a VRML 1.0 text as the world.
    YvScene* ReadVrml1(const std::string& text) {
        YvTextReader in(text.c_str(), false);
        scene = YvRef<YvScene>(new YvScene());
        if (!scene->read(in.reader)) return nullptr;
        scene->setBrowser(browser.get());
        return scene.get();
    }

    // Sets a traversal up for the frame as the view does.
    void Setup(YYvglRenderTraversal& t, int deferral = 1) {
        t.renderState = &rig.rs;
        t.browser = browser.get();
        t.SetViewerCamera(&camera);
        t.SetCamera(&camera);
        t.defaultAppearance = defaultAppearance.get();
        t.defaultMaterial = defaultMaterial.get();
        t.defaultVrml1Material = defaultVrml1Material.get();
        t.deferTransparent = deferral;
        t.InitElements();
        YTimeStack* time = YTimeStack::New();
        time->time = float(worldTime);
        t.RegisterElement(time);
    }

    // Camera and clear, then the scene is opened for drawing.
    void Begin() {
        rig.rs.SetCamera(camera);
        rig.rs.ClearBuffers();
        rig.rs.FlushExecuteBuffer();
        rig.Device().BeginScene();
        rig.rs.sceneNesting = 1;
    }
    // Closes the scene, presents and reads the frame back.
    void End() {
        rig.rs.FlushExecuteBuffer();
        rig.Device().EndScene();
        rig.rs.sceneNesting = 0;
        pixels = rig.Frame();
    }

    // One frame with the one-pass traversal walked by `walk`; the walk's result.
    int Draw(const std::function<int(YYvglRenderTraversal&)>& walk, int deferral = 1) {
        Begin();
        int result = 0;
        {
            YYvglRenderTraversal t;
            Setup(t, deferral);
            result = walk(t);
            t.EndTraversal();
        }
        End();
        return result;
    }
    // The same for a root node (the world by default).
    int Draw(YvNode* root = nullptr, int deferral = 1) {
        if (!root) root = scene.get();
        return Draw([root](YYvglRenderTraversal& t) { return root ? root->Traverse(&t) : 0; }, deferral);
    }

    // One frame with the two-pass traversal, as with "Render with transparency
    // enabled": opaque shapes, then transparent ones blended without z-writes.
    // The opaque pass's count of skipped shapes.
    int DrawTwoPass(YvNode* root = nullptr) {
        if (!root) root = scene.get();
        Begin();
        int skipped = 0;
        {
            YglTransparencyRenderTraversal t;
            Setup(t, 0);
            RenderState& rs = rig.rs;
            t.passMode = YglTransparencyRenderTraversal::kOpaquePass;
            if (root) root->Traverse(&t);
            skipped = t.skippedCount;
            rs.srcBlend = 5, rs.destBlend = 6;
            rs.SetRenderState(D3DRENDERSTATE_SRCBLEND, 5);
            rs.SetRenderState(D3DRENDERSTATE_DESTBLEND, 6);
            rs.blending = true, rs.zWrites = false;
            rs.SetRenderState(D3DRENDERSTATE_BLENDENABLE, 1);
            rs.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
            t.passMode = YglTransparencyRenderTraversal::kTransparentPass;
            t.ResetAppearanceCache();
            if (root) root->Traverse(&t);
            rs.blending = false, rs.zWrites = true;
            rs.SetRenderState(D3DRENDERSTATE_BLENDENABLE, 0);
            rs.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
        }
        End();
        return skipped;
    }

    // The colour of a pixel of the last frame, rows from the top.
    std::vector<int> Pixel(int x, int y) const {
        if (pixels.size() < size_t(width) * height * 4) return {};
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    std::vector<int> Centre() const { return Pixel(width / 2, height / 2); }

    int width, height;
    RenderRig rig;
    YvRef<YView> browser;  // without host; its settings are set on it
    YCamera camera;
    YvRef<YvAppearance> defaultAppearance;
    YvRef<Yv2Material> defaultMaterial;
    YvRef<YvMaterial> defaultVrml1Material;
    YvRef<YvScene> scene;
    double worldTime = 0;
    std::vector<uint8_t> pixels;
};

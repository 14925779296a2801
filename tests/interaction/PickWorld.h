// A world read from VRML text into a browser without a device, and picks run
// over it the way the browser's callers run them: a fresh traversal, its
// settings, the ray as a segment, the default VRML elements, the browser's
// traverse, the nearest hit.
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "vrml/YCamera.h"
#include "core/Ymodel.h"
#include "interaction/YRaySelectTraversal.h"
#include "vrml/YvAtom.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvScene.h"

struct PickWorld {
    explicit PickWorld(const std::string& text, bool vrml2 = true) : browser(new YView()) {
        YvTextReader in(text.c_str(), vrml2);
        world = new YvScene();
        world->setBrowser(browser.get());
        in.reader.setScene(world.get());
        world->read(in.reader);
        messages = in.sink.messages;
        browser->SetScene(world.get());
    }
    ~PickWorld() {
        world.release();
        browser->Term();
    }
    YvNode* Find(const char* name) const { return world->findNode(YvAtom(name)); }

    // The browser's camera looks at the origin from (0, 0, 10) with 45 degrees
    // over a square window of `pixels`, its matrices computed.
    void AimCamera(int pixels) {
        YCamera& c = *browser->displayCamera;
        c.eye = Point3(0, 0, 10);
        c.target = Point3(0, 0, 0);
        c.up = Point3(0, 1, 0);
        c.width = c.height = 20 * std::tan(3.14159265f / 8);
        c.znear = 0.1f;
        c.zfar = 100;
        c.aspect = 1;
        c.pixelWidth = c.pixelHeight = float(pixels);
        c.Changed();
        c.ComputeMatrices();
        *browser->camera = c;
    }

    // Picks from `from` towards `to` in `mode` with faces tested; `setup` may
    // change the traversal first. The viewer's eye is at `from`.
    YRayHit* Pick(YRaySelectTraversal& t, const Point3& from, const Point3& to,
                  const std::function<void(YRaySelectTraversal&)>& setup = {}) {
        t.exactTest = 2;
        t.eye = from;
        if (setup) setup(t);
        t.ray.SetSegment(from, to);
        t.InitElements();
        t.PushDefaultVrmlElements();
        t.ClearHits();
        browser->Traverse(&t);
        return t.GetNearestHit();
    }

    YvRef<YView> browser;
    YvRef<YvScene> world;
    std::vector<std::string> messages;
};

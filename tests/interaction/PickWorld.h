// A world read from VRML text into a browser without a device, and picks run
// over it the way the browser's callers run them: a fresh traversal, its
// settings, the ray as a segment, the default VRML elements, the browser's
// traverse, the nearest hit.
#pragma once

#include <functional>
#include <string>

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

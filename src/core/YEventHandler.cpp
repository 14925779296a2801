#include "core/YEventHandler.h"

#include "core/Ymodel.h"
#include "render/RenderState.h"

RT_DEFINE_TYPE(YEventHandler, RtRoot);
RT_DEFINE_TYPE(YPathHandler, YEventHandler);
RT_DEFINE_TYPE(YMultitSensorHandler, YEventHandler);

namespace {

void SetUpPick(YView& browser, YRaySelectTraversal& t) {
    browser.SetupRaySelect(t);
    t.mode = 0;
    t.nearestOnly = true;
    t.computeDetails = true;
    t.recordPath = true;
}

}  // namespace

bool YPathHandler::Pick(const YRay& ray) {
    if (!browser) return false;
    YRaySelectTraversal t;
    SetUpPick(*browser, t);
    t.ray = ray;
    browser->Traverse(&t);
    YRayHit* nearest = t.GetNearestHit();
    if (!nearest) return false;
    hit = *nearest;
    return true;
}

bool YPathHandler::Pick(const Point3& ndc) {
    if (!browser) return false;
    YRaySelectTraversal t;
    SetUpPick(*browser, t);
    browser->ComputePickRay(ndc, t.ray);
    // The pointer in pixels (y from the bottom) and the picture's viewport:
    // a layer rebuilds the ray from them through its own viewport and camera.
    float w = 0, h = 0;
    if (browser->renderState) {
        w = float(browser->renderState->renderWidth);
        h = float(browser->renderState->renderHeight);
    }
    if ((w <= 0 || h <= 0) && browser->displayCamera) {
        w = browser->displayCamera->pixelWidth;
        h = browser->displayCamera->pixelHeight;
    }
    if (w > 1 && h > 1) {
        t.pointer[0] = (ndc.x + 1) * 0.5f * (w - 1);
        t.pointer[1] = (ndc.y + 1) * 0.5f * (h - 1);
        t.viewport[2] = int(w), t.viewport[3] = int(h);
    }
    browser->Traverse(&t);
    YRayHit* nearest = t.GetNearestHit();
    if (!nearest) return false;
    hit = *nearest;
    return true;
}

void YMultitSensorHandler::AddHandler(YEventHandler* handler) {
    if (!handler) return;
    if (handlers.size() == handlers.capacity())
        handlers.reserve(handlers.capacity() < 1024 ? std::max<size_t>(1, handlers.capacity() * 2)
                                                    : handlers.capacity() + 1024);
    handlers.emplace_back(handler);
}

void YMultitSensorHandler::RemoveAt(int index) {
    if (index < 0 || size_t(index) >= handlers.size()) return;
    handlers.erase(handlers.begin() + index);
}

// Calls every handler in turn; those answering 3 leave the list (the next one
// moves up and gets the same message). 3 when none is left, else the last
// handler's answer. The multiplexer holds itself meanwhile, as a handler may
// make its holder let go of it.
template <class F>
int YMultitSensorHandler::Forward(F call) {
    YvRef<YEventHandler> self(this);
    int r = 0;
    size_t i = 0;
    while (i < handlers.size()) {
        YvRef<YEventHandler> h = handlers[i];
        r = call(*h);
        if (r == 3) {
            // The call may have changed the list; drop the handler wherever it is now.
            for (size_t k = 0; k < handlers.size(); ++k)
                if (handlers[k].get() == h.get()) {
                    handlers.erase(handlers.begin() + long(k));
                    if (k < i) --i;
                    break;
                }
        } else {
            ++i;
        }
    }
    return handlers.empty() ? 3 : r;
}

int YMultitSensorHandler::OnLButtonDown(uint32_t flags, const Point3& p) {
    YEventHandler::OnLButtonDown(flags, p);
    return Forward([&](YEventHandler& h) { return h.OnLButtonDown(flags, p); });
}

int YMultitSensorHandler::OnLButtonDblClk(uint32_t flags, const Point3& p) {
    point = p;
    keyFlags = flags;
    return Forward([&](YEventHandler& h) { return h.OnLButtonDblClk(flags, p); });
}

int YMultitSensorHandler::OnMouseMove(uint32_t flags, const Point3& p) {
    return Forward([&](YEventHandler& h) { return h.OnMouseMove(flags, p); });
}

int YMultitSensorHandler::OnLButtonUp(uint32_t flags, const Point3& p) {
    return Forward([&](YEventHandler& h) { return h.OnLButtonUp(flags, p); });
}

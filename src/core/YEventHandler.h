// The pointer handler: while a drag is in progress the view's mouse messages go
// to the browser's current handler instead of navigation. Points are in
// normalised window coordinates (YView::WindowToNdc). A result of 3 means the
// handler is finished; its holder then takes it out and releases it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Point3.h"
#include "base/RtRoot.h"
#include "interaction/YRaySelectTraversal.h"
#include "vrml/YvNodePath.h"
#include "vrml/YvNodeRef.h"

class YView;

class YEventHandler : public RtRoot {
    RT_DECLARE_TYPE()
public:
    explicit YEventHandler(YView* view = nullptr) : browser(view) {}
    ~YEventHandler() override = default;
    YEventHandler(const YEventHandler&) = delete;
    YEventHandler& operator=(const YEventHandler&) = delete;

    void ref() { ++refCount; }
    void unref() { Release(); }
    // Drops one reference, deleting the handler when it held the last; the new count.
    int Release() {
        if (refCount <= 1) {
            delete this;
            return 0;
        }
        return --refCount;
    }

    virtual int OnLButtonDown(uint32_t flags, const Point3& p) {
        point = p;
        keyFlags = flags;
        return 0;
    }
    virtual int OnLButtonDblClk(uint32_t, const Point3&) { return 2; }
    virtual int OnMouseMove(uint32_t, const Point3&) { return 0; }
    virtual int OnLButtonUp(uint32_t, const Point3&) { return 2; }
    virtual int OnTimer() { return 2; }

    int refCount = 0;
    int state = 0;
    YView* browser = nullptr;  // not counted
    Point3 point{0, 0, 0};
    uint32_t keyFlags = 0;
};

// A handler that works from a pick: the hit under the pointer, the path of the
// node it edits (or of a sensor's group) and that path's matrix.
class YPathHandler : public YEventHandler {
    RT_DECLARE_TYPE()
public:
    using YEventHandler::YEventHandler;

    // Picks the browser's world under a pointer given in normalised device
    // coordinates, as a click there would (layers with a viewport of their own
    // included); on a hit copies the nearest one into `hit` and answers true,
    // else leaves `hit` as it was.
    bool Pick(const Point3& ndc);
    // The same along a world-space ray, without a pointer: layers with a
    // viewport of their own are left out.
    bool Pick(const YRay& ray);

    MatrixPair pathMatrix;  // editPath's local-to-world matrix, its inverse, identity flag
    YvNodePath editPath;
    YRayHit hit;
};

// Fans the pointer messages out to several handlers, in the order added; a
// handler answering 3 is dropped at once and the next one gets the same message.
class YMultitSensorHandler : public YEventHandler {
    RT_DECLARE_TYPE()
public:
    using YEventHandler::YEventHandler;

    void AddHandler(YEventHandler* handler);
    void RemoveAt(int index);

    int OnLButtonDown(uint32_t flags, const Point3& p) override;
    int OnLButtonDblClk(uint32_t flags, const Point3& p) override;
    int OnMouseMove(uint32_t flags, const Point3& p) override;
    int OnLButtonUp(uint32_t flags, const Point3& p) override;

    std::vector<YvRef<YEventHandler>> handlers;

private:
    template <class F>
    int Forward(F call);
};

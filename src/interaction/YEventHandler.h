// The pointer handler: while a drag is in progress the view's mouse messages go
// to the browser's current handler instead of navigation. Points are in
// normalised window coordinates (YView::WindowToNdc). A result of 3 means the
// handler is finished; its holder then takes it out and releases it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Point3.h"
#include "vrml/YvNodeRef.h"

class YView;

class YEventHandler {
public:
    explicit YEventHandler(YView* view = nullptr) : browser(view) {}
    virtual ~YEventHandler() = default;
    YEventHandler(const YEventHandler&) = delete;
    YEventHandler& operator=(const YEventHandler&) = delete;

    void ref() { ++refCount; }
    void unref() { Release(); }
    // Drops one reference, deleting the handler at zero; the new count.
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

// Fans the pointer messages out to several handlers, in the order added.
class YMultitSensorHandler : public YEventHandler {
public:
    using YEventHandler::YEventHandler;

    void AddHandler(YEventHandler* handler) { handlers.emplace_back(handler); }

    int OnLButtonDown(uint32_t flags, const Point3& p) override {
        YEventHandler::OnLButtonDown(flags, p);
        return Forward([&](YEventHandler& h) { return h.OnLButtonDown(flags, p); });
    }
    int OnLButtonDblClk(uint32_t flags, const Point3& p) override {
        point = p;
        keyFlags = flags;
        return Forward([&](YEventHandler& h) { return h.OnLButtonDblClk(flags, p); });
    }
    int OnMouseMove(uint32_t flags, const Point3& p) override {
        return Forward([&](YEventHandler& h) { return h.OnMouseMove(flags, p); });
    }
    int OnLButtonUp(uint32_t flags, const Point3& p) override {
        return Forward([&](YEventHandler& h) { return h.OnLButtonUp(flags, p); });
    }

    std::vector<YvRef<YEventHandler>> handlers;

private:
    // Every handler gets the message; the result is 3 once all are finished.
    template <class F>
    int Forward(F call) {
        YvRef<YEventHandler> self(this);
        bool allDone = !handlers.empty();
        for (size_t i = 0; i < handlers.size(); ++i) {
            YvRef<YEventHandler> h = handlers[i];
            if (call(*h) != 3) allDone = false;
        }
        return allDone ? 3 : 0;
    }
};

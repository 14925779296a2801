// A window for device tests: a client area at a place on a screen of a given
// size; full screen covers the screen and comes back to the old size.
#pragma once

#include "platform/RenderWindow.h"

class FakeRenderWindow : public RenderWindow {
public:
    FakeRenderWindow(int width, int height, int x = 100, int y = 80, int screenWidth = 1024,
                     int screenHeight = 768)
        : width_(width),
          height_(height),
          x_(x),
          y_(y),
          screenWidth_(screenWidth),
          screenHeight_(screenHeight) {}

    void GetClientSize(int& width, int& height) const override {
        width = width_;
        height = height_;
    }
    void GetScreenOrigin(int& x, int& y) const override {
        x = x_;
        y = y_;
    }
    void SetClientSize(int width, int height) override {
        width_ = width;
        height_ = height;
    }
    void GetScreenSize(int& width, int& height) const override {
        width = screenWidth_;
        height = screenHeight_;
    }
    void SetFullScreen(bool on) override {
        if (on == fullScreen_) return;
        fullScreen_ = on;
        if (on) {
            saved_[0] = width_, saved_[1] = height_, saved_[2] = x_, saved_[3] = y_;
            width_ = screenWidth_, height_ = screenHeight_, x_ = 0, y_ = 0;
        } else {
            width_ = saved_[0], height_ = saved_[1], x_ = saved_[2], y_ = saved_[3];
        }
    }
    bool IsFullScreen() const override { return fullScreen_; }

    void Move(int x, int y) {
        x_ = x;
        y_ = y;
    }

private:
    int width_, height_, x_, y_, screenWidth_, screenHeight_;
    bool fullScreen_ = false;
    int saved_[4] = {};
};

// A render state that records what reaches the device instead of drawing.
#pragma once

#include <string>
#include <vector>

#include "base/Matrix4.h"
#include "render/RenderState.h"

class RecordingRenderState : public RenderState {
public:
    struct StateCall {
        int state, value;
    };

    int SetRenderState(int state, int value) override {
        states.push_back({state, value});
        return 0;
    }
    // Every route records into the same list: these tests check what is sent,
    // not where it goes.
    int SetExecuteState(int state, int value) override { return SetRenderState(state, value); }
    int SetLightState(int state, int value) override {
        lightStates.push_back({state, value});
        return 0;
    }
    int SetExecuteLightState(int state, int value) override { return SetLightState(state, value); }
    int SetWorldMatrix(const Matrix4& m) override {
        worlds.push_back(m);
        return RenderState::SetWorldMatrix(m);
    }
    void SetTextureMatrix(const Matrix4* m, int id) override {
        textureMatrices.push_back(*m);
        RenderState::SetTextureMatrix(m, id);
    }

    bool RemoveLightAtIndex(int index) override {
        removedLights.push_back(index);
        return true;
    }

    void ReleaseTextureSurfaces() override {
        ++textureSurfaceReleases;
        RenderState::ReleaseTextureSurfaces();
    }

    std::vector<StateCall> states;
    std::vector<StateCall> lightStates;
    std::vector<Matrix4> worlds;
    std::vector<Matrix4> textureMatrices;
    std::vector<int> removedLights;
    int textureSurfaceReleases = 0;
};

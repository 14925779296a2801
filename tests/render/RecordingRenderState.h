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

    // Texture records are not part of these tests.
    bool SelectTexture(RenderTexture*&) override { return false; }
    bool CreateTextureFromImage(RenderTexture*&, ImageBuffer*, bool) override { return false; }
    bool CreateTextureFromPixels(RenderTexture*&, int, int, int, int, const unsigned char*) override {
        return false;
    }
    bool LoadTexture(RenderTexture*&, const char*, const char*, int, bool) override { return false; }
    bool FindTexture(RenderTexture*&, const char*) override { return false; }
    bool FitTextureSize(int*, int*, int) override { return false; }
    void ReleaseTextureSurfaces() override { ++textureSurfaceReleases; }
    bool ReleaseUnusedTextureSurfaces(int) override { return false; }
    bool ReleaseMismatchedTextureSurfaces(int) override { return false; }
    bool GetLargestTextureSize(short*, short*) override { return false; }
    void DeleteAllTextures() override {}
    bool DeleteUnusedTextures() override { return false; }
    bool OnTextureMemoryOverflow(RenderTexture*) override { return false; }

    std::vector<StateCall> states;
    std::vector<StateCall> lightStates;
    std::vector<Matrix4> worlds;
    std::vector<Matrix4> textureMatrices;
    std::vector<int> removedLights;
    int textureSurfaceReleases = 0;
};

// Triangle meshes kept in GL buffers and drawn with plain GL, one draw per mesh
// instance with its own matrix and colour: the reference against which the
// device's drawing is measured (bench/WorldDrawBench). It draws into its own
// framebuffer (an RGBA8 colour image and a depth buffer of the given bits, as
// the device's back buffer has them) in the system's context; a frame from
// Begin to Finish leaves GL's state as it found it, so that the device's
// frames and its own can take turns.
#pragma once

#include <cstdint>
#include <vector>

class DxSystem;

class GlRawMeshes {
public:
    // A framebuffer of width x height pixels with a depth buffer of depthBits.
    GlRawMeshes(DxSystem& system, int width, int height, int depthBits);
    ~GlRawMeshes();
    GlRawMeshes(const GlRawMeshes&) = delete;
    GlRawMeshes& operator=(const GlRawMeshes&) = delete;

    // False without a GL context or framebuffer.
    bool Ready() const { return ready_; }
    // Uploads a mesh: vertexCount points of three floats and triangle indices.
    // Its id, -1 on failure.
    int AddMesh(const float* xyz, int vertexCount, const uint32_t* indices, int indexCount);
    // Saves GL's state, clears colour and depth and sets the fixed-function
    // state of unlit drawing, counter-clockwise faces in front, back faces culled.
    void Begin();
    // Draws a mesh with a row-vector model-view-projection matrix and a colour.
    void Draw(int id, const float matrix[16], const float rgba[4]);
    // Restores the state Begin saved and waits until GL has drawn everything.
    void Finish();
    // Waits until GL has drawn everything, this object's drawing or not.
    static void Wait();
    // The framebuffer's pixels, RGBA rows from the top.
    std::vector<uint8_t> Read();

private:
    struct Mesh {
        unsigned vertexBuffer = 0, indexBuffer = 0;
        int indexCount = 0;
    };
    DxSystem& system_;
    int width_, height_;
    bool ready_ = false;
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
    std::vector<Mesh> meshes_;
};

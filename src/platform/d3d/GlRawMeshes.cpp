/*
 * Draws triangle meshes with fixed-function GL into a private framebuffer and reads the image back
 * with its rows from the top. The constructor makes the system's context current and builds a
 * colour renderbuffer, a depth renderbuffer and a framebuffer; ready_ becomes true only if that
 * framebuffer is complete, and every other method except Wait returns early without it. AddMesh
 * uploads buffers whose index in meshes_ is the mesh id. A frame runs Begin, then any number of
 * Draw calls, then Finish, which pops what Begin pushed in reverse order; Read comes after Finish.
 */
#include "platform/d3d/GlRawMeshes.h"

#include <algorithm>

#include "platform/d3d/GlCommon.h"

GlRawMeshes::GlRawMeshes(DxSystem& system, int width, int height, int depthBits)
    : system_(system), width_(width), height_(height) {
    // A non-positive size or no context leaves every name 0 and ready_ false.
    if (width <= 0 || height <= 0 || !dxgl::MakeCurrent(system_)) return;
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // Any depthBits below 24 gets a 16-bit depth buffer; 24 to 31 gets 24 bits; 32 or more gets 32
    // bits.
    glRenderbufferStorage(GL_RENDERBUFFER,
                          depthBits >= 32   ? GL_DEPTH_COMPONENT32
                          : depthBits >= 24 ? GL_DEPTH_COMPONENT24
                                            : GL_DEPTH_COMPONENT16,
                          width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    // An incomplete framebuffer keeps its names, so the destructor still deletes them.
    ready_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

GlRawMeshes::~GlRawMeshes() {
    // GL names can only be deleted with the context current; without it they are left alone.
    if (!dxgl::MakeCurrent(system_)) return;
    for (Mesh& m : meshes_) {
        glDeleteBuffers(1, &m.vertexBuffer);
        glDeleteBuffers(1, &m.indexBuffer);
    }
    // Names still 0 were never created, so they are skipped.
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
}

int GlRawMeshes::AddMesh(const float* xyz, int vertexCount, const uint32_t* indices, int indexCount) {
    // Zero or negative counts give -1 before any buffer is made.
    if (!ready_ || vertexCount <= 0 || indexCount <= 0) return -1;
    Mesh m;
    m.indexCount = indexCount;
    glGenBuffers(1, &m.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
    // The byte count is computed in GLsizeiptr so large meshes cannot overflow int; for example,
    // 100 vertices take 100 × 3 × 4 = 1200 bytes.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount) * 3 * sizeof(float), xyz, GL_STATIC_DRAW);
    glGenBuffers(1, &m.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount) * sizeof(uint32_t), indices, GL_STATIC_DRAW);
    // Unbinds both buffers so that later pointers given in client memory are not read as offsets
    // into this mesh.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    meshes_.push_back(m);
    // Ids count up from 0 and meshes are never removed, so an id stays valid for the object's
    // life.
    return int(meshes_.size()) - 1;
}

void GlRawMeshes::Begin() {
    if (!ready_) return;
    // Finish restores what the device set, so that its frames can follow.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    // GL's own depth range, whatever the device last drew with.
    if (dxgl::HasClipControl()) glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    // The attribute push does not save the matrix stacks, so both are pushed here and popped in
    // Finish.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    // The device's specular sum would add its secondary colours.
    glDisable(GL_COLOR_SUM);
    // Faces turned away are dropped, as the device drops them for solid shapes.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Draw loads the whole matrix into model-view, so projection must be identity; the mode is
    // left at model-view for Draw.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // Only positions are read, so every other array is off and colour comes from glColor.
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Arrays the device left on point into its own vertex memory.
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    glDisableClientState(GL_FOG_COORD_ARRAY);
}

void GlRawMeshes::Draw(int id, const float matrix[16], const float rgba[4]) {
    // An id outside 0 .. meshes_.size()-1 is ignored without drawing.
    if (!ready_ || id < 0 || id >= int(meshes_.size())) return;
    const Mesh& m = meshes_[size_t(id)];
    // A row-vector matrix has the memory layout of the column-major GL matrix
    // that transforms column vectors the same way.
    glLoadMatrixf(matrix);
    glColor4fv(rgba);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
    // Offset 0 in the bound buffer, with three tightly packed floats per vertex.
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
    // For example, 36 indices draw 12 triangles.
    glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
}

void GlRawMeshes::Finish() {
    if (!ready_) return;
    // Unbinds the mesh buffers so that the device's next draws do not read from them.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    // Waits until drawing is done, so a following Read or timing sees the whole frame.
    glFinish();
}

void GlRawMeshes::Wait() { glFinish(); }

std::vector<uint8_t> GlRawMeshes::Read() {
    std::vector<uint8_t> rgba;
    if (!ready_) return rgba;
    std::vector<uint8_t> rows(size_t(width_) * height_ * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Packs rows with no padding, so the buffer holds exactly width × height × 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    rgba.resize(rows.size());
    const size_t stride = size_t(width_) * 4;
    // GL's row 0 is the bottom; with a height of 480, output row 0 is taken from GL row 479.
    for (int y = 0; y < height_; ++y)
        std::copy_n(&rows[size_t(height_ - 1 - y) * stride], stride, &rgba[size_t(y) * stride]);
    return rgba;
}

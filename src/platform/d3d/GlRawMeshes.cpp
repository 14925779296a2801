#include "platform/d3d/GlRawMeshes.h"

#include "platform/d3d/GlCommon.h"

GlRawMeshes::GlRawMeshes(DxSystem& system) : system_(system) { ready_ = dxgl::MakeCurrent(system_); }

GlRawMeshes::~GlRawMeshes() {
    if (!dxgl::MakeCurrent(system_)) return;
    for (Mesh& m : meshes_) {
        glDeleteBuffers(1, &m.vertexBuffer);
        glDeleteBuffers(1, &m.indexBuffer);
    }
}

int GlRawMeshes::AddMesh(const float* xyz, int vertexCount, const uint32_t* indices, int indexCount) {
    if (!ready_ || vertexCount <= 0 || indexCount <= 0) return -1;
    Mesh m;
    m.indexCount = indexCount;
    glGenBuffers(1, &m.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount) * 3 * sizeof(float), xyz, GL_STATIC_DRAW);
    glGenBuffers(1, &m.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount) * sizeof(uint32_t), indices, GL_STATIC_DRAW);
    meshes_.push_back(m);
    return int(meshes_.size()) - 1;
}

void GlRawMeshes::Begin(int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void GlRawMeshes::Draw(int id, const float matrix[16], const float rgba[4]) {
    if (id < 0 || id >= int(meshes_.size())) return;
    const Mesh& m = meshes_[size_t(id)];
    // A row-vector matrix has the memory layout of the column-major GL matrix
    // that transforms column vectors the same way.
    glLoadMatrixf(matrix);
    glColor4fv(rgba);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
    glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
}

void GlRawMeshes::Finish() { glFinish(); }

// The texture matrix of the render state and the ids that name its values. The
// shell drawing code keeps the id it used last and transforms texture
// coordinates again only when the current id differs.
#include "render/RenderState.h"

void RenderState::SetTextureMatrix(const Matrix4* matrix, int id) {
    if (matrix) textureMatrix = *matrix;
    else textureMatrix.SetIdentity();
    textureMatrixId = id;
    textureMatrixIdentity = id == 0;
}

void RenderState::LoadTextureMatrix(const Matrix4* matrix) {
    if (matrix) textureMatrix = *matrix;
    else textureMatrix.SetIdentity();
    textureMatrixIdentity = false;
    textureMatrixId = int32_t(uint32_t(textureMatrixId) + 1u);
}

void RenderState::ResetTextureMatrix() {
    if (textureMatrixIdentity) return;
    textureMatrix.SetIdentity();
    textureMatrixIdentity = true;
}

// Unsigned arithmetic: the counter wraps from the largest id through the
// negative ones without overflow, and 0 is never handed out.
int32_t RenderState::NewTextureMatrixId() {
    uint32_t next = uint32_t(textureMatrixIdCounter) + 1u;
    if (next == 0) next = 1;
    textureMatrixIdCounter = int32_t(next);
    return textureMatrixIdCounter;
}

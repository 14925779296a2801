// YMesh: a shell whose vertices form a grid of `rows` x `cols` points stored row by
// row. Its faces are the grid cells; with an empty face list the cells are implicit
// and every operation that needs faces derives them from the grid.
#pragma once

#include "geometry/YShell.h"

class YMesh : public YShell {
    RT_DECLARE_TYPE()
public:
    YMesh();
    ~YMesh() override;

    YvNode* convertTo(const RtType* type, int flag) override;
    YShell* CopyGeometry(YShell* target) override;
    int Triangulate(IntArray& triangles, IntArray& faceMap, bool force) override;
    // Grid coordinates (c/(cols-1), r/(rows-1), 0) of the first n vertices.
    int CopyVertices(int n, Point3* out) const override;
    int CountFaces() const override;
    int GetFaceCount() override;
    // The quad list of the grid, whatever is stored.
    int GetFaceList(IntArray& list) const override;
    int ComputeFaceNormals(bool withPlanes) override;
    int ComputeVertexNormals() override;
    void BuildCollisionModel() override;
    // Stores the grid's quads as the face list first when it is empty (ShellPick.cpp).
    int IntersectFaces(YRaySelectTraversal& t, const IntArray& list, YRay& ray, YRayHit& hit) override;
    int IO(AStream& stream) override;
    const char* ObjectKeyword() const override { return "mesh"; }
    // Written as a plain shell, with the grid's quads when it stores no faces.
    int WriteVrml(AStream& stream, int version) override;

    // Drawing (YMeshDraw.cpp): the whole grid in one execute buffer, or bands of rows
    // under the render state's vertex limit and for the two-sided pass.
    int BuildExecuteBuffer(RenderState& rs, RenderBuffer*& record) override;
    int BuildExecuteBuffers(RenderState& rs, std::vector<RenderBuffer*>& list) override;
    // The quad list is stored first when the cells are implicit.
    int D3dRenderTL(YglRenderTraversal& t) override;
    int D3dRenderVB(YglRenderTraversal& t) override;
    // Pre-lit and device-lit vertices of the sub-grid rows r0..r1, columns c0..c1.
    virtual int FillLitVerticesRect(RenderState& rs, uint32_t diffuse, uint32_t specular, D3DLVERTEX* out, int r0,
                                    int r1, int c0, int c1);
    virtual int FillVerticesRect(RenderState& rs, bool negate, D3DVERTEX* out, int r0, int r1, int c0, int c1);

    // Stores the grid's quad (or triangle) list as the face list.
    void MakeFaces(bool quads);
    void SetParameterRange(float s0, float s1, float t0, float t1);
    // Reports and returns -1 for a grid whose sizes do not fit its vertices.
    int ValidateGrid(const char* source) const;
    // Cells of the grid; none while rows x cols (counted in 64 bits) is more than the
    // vertices hold, so that sizes read from a file never count, pad or walk cells
    // beyond the vertices read.
    int CellCount() const {
        if (rows < 2 || cols < 2 || int64_t(rows) * cols > vertices.count) return 0;
        return (rows - 1) * (cols - 1);
    }

    int32_t cols = 0;
    int32_t rows = 0;
};

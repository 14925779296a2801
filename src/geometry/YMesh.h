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
    // Drawn as the grid's rows of cells; picked through the grid's quads, stored
    // as the face list first when it is empty.
    ShellForm Form() const override { return ShellForm::kGrid; }
    int IO(AStream& stream) override;
    const char* ObjectKeyword() const override { return "mesh"; }
    // Written as a plain shell, with the grid's quads when it stores no faces.
    int WriteVrml(AStream& stream, int version) override;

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

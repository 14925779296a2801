// Count-prefixed face lists, the encoding shared by the whole system: each face is
// its vertex count n followed by n vertex indices; a negative count -n starts a hole
// contour of n indices belonging to the nearest preceding face. Faces are numbered
// from 0 in list order, hole contours not counted.
//
// Lists come from files, so nothing here trusts them: every walk goes through
// FaceWalker, which cuts an entry whose count runs past the end of the list, and
// readers check a list with ValidateFaceList before a shell takes it.
#pragma once

#include <cstdint>
#include <string>

#include "base/Point3.h"

class AStream;
class IntArray;

// One count-prefixed run of a face list: a face, or a hole contour when count < 0.
struct FaceEntry {
    int offset = 0;    // offset of the count in the list
    int32_t count = 0; // as stored
    int n = 0;         // number of indices, cut at the end of the list
    const int32_t* indices = nullptr;

    bool IsHole() const { return count < 0; }
};

class FaceWalker {
public:
    FaceWalker(const int32_t* list, int length, int start = 0)
        : list_(list), length_(length), at_(start < 0 ? length : start) {}
    explicit FaceWalker(const IntArray& list, int start = 0);

    // The next entry, or false at the end of the list.
    bool Next(FaceEntry& entry) {
        if (!list_ || at_ >= length_) return false;
        entry.offset = at_;
        entry.count = list_[at_++];
        int64_t n = entry.count < 0 ? -int64_t(entry.count) : int64_t(entry.count);
        if (n > length_ - at_) n = length_ - at_;
        entry.n = int(n);
        entry.indices = list_ + at_;
        at_ += entry.n;
        return true;
    }

private:
    const int32_t* list_;
    int length_;
    int at_;
};

// Why a face list is unusable with vertexCount vertices, or an empty text when it is
// sound: a count running past the end, an index outside [0, vertexCount), or a hole
// contour before the first face.
std::string FindFaceListFault(const int32_t* list, int length, int vertexCount);
// Checks a face list before a shell takes it. Reports the fault through the current
// reporter, naming `source`, and returns -1; returns 0 for a sound list.
int ValidateFaceList(const IntArray& list, int vertexCount, const char* source);

// list = [n, 0, 1, ..., n-1]; returns n.
int SetPolygon(IntArray& list, int n);
// list = one single-vertex face [1, i] for every i in [first, end).
void MakePointFaces(IntArray& list, int first, int end);
// Appends the open segments of every entry from start (a one-vertex entry stays a
// point); returns the number of faces seen minus 1.
int AppendFaceSegments(IntArray& out, const IntArray& faces, int start);
// list = the count-prefixed form of a VRML index list in which a negative value ends
// a face.
void ConvertMinusOneList(IntArray& list, int length, const int32_t* input);
// The faces of a grid of `rows` rows of `columns` vertices (vertex (r, c) is
// r * columns + c), quads or triangles, optionally wrapping; returns the entries written.
int MakeGridFaces(IntArray& list, int rows, int columns, bool quads, bool wrapColumns, bool wrapRows);
// Entry offset of face number `face`, or -1.
int FindFaceOffset(const IntArray& list, int face);
int CountFacesFrom(const IntArray& list, int start);
// Σ (n - 2) over entries (holes included) of n >= 2 vertices.
int CountFaceListTriangles(const IntArray& list, int start);
int CountFaceListEdges(const IntArray& list, int start, bool closed);
int CountFaceListSegments(const IntArray& list, int start);
// Number of faces; holes = hole contours, triangles = faces of exactly 3 vertices;
// whole, when given, tells whether the last entry ends at the end of the list
// rather than being cut short by it.
int CountFaceKinds(const IntArray& list, int start, int& holes, int& triangles, bool* whole = nullptr);
// Entries from start that cover k faces with their holes; -1 when start is at the end.
int FaceSpanLength(const IntArray& list, int start, int k);
// Removes k faces with their holes from face number `face`; -1 when it does not exist.
int RemoveFaces(IntArray& list, int face, int k);
// Drops faces of fewer than 3 distinct vertices in place and rotates kept triangles
// so that they continue the previous one; returns the number of faces of the input.
int RemoveDegenerateFaces(IntArray& list);

// The four attributes of one vertex.
struct VertexInfo {
    Point3 position;
    Point3 normal;
    Point3 color;
    Point3 parameter;
};

// position, colour and parameter = wa·a + wb·b; the normal is the weighted sum
// scaled to unit length.
void InterpolateVertexInfo(const VertexInfo& a, const VertexInfo& b, float wa, float wb, VertexInfo& out);

// Four points in a row through their text form, then a line break when writing.
int IoPoints4(Point3 points[4], AStream& stream);
// Four integers in a block, then a line break when writing.
int IoInts4(int32_t ints[4], AStream& stream);

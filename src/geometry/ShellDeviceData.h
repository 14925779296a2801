// Device data of shells that does not need a device: the instruction stream of an
// execute buffer, line index lists and the light attenuation factor of the software
// lighting path.
#pragma once

#include <cstdint>
#include <vector>

class IntArray;

// Execute-buffer instruction codes and the PROCESSVERTICES flags.
enum : uint8_t { kOpPoint = 1, kOpLine = 2, kOpTriangle = 3, kOpProcessVertices = 9, kOpExit = 11 };
enum : uint32_t { kProcessTransformLight = 0, kProcessTransform = 1, kProcessTransformNoColor = 17 };

// Bytes requested for an execute buffer of `triangles` triangles and `vertices`
// 32-byte vertices.
inline int64_t ExecuteBufferSize(int64_t triangles, int64_t vertices) { return (triangles + 4 * vertices) * 8 + 124; }

// Σ (n - 2) over entries (hole contours by their absolute count) of n >= 2 corners.
int CountExecuteTriangles(const IntArray& faces);

// Appends to `out` (which holds the vertex part, vertexCount vertices) the
// PROCESSVERTICES instruction, the TRIANGLE instruction with its data on an 8-byte
// boundary, the fanned triangles with their flag words (winding reversed when asked)
// and EXIT. Returns the number of triangles, or -1 when a corner is outside the
// vertices or a vertex number would not fit 16 bits.
int AppendTriangleInstructions(std::vector<uint8_t>& out, const IntArray& faces, int vertexCount,
                               uint32_t processFlags, bool reverse);

// The instructions of a grid of rows x cols vertices (vertex (r, c) is r * cols + c):
// PROCESSVERTICES, then two triangles per cell row by row, ((r+1, c), (r, c),
// (r, c+1)) flagged 0x300 at a row's start and 0x21E after it, and ((r+1, c),
// (r, c+1), (r+1, c+1)) flagged 0x21F, 0x61F in the first row; the reversed
// winding writes ((r+1, c), (r+1, c+1), (r, c+1)) and ((r+1, c), (r, c+1), (r, c)).
// The number of triangles, or -1 for a grid that is too small or too large.
int AppendGridTriangleInstructions(std::vector<uint8_t>& out, int rows, int cols, uint32_t processFlags,
                                   bool reverse);
// PROCESSVERTICES, a LINE instruction with its data on an 8-byte boundary and the
// open segments of every entry (from its last corner backwards when reversed),
// EXIT. The number of segments, or -1 as for triangles.
int AppendLineInstructions(std::vector<uint8_t>& out, const IntArray& faces, int vertexCount,
                           uint32_t processFlags, bool reverse);
// PROCESSVERTICES, one POINT record {count, first 0} and EXIT; -1 without vertices
// or beyond 16-bit vertex numbers.
int AppendPointInstructions(std::vector<uint8_t>& out, int vertexCount, uint32_t processFlags);

// 16-bit segment indices of every entry of n >= 2 corners, with the closing segment
// when `close`; hole contours are walked by their absolute count. The index count.
int BuildLineIndices(const IntArray& faces, bool close, std::vector<uint16_t>& out);

// f = 1 / (a0 + a1 d + a2 d^2), or 0 (the light is skipped) when that sum is not
// above 0. The GL lighting uses the same factor.
float LightAttenuation(float a0, float a1, float a2, float d);

// Triangle strips from a count-prefixed face list.
#pragma once

#include <cstdint>
#include <vector>

// Fans every entry of 3 or more vertices (holes included) into triangles, links them
// across shared edges and walks them into strips. `out` receives, per strip, the
// begin marker, two vertex indices and then, for every triangle, its face number and
// the vertex it adds; the end marker follows the last strip. Degenerate triangles
// (a repeated index) and repeats of a triangle are left out. Returns 0, or -1 when
// memory runs out (out is then left empty).
int BuildTriangleStrips(int length, const int32_t* faces, std::vector<int32_t>& out, int32_t beginMarker,
                        int32_t endMarker);

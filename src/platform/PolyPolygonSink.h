// A drawing surface that takes filled polygons the way a device context's
// poly-polygon call does: the points of all polygons in one array, and the point
// count of each polygon in order. Coordinates are device units, y growing downwards.
#pragma once

#include <cstdint>

namespace platform {

struct DevicePoint {
    int32_t x, y;
};

class PolyPolygonSink {
public:
    virtual ~PolyPolygonSink() = default;
    // Draws `polygons` polygons; counts[i] points of `points` belong to polygon i.
    // False when nothing could be drawn.
    virtual bool PolyPolygon(const DevicePoint* points, const int32_t* counts, int32_t polygons) = 0;
};

}  // namespace platform

#include "geometry/CreaseNormals.h"

#include <cmath>
#include <vector>

int32_t ComputeCreaseNormals(int length, const int32_t* indices, int vertexCount,
                             const Point3* positions, float creaseAngle, bool ccw,
                             PointArray& normals, IntArray& normalIndex) {
    const float c = static_cast<float>(std::cos(static_cast<double>(creaseAngle)));
    if (length < 0) length = 0;
    if (vertexCount < 0) vertexCount = 0;
    auto valid = [&](int32_t v) { return v >= 0 && v < vertexCount; };

    // First pass: each polygon's corner count (closing repeat dropped) and
    // normal, and the corners at each vertex. Arrays are sized once: a large
    // mesh has about as many polygons and corners as its list is long.
    std::vector<int32_t> polygonSize;  // corner count per polygon
    polygonSize.reserve(size_t(length) / 3 + 1);
    std::vector<int32_t> cornersAt(size_t(vertexCount) + 1, 0);
    int withNormal = 0;  // one past the last polygon of three corners or more
    for (int start = 0; start < length;) {
        int end = start;
        while (end < length && indices[end] >= 0) ++end;
        int size = end - start;
        if (size >= 2 && indices[end - 1] == indices[start]) --size;
        polygonSize.push_back(size);
        if (size >= 3) withNormal = int(polygonSize.size());
        for (int k = 0; k < size; ++k)
            if (valid(indices[start + k])) ++cornersAt[size_t(indices[start + k]) + 1];
        start = end + 1;
        // A trailing separator ends the list without starting another polygon.
    }
    if (normals.Count() < withNormal) normals.SetLength(withNormal);
    for (int v = 0; v < vertexCount; ++v) cornersAt[size_t(v) + 1] += cornersAt[size_t(v)];

    // The corners of each vertex side by side, the last listed first; per
    // corner its polygon, its place in the list and its normal index (-1
    // until assigned).
    const size_t cornerCount = size_t(cornersAt[size_t(vertexCount)]);
    std::vector<int32_t> cornerPolygon(cornerCount), cornerPosition(cornerCount), cornerNormal(cornerCount, -1);
    std::vector<int32_t> fill(cornersAt.begin() + 1, cornersAt.end());
    int32_t polygon = 0;
    for (int start = 0; start < length; ++polygon) {
        int end = start;
        while (end < length && indices[end] >= 0) ++end;
        const int size = polygonSize[size_t(polygon)];
        if (size >= 3) {
            // Newell normal; corners with an invalid vertex index have no
            // position and are left out of the sum.
            Point3 n(0, 0, 0);
            for (int k = 0; k < size; ++k) {
                const int32_t a = indices[start + k], b = indices[start + (k + 1) % size];
                if (!valid(a) || !valid(b)) continue;
                const Point3& p = positions[a];
                const Point3& q = positions[b];
                n.x += (p.y - q.y) * (p.z + q.z);
                n.y += (p.z - q.z) * (p.x + q.x);
                n.z += (p.x - q.x) * (p.y + q.y);
            }
            if (n.LengthSquared() > 0) n.Normalize();
            if (!ccw) n = n * -1.0f;
            normals[polygon] = n;
        }
        for (int k = 0; k < size; ++k) {
            const int32_t v = indices[start + k];
            if (!valid(v)) continue;
            const size_t slot = size_t(--fill[size_t(v)]);
            cornerPolygon[slot] = polygon;
            cornerPosition[slot] = start + k;
        }
        start = end + 1;
    }

    normalIndex.Fill(length, -1);
    std::vector<int32_t> flat(polygonSize.size(), -1);
    int32_t counter = 0;
    bool smoothed = false;
    for (int v = 0; v < vertexCount; ++v) {
        const size_t first = size_t(cornersAt[size_t(v)]), last = size_t(cornersAt[size_t(v) + 1]);
        for (size_t q = first; q < last; ++q) {
            const int32_t qp = cornerPolygon[q];
            if (polygonSize[size_t(qp)] < 3) continue;
            for (size_t r = q + 1; r < last; ++r) {
                const int32_t rp = cornerPolygon[r];
                if (polygonSize[size_t(rp)] < 3) continue;
                if (Dot(normals[qp], normals[rp]) < c) continue;
                if (cornerNormal[q] < 0) {
                    if (cornerNormal[r] < 0) cornerNormal[r] = counter++;
                    cornerNormal[q] = cornerNormal[r];
                    smoothed = true;
                } else if (cornerNormal[r] < 0) {
                    cornerNormal[r] = cornerNormal[q];
                    smoothed = true;
                }
            }
        }
        for (size_t q = first; q < last; ++q) {
            if (cornerNormal[q] < 0) {
                int32_t& f = flat[size_t(cornerPolygon[q])];
                if (f < 0) f = counter++;
                cornerNormal[q] = f;
            }
            normalIndex[cornerPosition[q]] = cornerNormal[q];
        }
    }
    return smoothed ? 1 : -1;
}

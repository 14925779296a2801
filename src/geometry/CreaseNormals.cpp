#include "geometry/CreaseNormals.h"

#include <cmath>
#include <vector>

namespace {

struct Corner {
    int32_t polygon;
    int32_t normal;    // -1 until assigned
    int32_t position;  // in the coordinate index list
    int32_t next;      // next record of the same vertex, -1 at the end
};

}  // namespace

int32_t ComputeCreaseNormals(int length, const int32_t* indices, int vertexCount,
                             const Point3* positions, float creaseAngle, bool ccw,
                             PointArray& normals, IntArray& normalIndex) {
    const float c = static_cast<float>(std::cos(static_cast<double>(creaseAngle)));
    if (length < 0) length = 0;
    if (vertexCount < 0) vertexCount = 0;

    std::vector<Corner> corners;
    std::vector<int32_t> head(vertexCount, -1);
    std::vector<int32_t> polygonSize;  // corner count per polygon, closing repeat dropped
    auto valid = [&](int32_t v) { return v >= 0 && v < vertexCount; };

    int start = 0;
    while (start < length) {
        int end = start;
        while (end < length && indices[end] >= 0) ++end;
        int size = end - start;
        if (size >= 2 && indices[end - 1] == indices[start]) --size;
        const int32_t polygon = static_cast<int32_t>(polygonSize.size());
        polygonSize.push_back(size);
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
            if (normals.Count() <= polygon) normals.SetLength(polygon + 1);
            normals[polygon] = n;
        }
        for (int k = 0; k < size; ++k) {
            const int32_t v = indices[start + k];
            if (!valid(v)) continue;
            corners.push_back({polygon, -1, start + k, head[v]});
            head[v] = static_cast<int32_t>(corners.size() - 1);
        }
        start = end + 1;
        // A trailing separator ends the list without starting another polygon.
    }

    normalIndex.Fill(length, -1);
    std::vector<int32_t> flat(polygonSize.size(), -1);
    int32_t counter = 0;
    bool smoothed = false;
    for (int v = 0; v < vertexCount; ++v) {
        for (int32_t qi = head[v]; qi >= 0; qi = corners[qi].next) {
            Corner& q = corners[qi];
            if (polygonSize[q.polygon] < 3) continue;
            for (int32_t ri = q.next; ri >= 0; ri = corners[ri].next) {
                Corner& r = corners[ri];
                if (polygonSize[r.polygon] < 3) continue;
                if (Dot(normals[q.polygon], normals[r.polygon]) < c) continue;
                if (q.normal < 0) {
                    if (r.normal < 0) r.normal = counter++;
                    q.normal = r.normal;
                    smoothed = true;
                } else if (r.normal < 0) {
                    r.normal = q.normal;
                    smoothed = true;
                }
            }
        }
        for (int32_t qi = head[v]; qi >= 0; qi = corners[qi].next) {
            Corner& q = corners[qi];
            if (q.normal < 0) {
                if (flat[q.polygon] < 0) flat[q.polygon] = counter++;
                q.normal = flat[q.polygon];
            }
            normalIndex[q.position] = q.normal;
        }
    }
    return smoothed ? 1 : -1;
}

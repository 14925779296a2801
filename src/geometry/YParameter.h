// YParameter: the texture-coordinate generator. It computes a shell's texture
// parameters from a chosen source (its own parameterisation, positions, normals,
// parameters or colours), mapped onto a parametric surface directly or by casting
// rays at it. The texture-coordinate dialog sets it up; the view applies it to the
// selected shell.
#pragma once

#include <cstdint>
#include <string>

#include "base/Matrix4.h"
#include "base/Point3.h"
#include "vrml/YvNodeRef.h"

class YShell;
class YSurface;

class YParameter {
public:
    enum Source : int32_t {
        kNative = 0,
        kVertex = 1,
        kVertexMatrix = 2,  // the position through sourceMatrix
        kVertexNormal = 3,
        kVertexParameter = 4,
        kVertexColor = 5,
    };
    enum SurfaceKind : int32_t { kXYZ = 0, kXZY = 1, kYZX = 2, kSurfaceObject = 3 };
    enum Mapping : int32_t {
        kProject = 0,
        kReflectedEyeRay = 1,
        kEyeRay = 2,
        kPointNormal = 3,
        kCenterNormal = 4,
    };

    YParameter();
    virtual ~YParameter();
    YParameter(const YParameter&) = delete;
    YParameter& operator=(const YParameter&) = delete;

    // Choose by exact name; the value, or -1 for an unknown name (nothing changes).
    // Sources: "native", "vertex", "vertex normal", "vertex parameter", "vertex
    // color". Surfaces: "xyz", "xzy", "yzx", and "sphere", "cylinder", "plane",
    // which replace the surface object. Mappings: "none" or "project", "intersect
    // reflected eye ray", "intersect eye ray", "intersect point + normal",
    // "intersect center + normal".
    int SetSource(const char* name);
    int SetSurface(const char* name);
    int SetMapping(const char* name);

    // Writes the shell's texture parameters; 0. Ray mappings that read vertex
    // normals compute them first when the shell has none.
    int Apply(YShell& shell);

    // Maps points as the projection does, in the generator's frame; the sum of the
    // per-point results.
    virtual int MapPoints(int count, const Point3* in, Point3* out);
    // Maps one point by the surface kind into `out`, which holds `in` on entry; 1.
    virtual int MapPoint(const Point3& in, Point3& out);
    // transform = transform x translation(point); the inverse follows.
    virtual void SetTranslation(const Point3& point);

    YSurface* GetSurfaceObject() const { return surface.get(); }

    int32_t enabled = 0;
    int32_t dirty = 0;
    int32_t source = kNative;
    int32_t surfaceKind = kXYZ;
    int32_t mapping = kProject;
    // The dialog's display choices: the surface, and the object drawn at its
    // parameters in place of its positions (the frame's choice).
    int32_t options[2] = {0, 0};
    std::string surfaceName = "xyz";
    std::string sourceName = "native";
    std::string mappingName = "none";
    int32_t normalizeToBox = 0;
    Point3 center{0, 0, 0};
    Point3 eye{0, 0, 0};
    Matrix4 sourceMatrix;
    int32_t hasTransform = 0;
    Matrix4 transform, inverseTransform;

private:
    YvRef<YSurface> surface;
};

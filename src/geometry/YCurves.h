// Parametric curves and surfaces as VRML nodes. A curve maps a parameter t to a
// point; a surface maps (u, v) to a point and a normal, maps a point back to
// (u, v) and intersects rays. The texture-coordinate generator (YParameter) maps
// points through the surfaces; CurveDisplay and SurfaceDisplay sample them into
// geometry. All values are single precision, angles in radians.
#pragma once

#include "base/Point3.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

// A ray as the surfaces take it; the direction has unit length.
struct SurfaceRay {
    Point3 origin;
    Point3 direction;
};

class YCurve : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YCurve();
    YvFieldData* getFieldData() override;

    // The base curve is the point (0, 0, 0) with normal (0, 1, 0).
    virtual void EvalPoint(float t, Point3& point);
    virtual void EvalNormal(float t, Point3& normal);

    // Stored and written; no evaluation reads it.
    YvSFVec2f urange{0, 1};

    static YvClassFields fields;
};

// The circle of radius r in the xy plane; parameter 0 lies on +y and t grows
// counter-clockwise seen from +z.
class YCircle : public YCurve {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YCircle();
    YvFieldData* getFieldData() override;
    void EvalPoint(float t, Point3& point) override;
    void EvalNormal(float t, Point3& normal) override;

    YvSFFloat r{1};

    static YvClassFields fields;
};

// A surface. Results are 1 on success and 0 otherwise; the base answers 0 to
// every evaluation.
class YSurface : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YSurface();
    YvFieldData* getFieldData() override;

    // EvalPoint, then EvalNormal; the latter's result.
    virtual int Eval(const float uv[2], Point3& point, Point3& normal);
    virtual int EvalPoint(const float uv[2], Point3& point);
    virtual int EvalNormal(const float uv[2], Point3& normal);
    // The (u, v) of a point.
    virtual int GetParameter(const Point3& point, float uv[2]);
    // The first hit of the ray: origin + t * direction.
    virtual int IntersectPoint(const SurfaceRay& ray, Point3& point);
    // The ray parameter t of the first hit.
    virtual int Intersect(const SurfaceRay& ray, float& t);
    virtual int IsClosedU() const { return 0; }
    virtual int IsClosedV() const { return 0; }

    static YvClassFields fields;
};

// The sphere of radius r about the origin, poles on the z axis (v = 0 at +z).
class YSphereSurface : public YSurface {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YSphereSurface();
    YvFieldData* getFieldData() override;
    int Eval(const float uv[2], Point3& point, Point3& normal) override;
    int EvalPoint(const float uv[2], Point3& point) override;
    int EvalNormal(const float uv[2], Point3& normal) override;
    int GetParameter(const Point3& point, float uv[2]) override;
    int Intersect(const SurfaceRay& ray, float& t) override;
    int IsClosedU() const override { return 1; }
    int IsClosedV() const override { return 1; }

    YvSFFloat r{1};

    static YvClassFields fields;
};

// The cylinder of radius r and height h about the z axis, centred at the origin.
class YCylinderSurface : public YSurface {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YCylinderSurface();
    YvFieldData* getFieldData() override;
    int EvalPoint(const float uv[2], Point3& point) override;
    int EvalNormal(const float uv[2], Point3& normal) override;
    int GetParameter(const Point3& point, float uv[2]) override;
    // Against the infinite cylinder; a ray parallel to the axis misses.
    int Intersect(const SurfaceRay& ray, float& t) override;
    int IsClosedU() const override { return 1; }

    YvSFFloat r{1};
    YvSFFloat h{2};

    static YvClassFields fields;
};

// The plane z = 0 with u along x and v along y, scaled by `scale`.
class YXYPlaneSurface : public YSurface {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YXYPlaneSurface();
    YvFieldData* getFieldData() override;
    int EvalPoint(const float uv[2], Point3& point) override;
    int EvalNormal(const float uv[2], Point3& normal) override;
    int GetParameter(const Point3& point, float uv[2]) override;
    // Any ray not parallel to the plane hits it, also behind its origin.
    int Intersect(const SurfaceRay& ray, float& t) override;

    YvSFVec2f scale{1, 1};

    static YvClassFields fields;
};

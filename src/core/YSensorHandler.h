// The drag handler of one pointing-device sensor: from the press over a shape
// below a TouchSensor, PlaneSensor, SphereSensor or CylinderSensor until the
// release it turns the pointer moves into the sensor's outputs.
#pragma once

#include "base/Quaternion.h"
#include "core/YEventHandler.h"

class YvTouchSensor;

class YSensorHandler : public YPathHandler {
    RT_DECLARE_TYPE()
public:
    enum { MAP_SCREEN = 0, MAP_WORLD = 1, MAP_LOCAL = 2 };
    enum { KIND_NONE = 0, KIND_TOUCH = 1, KIND_PLANE = 2, KIND_SPHERE = 3, KIND_CYLINDER = 4 };

    using YPathHandler::YPathHandler;

    // Holds the sensor and sets `kind` and `mapMode` by its type; a node of
    // another type is not held (kind 0).
    void SetSensor(YvNode* node);
    // Chooses how pointer points map (MAP_SCREEN, MAP_WORLD or MAP_LOCAL);
    // any other value is ignored.
    void SetMode(int mode) {
        if (mode >= MAP_SCREEN && mode <= MAP_LOCAL) mapMode = mode;
    }
    // editPath and pathMatrix from the hit's path down to the innermost group
    // whose children hold the sensor; false when there is none.
    bool SetupSensorPath();
    // Maps a pointer point (normalised window coordinates with depth) to a
    // world and a sensor-space point; 0 when the plane is parallel to the
    // pointer ray (the unprojected pointer position then stands in).
    int MapPoint(const Point3& p, Point3& world, Point3& local);

    int OnLButtonDown(uint32_t flags, const Point3& p) override;
    int OnLButtonDblClk(uint32_t, const Point3&) override { return 3; }
    int OnMouseMove(uint32_t flags, const Point3& p) override;
    int OnLButtonUp(uint32_t flags, const Point3& p) override;

    YvNodeRef sensor;
    int kind = KIND_NONE;
    int mapMode = MAP_LOCAL;
    Point3 planeNormal{0, 0, 1};
    float planeD = 0;  // the plane holds the points p with planeNormal·p = planeD
    Point3 startPoint{0, 0, 0}, startLocal{0, 0, 0};
    Point3 lastPoint{0, 0, 0}, lastLocal{0, 0, 0};
    Point3 diskCenter{0, 0, 0};
    Point3 center{0, 0, 0};
    float radius = 0;
    bool diskMode = false;
    Point3 bearing{0, 0, 0};
    Point3 stepDirection{0, 0, 0};
    float stepLength = 0;
    float stepAngle = 0;
    Point3 stepAxis{0, 1, 0};
    float angle = 0;
    Quaternion dragRotation{0, 0, 0, 1};

private:
    // The pick ray through p in sensor space, direction normalised.
    void LocalRay(const Point3& p, Point3& origin, Point3& direction);
    Point3 NdcToWorld(const Point3& p) const;
    Point3 WorldToNdc(const Point3& p) const;
    void MoveSphere(const Point3& p, const Point3& local);
    void MoveCylinder(const Point3& p, const Point3& local);
};

// The hit outputs of a TouchSensor in the coordinates of the group that holds
// the sensor: hitNormal when the hit has a normal (while the pointer hovers
// only when it is routed), then hitPoint and hitTexCoord as the view sends them
// while the pointer hovers, or hitTexCoord before hitPoint as a press and its
// drag send them.
enum class TouchHitOrder { kHover, kPress };
void SendTouchHitOutputs(YvTouchSensor& sensor, const YRayHit& hit, TouchHitOrder order = TouchHitOrder::kHover);

// Ray (origin o, unit direction d) against a sphere: the nearest parameter
// beyond 9e-6, or false.
bool RaySphereIntersect(const Point3& o, const Point3& d, const Point3& c, float r, float& t);
// Ray against the infinite cylinder about the unit axis a through c: entry and
// exit parameters, or false. A ray along the axis inside the cylinder gets the
// whole float range.
bool RayCylinderIntersect(const Point3& o, const Point3& d, const Point3& c, const Point3& a, float r, float& entry,
                          float& exit);

// The one traversal for pointer picks, computeRayHit, ground following and the
// viewer's collision (modes 0 to 4), with its ray and result records. Nodes
// answer it through their ray-select slot, which defaults to the path slot;
// shells test their faces or collide the moving volume (ShellPick.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "base/Box3.h"
#include "base/Matrix4.h"
#include "base/Point3.h"
#include "vrml/YTraversal.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodePath.h"
#include "vrml/YvNodeRef.h"

class CollisionVolume;
class RapidContext;
class YShell;
class YvSFVec3f;

// A ray or segment in one coordinate space. Parameters run along `direction`;
// after Normalize the direction has unit length and the parameters are lengths.
struct YRay {
    Point3 origin{0, 0, 0};
    Point3 direction{0, 0, 0};
    int axis = 0;  // dominant axis of direction: 0 x, 1 y, 2 z
    float tmin = 0.0f;
    float tmax = 1.0f;

    // Unit direction with tmin and tmax scaled by its old length; axis = index of
    // the largest |component|, ties to the earlier axis. A zero direction stays.
    void Normalize();
    // The segment from start to end: unit direction, tmin 0, tmax = its length.
    void SetSegment(const Point3& start, const Point3& end);
};

// A matrix with its inverse; identity is true while both are the identity.
struct MatrixPair {
    MatrixPair() {
        matrix.SetIdentity();
        inverse.SetIdentity();
    }
    Matrix4 matrix;
    Matrix4 inverse;
    bool identity = true;
};

// One pick or collision result. A value: copies hold their own references to
// the path's nodes and their own sensor list.
class YRayHit {
public:
    YRayHit();

    // The node whose sensors hold `sensor` along the path, innermost first: a
    // Group whose children hold it, or a PROTO instance whose body does. The
    // pair receives the matrix from that node's space to the root's; false and
    // the pair untouched when none does.
    bool FindSensorGroup(YvNode* sensor, MatrixPair& pair) const;
    // FindSensorGroup, and `target` receives the first PROTO instance or
    // Inline at or below the matching entry, else the path's last node.
    bool GetSensorMatrix(YvNode* sensor, MatrixPair& pair, YvNodeRef& target) const;
    // Appends a sensor, growing the list by doubling below 1024 entries, then by 1024.
    void AddSensor(YvNode* sensor);

    YNode* object = nullptr;  // the shell, sphere or node whose box stood in (not counted)
    YvNodePath path;          // root ... hit, with recordPath
    float distance = 0.0f;    // world ray parameter; in collision modes |localPoint|
    Point3 localPoint{0, 0, 0};
    Point3 worldPoint{0, 0, 0};
    Box3 box;                 // the speed box that was hit, else empty
    int32_t hitInfo[4] = {-1, 0, 0, 0};  // face, then the triangle's three vertices
    float barycentric[2] = {0, 0};       // weights of the second and third vertex
    Point3 normal{0, 0, 0};              // local space; zero when none was computed
    Point3 color{0, 0, 0};               // x = -1 without vertex colours
    Point3 texCoord{0, 0, 0};
    YvNode* inlineNode = nullptr;        // innermost inline above the hit
    std::vector<YvNode*> sensors;        // sensors and anchors of the innermost group, innermost first
    Matrix4 hitMatrix;                   // local to world at the test
};

// Hits in the order added. Full storage doubles below 1024 entries, then grows by 1024.
class YRayHitArray {
public:
    int Count() const { return int(hits_.size()); }
    bool Empty() const { return hits_.empty(); }
    YRayHit& operator[](int i) { return hits_[size_t(i)]; }
    const YRayHit& operator[](int i) const { return hits_[size_t(i)]; }
    void Append(const YRayHit& hit);
    void Free() { std::vector<YRayHit>().swap(hits_); }

private:
    std::vector<YRayHit> hits_;
};

// The slab test of a ray against a box: whether it meets it, with the entry and
// exit parameters clipped to [tmin, tmax]. Components within 1e-10 of zero are
// parallel: they pass when the origin lies within the slab (1e-10).
bool RayBoxIntersect(const Point3& origin, const Point3& direction, const Box3& box, float tmin, float tmax,
                     float& entry, float& exit);

class YRaySelectTraversal : public YPathTraversal {
    RT_DECLARE_TYPE()
public:
    YRaySelectTraversal() = default;
    ~YRaySelectTraversal() override;

    int Dispatch(YNode* node) override;

    // The hit of smallest distance, the first added of equal ones; null when none.
    YRayHit* GetNearestHit();
    void ClearHits() { hits.Free(); }
    // Records a hit (collecting its context first when `collect`): 1, or 0 when a
    // nearest-only pick refuses a hit that is not strictly nearer.
    int AddHit(YRayHit& hit, bool collect);
    // Fills the hit's sensors, inline node (computeDetails) and path (recordPath).
    void CollectHitContext(YRayHit& hit);

    // Box tests of groups in the current local space: pass when no box is given
    // (bboxSize.x <= 0, an empty Box3); in modes 3 and 4 the box must overlap the
    // collision volume; then the local ray must enter it within [tmin, tmax].
    bool HitsBBoxFields(const YvSFVec3f& center, const YvSFVec3f& size);
    bool HitsBox(const Box3& local);
    // Records a hit on the box for `object`: 1, else 0.
    int PickBox(YNode* object, const Box3& box);
    // Whether the local ray meets the box; fills the local ray and the hit's
    // object, distance, points, box and matrix without recording it.
    int SpeedBoxTest(YNode* object, const Box3& box, YRayHit& hit, YRay& local);

    // The traversal ray in the current local space, normalised.
    YRay LocalRay();
    // The current model matrix (the identity without a matrix element).
    const Matrix4& ModelMatrix();
    // The hit's world point from its local point, and its distance along the world ray.
    void SetWorldPoint(YRayHit& hit) const;

    YRay ray;
    bool nearestOnly = true;
    bool computeDetails = false;
    bool recordPath = false;
    YRayHitArray hits;
    RapidContext* collisionContext = nullptr;
    YShell* volumeShell = nullptr;
    YShell* scratchShell = nullptr;
    Matrix4 volumeMatrix;
    CollisionVolume* collisionVolume = nullptr;
    // 0: shells are tested by their boxes only; else their faces (callers set 2).
    int32_t exactTest = 0;
    // 0 pointer pick, 1 computeRayHit, 2 ground following, 3 collision,
    // 4 collision without the shells' box pre-test.
    int32_t mode = 0;
    bool GathersSensors() const override { return mode == 0; }
    // A pointer pick's pointer in pixels and the viewport it was made in
    // ({x, y, w, h}), both with y from the bottom; layers rebuild the ray through
    // their own viewport and camera from them. A viewport of size 0: none.
    float pointer[2] = {0, 0};
    int32_t viewport[4] = {0, 0, 0, 0};

private:
    bool HitsLocalBox(const Box3& box);
};

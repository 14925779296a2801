// Morph: a VRML 1.0 group whose children's geometry is deformed over time by
// one of fourteen vertex deformations (geometry/MorphDeform.h).
//
// While the walk's clock runs, each render evaluation turns the clock time into
// a morph fraction and rewrites the vertices of every shell below the node from
// the copies it saved when it first met that shell. A record holds its shell,
// and the geometry node the shell came from, by reference: when that node
// builds a new shell, the record is taken again from the new one.
#pragma once

#include <memory>
#include <vector>

#include "base/Box3.h"
#include "base/Point3.h"
#include "base/PointArray.h"
#include "interaction/YRaySelectTraversal.h"
#include "vrml/YTraversal.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "nodes/grouping/YvGroup.h"

class YShell;
class YvNodeShell;

// One deformed shell: its saved vertices and normals and its place in the
// morph's space.
struct MorphTarget {
    YvRef<YShell> shell;
    // The geometry node whose cached shell this is; null for a shell met as a node.
    YvRef<YvNodeShell> source;
    PointArray savedVertices;
    PointArray savedNormals;
    Box3 shellBox;
    bool hasMatrix = false;
    MatrixPair shapeMatrix;  // shell space to morph space
    Point3 boxCenter{0, 0, 0};
    float boxRadius = 0.0f;
    // Room for one evaluation's points, kept from one to the next: a morph
    // runs every frame, and fresh arrays of a large shell cost more in first
    // touches of their memory than the deformation itself.
    struct Scratch {
        std::vector<Point3> movedVertices, movedNormals, out, target, targetNormal;
    } scratch;

    MorphTarget();
    ~MorphTarget();
    MorphTarget(const MorphTarget&) = delete;
    MorphTarget& operator=(const MorphTarget&) = delete;
    // Stores the shell and copies its vertices, normals and box (the box taken
    // into morph space when the record has a matrix).
    void Init(YShell* s);
    // Writes the saved vertices and normals back into the shell; false without one.
    bool Restore();
};

// Collects one record per shell below a morph: shells met as nodes and the
// cached shells of geometry nodes; everything else is walked as usual.
class MorphTargetTraversal : public YGeometryTraversal {
public:
    int Dispatch(YNode* node) override;
    void InitElements() override;

    std::vector<std::unique_ptr<MorphTarget>>* targets = nullptr;

private:
    void Record(YShell* shell, YvNodeShell* source);
};

class YvMorph : public YvGroup {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum MorphType : int32_t {
        kNone = 0,
        kMelt,
        kSphere,
        kCylinder,
        kCone,
        kBox,
        kHantel,
        kWave,
        kWaving,
        kSwirl,
        kPinch,
        kTaper,
        kTwist,
        kBend,
        kDNoise,
    };
    YvMorph();
    ~YvMorph() override;
    YvFieldData* getFieldData() override;

    // Render: evaluates the morph by the walk's clock, then draws the children.
    int Do(YglRenderTraversal& t) override;
    // Any other walk: the children in order until the walk stops. 1.
    int Do(YTraversal& t) override;

    // Sets the deformation fields to their defaults (transform, speed, on,
    // cycle, t0 and t1 keep their values) and asks for new records at the next
    // evaluation.
    void resetFields();
    // The morph fraction of a clock time: fmod outside [0, 1], the tent when
    // cycling, then between t0 and t1.
    float MorphFraction(float time) const;
    // Deforms one record's shell at morph fraction a. 0.
    int ApplyMorph(MorphTarget& record, float a);
    // Blends vertices towards targets: along the Hermite curve (0 gives the
    // vertex) when hermite is set and both normal arrays are given, else
    // linearly a * v + (1 - a) * t. -1 without an output array, else 0.
    int BlendTargets(float a, int count, const Point3* vertices, const Point3* normals, const Point3* targets,
                     const Point3* targetNormals, Point3* output) const;
    // Builds the records of the shells below the node.
    void BuildTargets(YTraversal& t);

    YvSFEnum type{kSphere};
    YvSFBool local{false};
    YvSFNode transform;
    YvSFRotation rotation{0, 1, 0, 0};
    YvSFBool hermite{true};
    YvSFBool intersect{false};
    YvSFFloat speed{1.0f};
    YvSFBool on{true};
    YvSFBool cycle{true};
    YvSFFloat t0{0.0f};
    YvSFFloat t1{1.0f};
    YvSFFloat rscale{1.0f};
    YvSFFloat nscale1{1.0f};
    YvSFFloat nscale2{1.0f};
    YvSFFloat wave_nwaves{1.5f};
    YvSFFloat wave_offset{0.0f};
    YvSFFloat wave_radius{0.25f};
    YvSFFloat swirl_nwaves{1.0f};
    YvSFVec2f amplitude1{0.25f, 0.25f};
    YvSFVec2f amplitude2{0.25f, 0.25f};
    YvSFFloat phaseShift1{0.0f};
    YvSFFloat phaseShift2{1.0f};
    YvSFVec2f phaseScale1{1, 1};
    YvSFVec2f phaseScale2{1, 1};

    std::vector<std::unique_ptr<MorphTarget>> targets;
    bool targetsBuilt = false;
    Point3 morphCenter{0, 0, 0};
    float morphRadius = 1.0f;

    static YvClassFields fields;
};

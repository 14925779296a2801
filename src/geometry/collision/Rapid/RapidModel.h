// Triangle collision models: a mesh's triangles with a tree of oriented bounding
// boxes over them, and the query that finds which triangles of two placed meshes
// touch.
#pragma once

#include <cstdint>

class Point3;
class Matrix4;

// Result codes of model building and queries.
enum RapidResult : int {
    kRapidOk = 0,
    kRapidBuildOutOfMemory = 1,
    kRapidContactOutOfMemory = 2,
    kRapidNotBuilt = 3,
    kRapidOutOfSequence = 4,
    kRapidNoTriangles = 5,
};

// Contact modes of a query.
enum RapidMode : int {
    kRapidAllContacts = 1,
    kRapidFirstContact = 2,
};

// One triangle of a model: the caller's id and pointers into the caller's vertex
// storage, which must stay in place and unchanged while the model is used.
struct RapidTriangle {
    int32_t id;
    const Point3* p1;
    const Point3* p2;
    const Point3* p3;
};

class RapidModel;

// A node of the box tree. The orientation's columns are the box axes in the parent
// box's frame (model space for the root); the centre is in the parent's frame too.
struct RapidBox {
    float orientation[3][3];
    float centre[3];
    float halfExtents[3];
    RapidBox* first;
    RapidBox* second;
    RapidTriangle* triangle;
    RapidModel* model;

    bool IsLeaf() const { return first == nullptr && second == nullptr; }
};

class RapidModel {
public:
    enum State : int32_t { kEmpty = 0, kBegun = 1, kBuilt = 3 };

    RapidModel() = default;
    ~RapidModel();
    RapidModel(const RapidModel&) = delete;
    RapidModel& operator=(const RapidModel&) = delete;

    // Empties the model and starts a new one: 4 when the previous one was begun and
    // never built, else 0.
    int BeginModel();
    // Appends a triangle. On a built model the model is first emptied and 4 returned
    // after the add; 1 when memory runs out (the list is left as it was); else 0.
    int AddTriangle(const Point3* p1, const Point3* p2, const Point3* p3, int32_t id);
    // Builds the box tree: 0 when built, 5 without triangles, 1 out of memory.
    // Zero-area triangles are reported on stderr the first time only: a shell
    // rebuilds its one model for every collision query of a moving volume.
    int EndModel();

    State GetState() const { return state_; }
    int GetTriangleCount() const { return triangleCount_; }
    const RapidTriangle* GetTriangles() const { return triangles_; }
    const RapidBox* GetRoot() const { return state_ == kBuilt ? boxes_ : nullptr; }
    int GetBoxCount() const { return boxCount_; }

private:
    void FreeAll();

    RapidBox* boxes_ = nullptr;
    int32_t boxCount_ = 0;
    RapidTriangle* triangles_ = nullptr;
    int32_t triangleCount_ = 0;
    int32_t triangleCapacity_ = 0;
    State state_ = kEmpty;
    bool zeroAreaReported_ = false;  // kept across rebuilds
};

struct RapidContact {
    int32_t id1;  // triangle id in the first model
    int32_t id2;  // triangle id in the second model
};

// Per-caller state of collision queries: the mode, the counters and contacts of the
// last query, and the transform from the first model into the second.
class RapidContext {
public:
    RapidContext() = default;
    ~RapidContext();
    RapidContext(const RapidContext&) = delete;
    RapidContext& operator=(const RapidContext&) = delete;

    // Zeroes the counters, drops the contacts and marks the context initialised.
    void InitContacts();

    int32_t contactMode = kRapidAllContacts;
    int32_t firstContact = 0;
    int32_t boxTests = 0;
    int32_t triangleTests = 0;
    int32_t contactCount = 0;
    int32_t contactCapacity = 0;
    RapidContact* contacts = nullptr;
    int32_t initialised = 0;
    // Model 1 to model 2: p2 = scale * rotation * p1 + translation.
    float rotation[3][3] = {};
    float translation[3] = {};
    float scale = 1.0f;

    // Appends one contact: 0, or 2 when memory runs out.
    int AddContact(int32_t id1, int32_t id2);
};

// Tests two placed models; a model point x lies in the world at s * R * x + T.
// Returns 0, 3 when a model is not built, 2 when memory for a contact ran out.
int RapidCollide(RapidContext& context, const float R1[3][3], const float T1[3], float s1,
                 const RapidModel& model1, const float R2[3][3], const float T2[3], float s2,
                 const RapidModel& model2, int mode);
int RapidCollide(RapidContext& context, const float R1[3][3], const float T1[3],
                 const RapidModel& model1, const float R2[3][3], const float T2[3],
                 const RapidModel& model2, int mode);
// Placements as row-vector matrices without scale.
int RapidCollide(RapidContext& context, const Matrix4& M1, const RapidModel& model1,
                 const Matrix4& M2, const RapidModel& model2, int mode);
// Placements that may also scale uniformly: each matrix is decomposed and its x scale
// taken as the uniform scale.
int RapidCollideScaled(RapidContext& context, const Matrix4& M1, const RapidModel& model1,
                       const Matrix4& M2, const RapidModel& model2, int mode);

// The separating-axis test of two oriented boxes with half-extents a and b, where
// (B, T) places the second box in the first's frame: the number (1-15) of the first
// separating axis, 0 when they overlap.
int RapidBoxesDisjoint(const float B[3][3], const float T[3], const float a[3], const float b[3]);

// Whether two triangles touch (touching counts), without division.
bool RapidTrianglesTouch(const float P1[3], const float P2[3], const float P3[3],
                         const float Q1[3], const float Q2[3], const float Q3[3]);

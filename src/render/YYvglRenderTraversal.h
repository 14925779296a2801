// The render traversal of VRML scenes. It installs the device-applying VRML
// elements before the default VRML elements and those of YglRenderTraversal,
// and keeps the transparent VRML 2.0 shapes met during the walk in a queue that
// EndTraversal draws far to near with blending on and z-writes off.
#pragma once

#include <unordered_map>
#include <vector>

#include "base/Box3.h"
#include "base/Matrix4.h"
#include "base/Point3.h"
#include "base/YArray.h"
#include "render/YRenderStateTraversal.h"
#include "vrml/YTraversal.h"
#include "vrml/YvNodeRef.h"

class YShell;

// One queued transparent shape. The record holds counted references to its
// appearance and geometry: routes run during the walk may remove the nodes from
// the scene before the queue is drawn. They are released when the queue drains
// or the traversal is destroyed.
struct TransparentShape {
    // centre = the box's centre transformed by the matrix; distance 0.
    TransparentShape(YvNode* appearance, YvNode* geometry, const Box3& box, const Matrix4& matrix);

    // A light of the shape's groups, with the model matrix it was switched on
    // under.
    struct Light {
        YvNodeRef node;
        Matrix4 matrix;
    };

    float distance = 0;  // squared distance from the viewer point to the centre
    Point3 centre;
    Matrix4 matrix;
    YvNodeRef appearance;
    YvNodeRef geometry;
    // The lights scoped to the groups around the shape when it was queued,
    // outermost first: by the time the queue draws, the walk has left those
    // groups and switched their lights off.
    std::vector<Light> lights;
};

class YYvglRenderTraversal : public YRenderStateTraversal {
    RT_DECLARE_TYPE()
public:
    YYvglRenderTraversal() = default;
    // Deletes the queued records (releasing their nodes).
    ~YYvglRenderTraversal() override;

    void InitElements() override;
    // Draws the queue far to near and empties it; -1.
    int EndTraversal() override;
    // Draws the shapes queued from index first on, far to near, and takes
    // them out of the queue: a part of the scene with a camera of its own
    // (a layer) draws its transparent shapes before it gives the camera back.
    void DrawQueuedFrom(int first);

    // Takes the record (null is ignored): distance := squared distance from the
    // viewer point to its centre, the scoped lights in effect are noted, then
    // it is appended to the queue.
    void QueueTransparentShape(TransparentShape* record);
    int QueuedCount() const { return transparentQueue.count; }
    TransparentShape* Queued(int i) const { return transparentQueue[i]; }

    // NURBS tessellation, set by the view per frame: the density scale (each
    // NurbsGroup multiplies it for its subtree), the scale of the innermost
    // NurbsGroup, the adaptation mode (1 screen size, 2 frame budget, 3 both),
    // and what the walk drew, which the view reads back for its frame budget.
    float nurbsTessellationScale = 1.0f;
    float nurbsGroupScale = 1.0f;
    int32_t nurbsTessellationMode = 0;
    int32_t nurbsShapesDrawn = 0;
    int32_t nurbsTrianglesDrawn = 0;

    // The most shapes the walks of one traversal (a frame's world in one or
    // two passes) may draw: past it every further node is left alone. Shared
    // nodes can multiply a small file into hundreds of thousands of shapes
    // under the bound of a walk's nodes, and a script can add as many; each
    // costs a device call, and the window would answer only every few
    // seconds. A large real world (thousands of shapes) stays far below.
    static constexpr int32_t kMaxShapesDrawn = int32_t(1) << 16;
    // The bound new traversals take; tests lower it to reach it with small graphs.
    static inline int32_t defaultMaxShapesDrawn = kMaxShapesDrawn;
    int32_t maxShapesDrawn = defaultMaxShapesDrawn;
    // Set when a walk stopped at the bound (it stays set).
    bool shapeBoundReached = false;
    // Gives the walks that follow (the overlay over the world) a bound of their own.
    void RenewShapeBound();

    // The most times the window that the uses of one shape may cover in one
    // frame, each counted by the part of the window its box covers where it is
    // drawn: past it the shape's further uses are left out. Shared nodes can
    // stack thousands of copies of one large face on the same pixels, each a
    // fill of the window, which the bound of shapes does not limit; a shape
    // used many times in a real world covers each part of the window a few
    // times at most.
    static constexpr float kMaxWindowsPerShape = 32;
    // The bound new traversals take; tests lower it.
    static inline float defaultMaxWindowsPerShape = kMaxWindowsPerShape;
    float maxWindowsPerShape = defaultMaxWindowsPerShape;
    // Set when a use of a shape was left out at that bound (it stays set).
    bool fillBoundReached = false;
    // Counts the window the shell's box covers where it is drawn now to the
    // shell's uses in this frame (or since the bound was renewed); false when
    // the uses before already covered the bound, and the shell is not drawn.
    bool TakeFill(YShell& shell);

    int Dispatch(YNode* node) override;

protected:
    // True when the shapes drawn since the bound was (re)newed reached it: the
    // walk then stops.
    bool ReachedShapeBound();
    int32_t shapesBefore_ = -1;  // the render state's count when the bound began
    std::unordered_map<const YShell*, float> windowsByShell_;  // windows covered by each shell's uses

    // Deletes every record and empties the queue.
    void ClearQueue();
    // Makes m times base the model matrix at the current level.
    void InstallModelMatrix(const Matrix4& m, const Matrix4& base);

    YArray<TransparentShape*> transparentQueue;
};

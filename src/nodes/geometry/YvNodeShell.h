// YvNodeShell: the base of every node that draws through a polygon mesh. A
// derived node turns its fields into a shell in BuildShell; the base keeps that
// shell, drops it whenever a field changes and builds it again when a traversal
// next needs it. As a concrete class of its own ("NodeShell") it holds a shell
// handed to it through setShell and never builds one.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeRef.h"

class Box3;
class Point3;
class YRaySelectTraversal;
class YShell;

class YvNodeShell : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvNodeShell();
    ~YvNodeShell() override;

    YvFieldData* getFieldData() override;
    // Drops the cached shell, marks the browser for redraw, then runs the event
    // cascade of the node.
    int OnFieldChanged(YvField* field) override;

    // Render: builds a missing shell, draws the part shapes when there are any,
    // else culls the shell's box and draws it with the current appearance (VRML
    // 2.0, deferring transparent shapes: -3; culled or invisible: -4) or with the
    // VRML 1.0 texture and material elements.
    int Do(YglRenderTraversal& t) override;
    // The two-pass traversal: draws in the pass the shape belongs to.
    int DoTransparency(YglRenderTraversal& t) override;
    // Boxes: the shell's, built when missing.
    int Do(YBBoxTraversal& t) override;
    // Pick: never builds; the shell under this node's path entry, with the facing
    // of the current VRML 1.0 shape hints.
    int DoRaySelect(YPathTraversal& t) override;
    // Generic: the shell, built when missing only while the traversal asks for it.
    int Do(YTraversal& t) override;
    // Write: a node of this very class holding a shell has no fields that say
    // what it draws, so it is written as the shell's own VRML geometry (VRML
    // 1.0: a Separator of its data; VRML 2.0: an IndexedFaceSet or
    // IndexedLineSet), which reads back. Derived nodes write their fields.
    int Do(YioTraversal& t) override;
    // The shell's box; without a shell a box traversal over the node.
    bool getBBox(Box3& box) override;
    // A geometry node is never itself a shell: null for every class.
    YvNode* convertTo(const RtType* type, int flag) override;

    // Shell questions; all false without a shell.
    virtual bool isOutsideBBox(const Point3& point);
    virtual bool isPlanar();
    virtual bool isClosed();
    virtual bool isConvex();
    // Builds the shell from the fields; the base builds nothing and returns 0.
    virtual int BuildShell(YTraversal& t);

    // Holds shell (one reference) in place of the current one and brings its
    // derived data and strips up to date; null drops it. Returns the shell's
    // update result, or without a shell the count the old one kept after its
    // release (0 when it went or there was none).
    int setShell(YShell* shell);
    YShell* getShell() const { return shell_.get(); }

    // Shape nodes standing in for the shell when a builder split it by face colour.
    YvMFNode partShapes;

    // Applies the current VRML 1.0 texture (Texture2 element) and material
    // (Material element) to the render state.
    static void ApplyVrml1Appearance(YglRenderTraversal& t);
    // Whether the current shape counts as transparent for the two-pass traversal.
    static bool IsTransparentForPass(YglRenderTraversal& t, int passMode);

protected:
    // How the VRML 2.0 geometry render differs between the node classes.
    struct Vrml2Render {
        bool solid = true;
        bool ccw = true;
        int invisibleResult = -4;
        bool setFacing = true;  // lines and points leave the facing alone
        bool defer = true;      // point sets are never queued
    };
    // The render path of the VRML 2.0 geometry: cull, apply the appearance,
    // defer a transparent shape, set the facing from `solid` and draw. A shape
    // made invisible by its material answers invisibleResult.
    int RenderVrml2(YglRenderTraversal& t, bool solid, int invisibleResult);
    int RenderVrml2(YglRenderTraversal& t, const Vrml2Render& how);
    // The render of extrusions and grids: the base render outside a Shape, else
    // the VRML 2.0 path with the facing given and 0 for an invisible shape.
    int RenderInShape(YglRenderTraversal& t, bool solid, bool ccw);
    // The facing of the render state: culling wanted for a solid shape, front
    // faces clockwise unless ccw, and the cull mode that follows (none for an
    // open shape).
    static void SetFacing(YglRenderTraversal& t, bool solid, bool ccw);
    // Draws the part shapes in order; the last result.
    int DrawPartShapes(YglRenderTraversal& t);
    // Draws the shell (traverses it); 0 without one. Under a shell modifier it
    // draws what the modifier makes of the scratch copy instead.
    int DrawShell(YglRenderTraversal& t);
    // The scratch copy of the shell that modifiers change, made on first use and
    // kept until the shell is dropped or replaced; null when it cannot be made.
    YShell* ModifiableShell();
    // Queues the shape as a transparent record; false when the record could not
    // be made (the caller then draws it at once).
    bool DeferShape(YglRenderTraversal& t);
    // The pick path of the VRML 2.0 primitives: builds the shell, sets the facing
    // bytes and traverses the shell under this node's path entry.
    int PickPrimitive(YRaySelectTraversal& t, bool solid);
    // The same with the clockwise byte from ccw.
    int PickShell(YRaySelectTraversal& t, bool solid, bool ccw);

    static YvClassFields fields;

private:
    YvRef<YShell> shell_;
    YvRef<YShell> modified_;
};

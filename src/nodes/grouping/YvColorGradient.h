// ColorGradient: a property node that, as the traversal's current shell
// modifier, colours the vertices of a shell with a repeating gradient through
// its colour list.
#pragma once

#include "base/Point3.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "vrml/YvElement.h"

class YShell;
class YTraversal;

// The operation of a node that changes shells as they are drawn. The drawer
// hands it a scratch copy of the shape's shell, never the shape's own; the base
// returns the shell unchanged.
class YvShellModifier {
public:
    virtual ~YvShellModifier() = default;
    virtual YShell* Modify(YTraversal& t, YShell* shell) { (void)t; return shell; }
};

// The current shell modifier (a ColorGradient): geometry drawn while it is set
// passes its shell through the modifier first. time is the time offset taken
// when the element was installed.
class YvModifierElement : public YvElementClass<YvModifierElement> {
    RT_DECLARE_TYPE()
public:
    void ResetPooled() {
        YvElement::ResetPooled();
        modifier = nullptr;
        time = 0;
    }
    YvShellModifier* modifier = nullptr;
    float time = 0;
};

class YvColorGradient : public YvNode, public YvShellModifier {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Axis : int32_t { kX = 0, kY, kZ, kRadial2, kRadial, kSinXY };
    YvColorGradient();
    YvFieldData* getFieldData() override;
    // Makes this node the current shell modifier of the walk, undone by the
    // enclosing group's Pop; 1.
    int Do(YglRenderTraversal& t) override;
    // Nothing outside rendering; 0.
    int Do(YTraversal& t) override;
    // Colours every vertex of the shell by the gradient at its coordinate
    // along axis, offset by the time when cycle is TRUE and scaled by
    // scaleFactor. The shell itself is returned.
    YShell* Modify(YTraversal& t, YShell* shell) override;

    // The time offset: with cycle TRUE the time of a running time element, else 0.
    float timeOffset(YTraversal& t) const;
    // The colour at v: the list runs once per unit of v and repeats; a value
    // that is not finite takes the first colour, an empty list gives black.
    Point3 colorAt(float v) const;

    YvMFColor colors;  // [0 0 0]
    YvMFFloat keys;    // [0]; stored and written only
    YvSFEnum axis{kY};
    YvMFNode transform;  // one NULL entry; stored and written only
    YvSFBool cycle{false};
    YvSFFloat scaleFactor{1.0f};

    static YvClassFields fields;
};

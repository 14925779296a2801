// Nodes that carry input and query results into the world as plain fields:
// YvEvent, a DOM-like input event that the browser refills for every mouse, key
// and wheel event; YvRayHitInfo and YvCollisionInfo, the results of a ray pick
// and of a collision query. Field changes need no reaction of these nodes.
#pragma once

#include "base/Matrix4.h"
#include "base/Point3.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"

class YvEvent : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    // Windows key-state bits of the mouse buttons.
    static constexpr uint32_t kLeftButton = 0x01;
    static constexpr uint32_t kRightButton = 0x02;
    static constexpr uint32_t kMiddleButton = 0x10;

    YvEvent();
    YvFieldData* getFieldData() override;
    // Nothing to visit; 0.
    int Do(YTraversal& t) override;
    // No reaction (no changed mark, no parent notification); 0.
    int OnFieldChanged(YvField* field) override;

    // button (1 left, +2 right, +4 middle) then client = (x, y), each sent.
    void setMouse(float x, float y, uint32_t keyFlags);

    YvSFString type;
    YvSFBool cancelBubble{false};
    YvSFBool altKey{false};
    YvSFBool ctrlKey{false};
    YvSFBool shiftKey{false};
    YvSFInt32 button;
    YvSFInt32 keyCode;
    YvSFVec2f client;
    YvSFVec2f screen;
    YvSFVec2f position;
    YvSFNode target;
    YvSFBool returnValue{false};

    static YvClassFields fields;
};

class YNodeBrowser;
class YRayHit;

// The fields and reactions shared by the ray-pick and collision results. Each
// result class is registered directly under YvNode and has its own table.
template <class Self>
class YvHitInfoNode : public YvNode {
public:
    using YNode::Do;

    YvHitInfoNode() { hitPath.setNum(0); }
    // Nothing to visit; 0.
    int Do(YTraversal&) override { return 0; }
    // No reaction; 0.
    int OnFieldChanged(YvField*) override { return 0; }

    YvMFNode hitPath;
    YvSFVec3f hitNormal;
    YvSFVec3f hitPoint;
    YvSFVec2f hitTexCoord;
    YvSFVec3f hitNormalLocal;
    YvSFVec3f hitPointLocal;
    YvSFMatrix hitMatrix;
    YvMFInt32 hitInfo{0};

protected:
    // Fills the fields from a pick or collision result: the vectors and the
    // matrix with events, hitInfo and hitPath without.
    void fill(const YRayHit& hit);
};

class YvRayHitInfo : public YvHitInfoNode<YvRayHitInfo> {
    RT_DECLARE_TYPE()
public:
    YvRayHitInfo();
    YvFieldData* getFieldData() override;
    // Picks along the segment from `from` to `to` through start (the browser's
    // world when null); fills the fields from the nearest hit and answers
    // whether there was one (the fields stay as they were otherwise).
    bool computeRayHit(YNodeBrowser* browser, const Point3& from, const Point3& to, YvNode* start);

    static YvClassFields fields;
};

class YvCollisionInfo : public YvHitInfoNode<YvCollisionInfo> {
    RT_DECLARE_TYPE()
public:
    YvCollisionInfo();
    YvFieldData* getFieldData() override;
    // Collides the shell of a shell-building geometry node, placed by placement
    // (the identity when null), with start (the browser's world when null);
    // fills the fields from the nearest contact and answers whether there was
    // one. The node's own shell is never changed.
    bool computeCollision(YNodeBrowser* browser, YvNode* geometry, const Matrix4* placement, YvNode* start);

    static YvClassFields fields;
};

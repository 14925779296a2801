// YObject: the small base of the polygon-mesh family, a VRML node with a cached
// bounding box and no fields of its own.
#pragma once

#include "base/Box3.h"
#include "vrml/YvNode.h"

class YObject : public YvNode {
    RT_DECLARE_TYPE()
public:
    YObject();
    ~YObject() override;

    YvFieldData* getFieldData() override { return nullptr; }

    virtual void Touch() {}
    virtual void ClearTouched() {}
    virtual bool IsTouched() const { return false; }
    // The cached box, as it stands.
    virtual const Box3& GetBoundingBox() { return bbox; }
    virtual void InitState() {}

    Box3 bbox;
};

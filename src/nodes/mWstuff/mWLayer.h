// The product's own name for the 3D layer node: exactly a Layer3D, with a type
// record and a field table of its own (the same entries in the same order).
#pragma once

#include "nodes/grouping/YvLayer.h"

class mWLayer : public YvLayer3D {
    RT_DECLARE_TYPE()
public:
    mWLayer();
    YvFieldData* getFieldData() override;

    static YvClassFields fields;
};

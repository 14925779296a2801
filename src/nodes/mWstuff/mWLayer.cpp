#include "nodes/mWstuff/mWLayer.h"

RT_DEFINE_TYPE(mWLayer, YvLayer3D);

// Built from the Layer3D declarations: its own table with the same entries.
YvClassFields mWLayer::fields(&YvLayer3D::fields);

mWLayer::mWLayer() {
    fields.attach(this);
    setFlag(kStandardNode, false);  // an extension node type
}

YvFieldData* mWLayer::getFieldData() { return fields.data(); }

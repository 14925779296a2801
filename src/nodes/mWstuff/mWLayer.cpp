#include "nodes/mWstuff/mWLayer.h"

RT_DEFINE_TYPE(mWLayer, YvLayer3D);

// Built from the Layer3D declarations: its own table with the same entries.
YvClassFields mWLayer::fields(&YvLayer3D::fields);

// Starts as a Layer3D does, flags included: written as a node of the standard
// set, without a declaration of its own.
mWLayer::mWLayer() { fields.attach(this); }

YvFieldData* mWLayer::getFieldData() { return fields.data(); }

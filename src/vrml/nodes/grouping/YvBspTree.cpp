/*
 * Registers the BspTree node, whose four fields hold a split plane and three subtrees. It also
 * registers BspGroup, a group whose table adds only the bspTree eventOut after the shared group
 * entries. Both constructors only attach their fields, leaving the standard-node flag as it is.
 */
#include "vrml/nodes/grouping/YvBspTree.h"

RT_DEFINE_TYPE(YvBspTree, YvNode);
RT_DEFINE_TYPE(YvBspGroup, Yv2Group);

namespace {
using namespace yv2GroupDecl;
const YvFieldDecl kBspTreeFields[] = {
    {"plane", kYvExposedField, yvFieldOf<&YvBspTree::plane>},
    {"front", kYvExposedField, yvFieldOf<&YvBspTree::front>},
    {"overlap", kYvExposedField, yvFieldOf<&YvBspTree::overlap>},
    {"back", kYvExposedField, yvFieldOf<&YvBspTree::back>},
};
const YvFieldDecl kBspGroupFields[] = {
    kBboxSize,
    kBboxCenter,
    kChildren,
    kAddChildren,
    kRemoveChildren,
    {"bspTree", kYvEventOut, yvFieldOf<&YvBspGroup::bspTree>},
};
}  // namespace

YvClassFields YvBspTree::fields(kBspTreeFields);
YvClassFields YvBspGroup::fields(kBspGroupFields);

YvBspTree::YvBspTree() { fields.attach(this); }
YvFieldData* YvBspTree::getFieldData() { return fields.data(); }

YvBspGroup::YvBspGroup() { fields.attach(this); }
YvFieldData* YvBspGroup::getFieldData() { return fields.data(); }

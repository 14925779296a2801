/*
 * Pushes the default VRML elements first, then the bounding-box traversal's own.
 */
#include "vrml/YYvBBoxTraversal.h"

RT_DEFINE_TYPE(YYvBBoxTraversal, YBBoxTraversal);

void YYvBBoxTraversal::InitElements() {
    PushDefaultVrmlElements();
    YBBoxTraversal::InitElements();
}

/*
 * Walks the geometry's shell, and when the geometry has attributes, applies them at a raised
 * traversal level around the walk.
 */
#include "geometry/YShellGeometry.h"

#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YShellGeometry, YGeometry);

int YShellGeometry::Traverse(YTraversal& t) {
    if (!shell) return 0;
    if (!FirstAttribute()) return shell->Traverse(&t);
    ++t.level;
    ApplyAttributes(t, 0);
    const int result = shell->Traverse(&t);
    t.RestoreLevel();
    --t.level;
    return result;
}

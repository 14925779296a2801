// A polygon mesh as a geometry of the group database: the group holds the
// geometry, the geometry holds its shell by reference and walks it.
#pragma once

#include "geometry/YShell.h"
#include "vrml/YBaseNode.h"
#include "vrml/YvNodeRef.h"

class YShellGeometry : public YGeometry {
    RT_DECLARE_TYPE()
public:
    explicit YShellGeometry(YShell* s = nullptr) : shell(s) {}
    // The shell walked with the geometry's own attributes applied around it.
    int Traverse(YTraversal& t) override;

    YvRef<YShell> shell;
};

// The traversal that merges the geometry of a scene into one shell: every
// polygon mesh met is appended in the coordinates of the traversal's root, with
// one colour per face (the shell's own face colour, else the diffuse colour of
// the nearest material, else grey).
//
// Calling order: construct; optionally set shareVertices; InitElements, the
// browser pointer and PushDefaultVrmlElements; the root's Traverse; take
// `shell` (null when nothing was added) and set the member to null.
#pragma once

#include <cstdint>

#include "vrml/YTraversal.h"

class YShell;
class YNodeBrowser;
class YvNode;

class YBuildShellTraversal : public YRenderTraversal {
    RT_DECLARE_TYPE()
public:
    YBuildShellTraversal() = default;
    // Deletes a result that nobody took.
    ~YBuildShellTraversal() override;

    int Dispatch(YNode* node) override;
    // Shells, materials, groups and shapes as described in YBuildShellTraversal.cpp.
    int DefaultSlot(YNode& node) override;
    int EndTraversal() override { return -1; }

    // Appends a plain shell under the current model matrix; a null colour
    // stands for the current face colour. 0 for a null shell, else 1.
    int AddShell(YShell* other, const Point3* color);

    // The result, created empty on the first add; owned until a caller takes it.
    YShell* shell = nullptr;
    // Nonzero merges added vertices with existing ones within the shell merge
    // tolerance.
    int32_t shareVertices = 0;
};

// Runs a build-shell traversal over root on the browser (which may be null)
// in the order above: the combined shell (reference count 0), or null when
// nothing was added.
YShell* CombineShell(YvNode& root, YNodeBrowser* browser, bool shareVertices);

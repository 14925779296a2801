// The walk that takes a world's inventory: every node it meets goes through
// YvSceneInfo::add, and the walk enters the nodes add accepts through their
// path slots, so lights know the path above them and viewpoints the model
// matrix where they sit. Every branch is visited (all Switch choices and LOD
// levels), PROTO instances once however often they are used.
#pragma once

#include "core/YvSceneInfo.h"
#include "vrml/YTraversal.h"

class YYvSceneInfoTraversal : public YPathTraversal {
    RT_DECLARE_TYPE()
public:
    // full: the Info slots are filled too (the browser's full rebuild).
    explicit YYvSceneInfoTraversal(bool full = true);

    int Dispatch(YNode* node) override;
    void InitElements() override;

    YvSceneInfo info;
};

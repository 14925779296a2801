// The traversal that makes inlines load their files.
#pragma once

#include "vrml/YTraversal.h"

class YLoadInlinesTraversal : public YGeometryTraversal {
    RT_DECLARE_TYPE()
public:
    int Dispatch(YNode* node) override;
    void InitElements() override;

    // An inline or anchor without a base URL takes the traversal's.
    uint8_t takeBaseUrl = 0;
    // When set, the first inline still pending stops the walk.
    void* stopAtPending = nullptr;
};

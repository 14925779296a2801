// The VRML writer: a traversal whose dispatch calls each node's write slot. The
// output goes through an AStream in write mode set up for VRML text.
#pragma once

#include <memory>

#include "base/AStream.h"
#include "vrml/YTraversal.h"

class YioTraversal : public YTraversal {
    RT_DECLARE_TYPE()
public:
    // A null path writes to standard output.
    YioTraversal(const char* path = nullptr, const char* mode = "w");
    ~YioTraversal() override;

    int Dispatch(YNode* node) override;
    // "#VRML V2.0 utf8" or "#VRML V1.0 ascii"; 0 when not writing.
    int WriteHeader();

    int32_t word0io = 10;
    float float0io = 1.0f;
    uint8_t vrml2 = 0;
    uint8_t minimize = 0;
    std::unique_ptr<AStream> stream;
};

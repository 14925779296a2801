// Text nodes: the VRML 2.0 Text and FontStyle, and the VRML 1.0 FontStyle that
// AsciiText reads from the traversal state.
#pragma once

#include <cstdint>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/geometry/YvNodeShell.h"

class Yv2Text : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2Text();
    YvFieldData* getFieldData() override;

    YvMFString string;
    YvSFNode fontStyle;
    YvMFFloat length{0};
    YvSFFloat maxExtent{0};

    // Cleared at construction and by every outline build: text is two-sided.
    bool solid = false;

    static YvClassFields fields;
};

class Yv2FontStyle : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2FontStyle();
    YvFieldData* getFieldData() override;

    YvMFString family;
    YvSFBool horizontal{true};  // stored, not used by the layout
    YvMFString justify;
    YvSFString language{""};
    YvSFBool leftToRight{true};
    YvSFFloat size{1};
    YvSFFloat spacing{1};
    YvSFString style{"PLAIN"};
    YvSFBool topToBottom{true};

    static YvClassFields fields;
};

class YvFontStyle : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Style : int32_t { kNone = 0, kBold = 1, kItalic = 2, kUnderline = 4, kStrikeout = 8 };

    YvFontStyle();
    YvFieldData* getFieldData() override;

    YvSFFloat size{1};
    YvSFString family{""};
    YvSFBitMask style;

    static YvClassFields fields;
};

// Text nodes: the VRML 2.0 Text and FontStyle, and the VRML 1.0 FontStyle that
// AsciiText reads from the traversal state.
#pragma once

#include <cstdint>
#include <string>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "nodes/geometry/YvNodeShell.h"

// The parameters of a texture font: the character codes it holds, its atlas of
// columns x rows cells (row 0 at the top of the image), the advance per
// character as a factor of the size, extra letter spacing and slant.
struct YvTextureFont {
    int32_t first = 0;
    int32_t last = 255;
    int32_t columns = 16;
    int32_t rows = 16;
    float advance = 0.8f;
    float extraSpacing = 0;
    float slant = 0;
};

// What a FontStyle asks of a Text build; the defaults stand for no style node.
struct YvTextStyle {
    bool bold = false, italic = false, underline = false, strikeOut = false;
    bool invert = false, extrude = false, outline = false;
    // A family beginning with "TEXTURE" draws quads cut out of a character atlas.
    bool textureFont = false;
    YvTextureFont texture;
    std::string face = "Arial";
    // 0 ANSI, 1 default, 2 symbol, 255 OEM.
    int32_t charSet = 0;
    float size = 1;
    float spacing = 1;
    int justify = -1;         // -1 begin, 0 middle, 1 end
    float horizontal = 1;     // -1 right to left
    float vertical = -1;      // lines go down; +1 up
};

class Yv2Text : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2Text();
    YvFieldData* getFieldData() override;

    // The style a FontStyle node gives; anything else (or null) gives defaults.
    static YvTextStyle ReadStyle(YvNode* style);
    // The texture-font numbers after the word "TEXTURE" (first code, last code,
    // columns, rows, advance, extra spacing, slant; read in the C locale up to the
    // first that does not parse). Columns or rows of 0 or less keep their defaults.
    static YvTextureFont ReadTextureFont(const char* numbers);

    // A planar shell of glyph outlines (or atlas quads); 0 without strings or
    // when the traversal was not started by a view.
    int BuildShell(YTraversal& t) override;
    // Drawn and picked from both sides; text never collides.
    int Do(YglRenderTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override;
    bool isClosed() override { return solid; }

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
    // Becomes the current font style of the following VRML 1.0 shapes.
    int Do(YTraversal& t) override;

    YvSFFloat size{1};
    YvSFString family{""};
    YvSFBitMask style;

    static YvClassFields fields;
};

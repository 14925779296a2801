/*
 * Sets up the run-time types and field tables of the VRML 2.0 Text and FontStyle and the VRML 1.0
 * FontStyle. Text derives from YvNodeShell and passes that table as its base, while both FontStyle
 * classes derive from YvNode and pass none. Each constructor first sets the list defaults that the
 * member initializers do not give, then attaches the node to its class's static table. The two
 * FontStyle constructors also set kStandardNode.
 */
#include "vrml/nodes/geometry/Yv2Text.h"

#include "vrml/nodes/geometry/YvFieldDefaults.h"

RT_DEFINE_TYPE(Yv2Text, YvNodeShell);
RT_DEFINE_TYPE(Yv2FontStyle, YvNode);
RT_DEFINE_TYPE(YvFontStyle, YvNode);

namespace {
const YvFieldDecl kTextFields[] = {
    {"string", kYvExposedField, yvFieldOf<&Yv2Text::string>},
    {"fontStyle", kYvExposedField, yvFieldOf<&Yv2Text::fontStyle>},
    {"length", kYvExposedField, yvFieldOf<&Yv2Text::length>},
    {"maxExtent", kYvExposedField, yvFieldOf<&Yv2Text::maxExtent>},
};
using S2 = Yv2FontStyle;
const YvFieldDecl kFontStyle2Fields[] = {
    {"family", kYvExposedField, yvFieldOf<&S2::family>},
    {"horizontal", kYvExposedField, yvFieldOf<&S2::horizontal>},
    {"justify", kYvExposedField, yvFieldOf<&S2::justify>},
    {"language", kYvExposedField, yvFieldOf<&S2::language>},
    {"leftToRight", kYvExposedField, yvFieldOf<&S2::leftToRight>},
    {"size", kYvExposedField, yvFieldOf<&S2::size>},
    {"spacing", kYvExposedField, yvFieldOf<&S2::spacing>},
    {"style", kYvExposedField, yvFieldOf<&S2::style>},
    {"topToBottom", kYvExposedField, yvFieldOf<&S2::topToBottom>},
};
// The fourth entry ties the style bit mask to the "Style" words in kFontStyle1Enums.
const YvFieldDecl kFontStyle1Fields[] = {
    {"size", kYvExposedField, yvFieldOf<&YvFontStyle::size>},
    {"family", kYvExposedField, yvFieldOf<&YvFontStyle::family>},
    {"style", kYvExposedField, yvFieldOf<&YvFontStyle::style>, "Style"},
};
// The style values are separate bits, so several can be set at once: BOLD with ITALIC gives 1 | 2
// = 3, and NONE is 0, with no bit set.
const YvEnumDecl kFontStyle1Enums[] = {
    {"Style", "NONE", YvFontStyle::kNone},
    {"Style", "BOLD", YvFontStyle::kBold},
    {"Style", "ITALIC", YvFontStyle::kItalic},
    {"Style", "UNDERLINE", YvFontStyle::kUnderline},
    {"Style", "STRIKEOUT", YvFontStyle::kStrikeout},
};
}  // namespace

YvClassFields Yv2Text::fields(kTextFields, &YvNodeShell::fields);
YvClassFields Yv2FontStyle::fields(kFontStyle2Fields);
// Of the three tables, only this one passes an enum list, since it alone has a bit-mask field.
YvClassFields YvFontStyle::fields(kFontStyle1Fields, kFontStyle1Enums);

Yv2Text::Yv2Text() {
    // Leaves the string list with no values.
    string.allocValues(0);
    fields.attach(this);
}
YvFieldData* Yv2Text::getFieldData() { return fields.data(); }

Yv2FontStyle::Yv2FontStyle() {
    // family and justify start as one-entry lists, SERIF and BEGIN, and are set before attach like
    // every other default.
    yvInitStrings(family, {"SERIF"});
    yvInitStrings(justify, {"BEGIN"});
    fields.attach(this);
    // Yv2Text does not set this flag; both FontStyle classes do.
    setFlag(kStandardNode, true);
}
YvFieldData* Yv2FontStyle::getFieldData() { return fields.data(); }

YvFontStyle::YvFontStyle() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvFontStyle::getFieldData() { return fields.data(); }

/*
 * Describes the web-texture node to the field system and gives its event handlers their bodies.
 * The class-wide table binds the exposed fields and the eventOut to members by pointer, and pairs
 * each eventIn with its handler and value type. Each new node attaches itself to that one shared
 * table, and getFieldData hands out the table's data. The navigation, reload, stop, scroll and
 * window handlers do nothing and return 0; doActivate only records the requested level.
 */
#include "mWstuff/nodes/mWWebTexture.h"

RT_DEFINE_TYPE(mWWebTexture, YvTexture);

namespace {
// Builds an eventIn entry that takes a YvSFBool and calls handler; it has no member to store into,
// so both member slots are null.
constexpr YvFieldDecl boolEventIn(const char* name, YvEventHandler handler) {
    return {name, kYvMethodEventIn, nullptr, nullptr, handler, &YvSFBool::classType, kYvSFBool};
}

// The strings here are the node's field and event names. doActivate takes a YvSFInt32 and doScroll
// a YvSFVec2f; every other event takes a YvSFBool.
const YvFieldDecl kWebTextureFields[] = {
    {"URL", kYvExposedField, yvFieldOf<&mWWebTexture::URL>},
    {"image", kYvExposedField, yvFieldOf<&mWWebTexture::image>},
    {"resolution", kYvExposedField, yvFieldOf<&mWWebTexture::resolution>},
    {"repeatS", kYvExposedField, yvFieldOf<&mWWebTexture::repeatS>},
    {"repeatT", kYvExposedField, yvFieldOf<&mWWebTexture::repeatT>},
    {"hitX", kYvExposedField, yvFieldOf<&mWWebTexture::hitX>},
    {"hitY", kYvExposedField, yvFieldOf<&mWWebTexture::hitY>},
    {"containedLinks", kYvExposedField, yvFieldOf<&mWWebTexture::containedLinks>},
    {"UIMode", kYvExposedField, yvFieldOf<&mWWebTexture::UIMode>},
    {"cachefile", kYvExposedField, yvFieldOf<&mWWebTexture::cachefile>},
    {"markedLinks", kYvExposedField, yvFieldOf<&mWWebTexture::markedLinks>},
    boolEventIn("goHome", static_cast<YvEventHandler>(&mWWebTexture::goHome)),
    boolEventIn("goForward", static_cast<YvEventHandler>(&mWWebTexture::goForward)),
    boolEventIn("goBack", static_cast<YvEventHandler>(&mWWebTexture::goBack)),
    boolEventIn("doReload", static_cast<YvEventHandler>(&mWWebTexture::doReload)),
    boolEventIn("doStop", static_cast<YvEventHandler>(&mWWebTexture::doStop)),
    {"doActivate", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&mWWebTexture::doActivate),
     &YvSFInt32::classType, kYvSFInt32},
    {"doScroll", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&mWWebTexture::doScroll),
     &YvSFVec2f::classType, kYvSFVec2f},
    boolEventIn("doOpenInOldSchoolWindow", static_cast<YvEventHandler>(&mWWebTexture::doOpenInOldSchoolWindow)),
    {"mouseclick", kYvExposedField, yvFieldOf<&mWWebTexture::mouseclick>},
    {"mouseover", kYvExposedField, yvFieldOf<&mWWebTexture::mouseover>},
    {"pageComplete", kYvEventOut, yvFieldOf<&mWWebTexture::pageComplete>},
};
}  // namespace

// One table per class: every node of this type shares it, and the constructor attaches each
// instance to it.
YvClassFields mWWebTexture::fields(kWebTextureFields);

mWWebTexture::mWWebTexture() {
    fields.attach(this);
    setFlag(kStandardNode, false);  // an extension node type
}

YvFieldData* mWWebTexture::getFieldData() { return fields.data(); }

int mWWebTexture::goHome(YvField*) { return 0; }
int mWWebTexture::goForward(YvField*) { return 0; }
int mWWebTexture::goBack(YvField*) { return 0; }
int mWWebTexture::doReload(YvField*) { return 0; }
int mWWebTexture::doStop(YvField*) { return 0; }
int mWWebTexture::doScroll(YvField*) { return 0; }
int mWWebTexture::doOpenInOldSchoolWindow(YvField*) { return 0; }

// Returns 1 after storing the value. A null field, or one that is not a YvSFLong, returns 0 and
// leaves wantedLevel as it was.
int mWWebTexture::doActivate(YvField* value) {
    if (!value || !value->IsA(&YvSFLong::classType)) return 0;
    wantedLevel = static_cast<const YvSFLong*>(value)->getValue();
    return 1;
}

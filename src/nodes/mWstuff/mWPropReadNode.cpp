/*
 * Answers set_PropRequest by reading one value of the program's settings and sending it as a
 * single-string propVal. The section name is checked first; sections in the released list
 * World/readable (by default "Irc Html") are read at once, others only after the user agrees in a
 * message box. A refusal is kept in a set for the rest of the run, and "Allow always?" appends the
 * section to the released list and saves the settings.
 */
#include "nodes/mWstuff/mWPropReadNode.h"

#include <set>
#include <sstream>
#include <string>

#include "vrml/YvFieldForward.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

RT_DEFINE_TYPE(mWPropReadNode, YvNode);

namespace {
const YvFieldDecl kPropReadNodeFields[] = {
    {"set_PropRequest", kYvMethodEventIn, nullptr, nullptr,
     static_cast<YvEventHandler>(&mWPropReadNode::propRequest), &YvMFString::classType, kYvMFString},
    {"propVal", kYvEventOut, yvFieldOf<&mWPropReadNode::propVal>},
};

// Where the released sections are kept: names separated by single spaces.
constexpr const char* kReleasedSection = "World";
// The released list is kept under World/readable, its value defaulting to kReleasedDefault.
constexpr const char* kReleasedKey = "readable";
constexpr const char* kReleasedDefault = "Irc Html";

// A name that can stand in the released list and in the settings file as a
// section header: not empty, without blanks, control characters or brackets.
bool IsSectionName(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (c == ' ' || c < 0x20 || c == 0x7f || c == '[' || c == ']') return false;
    return true;
}

bool IsReleased(const std::string& released, const std::string& section) {
    std::istringstream names(released);
    std::string name;
    // Names are split on whitespace and matched exactly, case included: "Irc Html" releases Irc
    // and Html but not irc.
    while (names >> name)
        if (name == section) return true;
    return false;
}

// Sections whose reading the user refused in this run: not asked again.
std::set<std::string>& RefusedSections() {
    // Allocated once and never freed, so the set outlives the end of the run's static objects.
    static auto* sections = new std::set<std::string>;
    return *sections;
}

bool AnsweredYes(platform::BoxKind kind, const std::string& text) {
    return platform::ShowMessageBox(kind, text.c_str(), platform::BoxButtons::YesNo) == platform::BoxAnswer::Yes;
}

}  // namespace

YvClassFields mWPropReadNode::fields(kPropReadNodeFields);

mWPropReadNode::mWPropReadNode() { fields.attach(this); }

YvFieldData* mWPropReadNode::getFieldData() { return fields.data(); }

int mWPropReadNode::propRequest(YvField* value) {
    if (!value || !value->IsA(&YvMFString::classType)) return 0;
    const auto* request = static_cast<const YvMFString*>(value);
    // An empty request or a missing browser still counts as handled (1) but reads nothing.
    if (!getBrowser() || request->getNum() == 0) return 1;
    const std::string section = request->getString(0);
    // ["Irc"] reads Irc/Irc; ["Irc", "server"] reads Irc/server.
    const std::string key = request->getNum() > 1 ? request->getString(1) : section;
    // A section refused earlier returns quietly, without a box.
    if (!IsSectionName(section) || RefusedSections().count(section)) return 1;

    Settings& settings = AppSettings();
    const std::string released = settings.GetString(kReleasedSection, kReleasedKey, kReleasedDefault);
    if (!IsReleased(released, section)) {
        if (!AnsweredYes(platform::BoxKind::Warning,
                         "Script access to following Section: " + section + "\nAllow Access?")) {
            RefusedSections().insert(section);
            return 1;
        }
        if (AnsweredYes(platform::BoxKind::Question, "Allow always?")) {
            // Appended after a space, so the whitespace split in IsReleased finds it on the next
            // request.
            settings.SetString(kReleasedSection, kReleasedKey, released + " " + section);
            settings.Save();
        }
    }
    // A missing key sends nothing, rather than an empty string.
    if (!settings.Has(section, key)) return 1;
    const std::string text = settings.GetString(section, key, "");
    const char* texts[] = {text.c_str()};
    const bool notify = propVal.enableNotify(false);
    propVal.setValues(1, texts);  // stored without the change reaction
    propVal.enableNotify(notify);
    yvForwardChanged(propVal);
    return 1;
}

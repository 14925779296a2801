/*
 * Shows the optimiser's settings in a dialog and reads them back. The constructor builds check
 * boxes from kChecks and number fields from the given values, and keeps a copy of those values in
 * values_. FromControls starts from that copy and overwrites each member from its control, and
 * Store passes the result to AcceptOptimizerSettings. Numbers are written and read in the "C"
 * locale, so the decimal point does not depend on the user's locale. ShowOptimizerSettings runs
 * the dialog modally on the program's current settings.
 */
#include "app/DOptimizerSettings.h"

#include <clocale>
#include <cstdlib>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/DAboutDialog.h"

namespace {

// One check box: its control id, its caption and the bool member of OptimizerSettings it shows.
// The member is held as a pointer to member, so the same row serves both filling and reading back.
struct CheckEntry {
    int id;
    const char* caption;
    bool OptimizerSettings::*value;
};

// The constructor and FromControls both walk this table, so an option needs only a row here and an
// id in the enum. The row order is the order in which the boxes fill the two-column grid.
const CheckEntry kChecks[] = {
    {DOptimizerSettings::kBuildBsp, "Build BSP Tree", &OptimizerSettings::buildBspTree},
    {DOptimizerSettings::kExpandFaces, "Expand objects into Faces", &OptimizerSettings::expandFaces},
    {DOptimizerSettings::kKeepInlines, "Keep Inlines", &OptimizerSettings::keepInlines},
    {DOptimizerSettings::kSplitFaces, "split faces", &OptimizerSettings::splitFaces},
    {DOptimizerSettings::kIgnoreRoutes, "Ignore Routes", &OptimizerSettings::ignoreRoutes},
    {DOptimizerSettings::kKeepLods, "Keep LOD's", &OptimizerSettings::keepLods},
    {DOptimizerSettings::kCompressIfs, "compress IFS", &OptimizerSettings::compressIfs},
    {DOptimizerSettings::kRemoveNames, "remove node names", &OptimizerSettings::removeNodeNames},
    {DOptimizerSettings::kExpandFaceColors, "expand face colors", &OptimizerSettings::expandFaceColors},
    {DOptimizerSettings::kCreateInlines, "create inlines", &OptimizerSettings::createInlines},
    {DOptimizerSettings::kKeepPrimitives, "Keep VRML Primitives", &OptimizerSettings::keepPrimitives},
    {DOptimizerSettings::kRoundCoordinates, "round coordinates", &OptimizerSettings::roundCoordinates},
    {DOptimizerSettings::kCompatMode, "Optimize for korvane 3D", &OptimizerSettings::compatMode},
    {DOptimizerSettings::kApplyTransforms, "Apply Transforms", &OptimizerSettings::applyTransforms},
    {DOptimizerSettings::kShareNodes, "Share Coord TexCoord", &OptimizerSettings::shareNodes},
};

// The suggested heuristics; the drop-down is editable, so its text may be any string.
const char* const kHeuristics[] = {"use first planar object", "use largest planar object",
                                   "split along largest dimension", "separation planes"};

// A number in the "C" locale; false when the whole text is not one.
bool ParseNumber(const wxString& text, double& out) {
    const std::string s = text.ToStdString();
    // Needed because strtod on an empty string consumes nothing and leaves end at the terminator,
    // which would report 0 as a success.
    if (s.empty()) return false;
    // A private C locale per call keeps the decimal point a dot, so "2.5" reads as 2.5 even where
    // the user's locale writes a comma.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    char* end = nullptr;
    const double v = strtod_l(s.c_str(), &end, c);
    freelocale(c);
    // The whole text must be consumed: "12" passes, while "12abc" and "12 " fail. strtod skips
    // leading blanks, so " 12" passes.
    if (!end || *end != '\0') return false;
    out = v;
    return true;
}

wxString NumberText(double v) {
    char buffer[64];
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    // uselocale switches only this thread to the C locale for the snprintf, and it is undone
    // before the locale is freed.
    locale_t old = uselocale(c);
    // %g gives at most six significant digits and drops trailing zeros: 0.5 shows as "0.5", and
    // 2000000 shows as "2e+06", which ParseNumber reads back as 2000000.
    std::snprintf(buffer, sizeof buffer, "%g", v);
    uselocale(old);
    freelocale(c);
    return buffer;
}

// A whole number field; false beyond the range of int.
bool ParseInt(const wxString& text, int& out) {
    double v = 0;
    // The range test is negated so that NaN, for which both comparisons are false, is also
    // refused.
    if (!ParseNumber(text, v) || !(v >= -2147483648.0 && v <= 2147483647.0)) return false;
    // The cast truncates toward zero, so "3.7" stores 3 and "1e3" stores 1000.
    out = int(v);
    return true;
}

}  // namespace

DOptimizerSettings::DOptimizerSettings(wxWindow* parent, const OptimizerSettings& values)
    : wxDialog(parent, wxID_ANY, "Optimizer Settings"), values_(values) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 4, 12);
    for (const CheckEntry& e : kChecks) {
        auto* box = new wxCheckBox(this, e.id, e.caption);
        box->SetValue(values.*(e.value));
        grid->Add(box);
    }
    top->Add(grid, 0, wxALL, 8);
    auto* fields = new wxFlexGridSizer(2, 4, 8);
    auto field = [&](int id, const char* label, double value) {
        fields->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        fields->Add(new wxTextCtrl(this, id, NumberText(value)));
    };
    field(kMaxBspLevel, "Max Bsp Level", values.maxBspLevel);
    field(kSearchLimit, "Search Limit", values.searchLimit);
    field(kAtBspLevel, "At BSP Level", values.atBspLevel);
    field(kIntScale, "To int scale", values.intScale);
    fields->Add(new wxStaticText(this, wxID_ANY, "BSP Tree heuristic"), 0, wxALIGN_CENTER_VERTICAL);
    wxArrayString choices;
    for (const char* h : kHeuristics) choices.Add(h);
    // The current heuristic is shown as given even if it is not one of the choices. wxCB_SORT
    // lists the choices alphabetically rather than in table order.
    fields->Add(new wxComboBox(this, kHeuristic, wxString::FromUTF8(values.heuristic), wxDefaultPosition,
                               wxDefaultSize, choices, wxCB_DROPDOWN | wxCB_SORT));
    top->Add(fields, 0, wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
    ok->SetDefault();
    SetEscapeId(wxID_CANCEL);
}

// The casts rely on the constructor having created each id with this control type.
wxCheckBox* DOptimizerSettings::Check(int id) const { return static_cast<wxCheckBox*>(FindWindow(id)); }
wxTextCtrl* DOptimizerSettings::Field(int id) const { return static_cast<wxTextCtrl*>(FindWindow(id)); }

OptimizerSettings DOptimizerSettings::FromControls() const {
    // Starting from the filled values is what lets a field that does not parse keep its number,
    // because the parse functions write their output only on success.
    OptimizerSettings s = values_;
    for (const CheckEntry& e : kChecks) s.*(e.value) = Check(e.id)->GetValue();
    ParseInt(Field(kMaxBspLevel)->GetValue(), s.maxBspLevel);
    ParseInt(Field(kSearchLimit)->GetValue(), s.searchLimit);
    ParseInt(Field(kAtBspLevel)->GetValue(), s.atBspLevel);
    double v = 0;
    // The scale goes through ParseNumber rather than ParseInt, so fractions are kept; it is then
    // narrowed to float.
    if (ParseNumber(Field(kIntScale)->GetValue(), v)) s.intScale = float(v);
    s.heuristic = static_cast<wxComboBox*>(FindWindow(kHeuristic))->GetValue().utf8_string();
    return s;
}

void ShowOptimizerSettings(wxWindow* parent) {
    DOptimizerSettings dialog(parent, CurrentOptimizerSettings());
    // Store runs only after OK; any other result leaves the current settings untouched, because
    // the dialog edited its own copy.
    if (RunModal(dialog) == wxID_OK) dialog.Store(CurrentOptimizerSettings());
}

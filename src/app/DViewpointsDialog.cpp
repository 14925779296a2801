/*
 * Edits the browser camera of a CRulkView and lets the user pick among the scene's viewpoints.
 * Camera values pass through member fields: TakeCamera copies a YCamera into the string and float
 * members, WriteCameraControls and WriteControls push those members into the edits, and
 * FromControls reads the edits back into the members and then into the camera. Picking a list
 * entry in OnSelect only previews that viewpoint in the edits, using a copy of the camera.
 * OnApply, a double click and OnOk bind it through the browser and then refresh the edits. While
 * the public camera pointer is null, ToControls and FromControls only move values between members
 * and controls.
 */
#include "app/DViewpointsDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "app/DialogControls.h"
#include "app/RulkView.h"
#include "app/ViewHost.h"
#include "vrml/YCamera.h"
#include "core/Ymodel.h"
#include "core/YvSceneInfo.h"
#include "nodes/grouping/YViewpointState.h"
#include "nodes/grouping/YvViewpoint.h"

namespace {

// Converts the camera's field of view between radians and the degrees shown in the Angle edit.
constexpr float kPi = 3.14159265358979f;

// Scales v to length 1, so (3,0,4) gives (0.6,0,0.8); a zero vector is returned unchanged rather
// than divided by zero.
Point3 Unit(Point3 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0) v = Point3{v.x / length, v.y / length, v.z / length};
    return v;
}

// Vectors appear in the edits as text through FormatVector3 and are read back through
// ParseVector3, which writes into p in place.
std::string Format(const Point3& p) { return FormatVector3(p.x, p.y, p.z); }
void Parse(const std::string& text, Point3& p) { ParseVector3(text, p.x, p.y, p.z); }

}  // namespace

// Uses the node's name when it has one, else '#' and the position, so an unnamed third entry reads
// '#2'; only YvViewpoint nodes get the description appended, and other node kinds show the name
// alone.
std::string ViewpointListText(YvNode* node, int position) {
    std::string text = node && !node->getName().isEmpty() ? node->getName().getString()
                                                          : FormatText("#%d", position);
    if (node && node->IsA(&YvViewpoint::classType))
        text += std::string(" - ") + static_cast<YvViewpoint*>(node)->description.getValue();
    return text;
}

// Lays out the list, the step buttons, one labelled edit per camera value, the Animate check and
// the button rows, then binds each enum id to its handler; the Set/Control helpers later find the
// edits by those same ids.
DViewpointsDialog::DViewpointsDialog(wxWindow* parent, CRulkView& view)
    : wxDialog(parent, wxID_ANY, "Viewpoints"), view_(view) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    list = new wxListBox(this, kList, wxDefaultPosition, wxSize(320, 140));
    top->Add(list, 1, wxEXPAND | wxALL, 6);
    AddButtonRow(this, top, {{kPrevious, "<"}, {kNext, ">"}, {kAnimateAll, "Animate All"}});
    const std::pair<int, const char*> edits[] = {
        {kEye, "Eye"},     {kDirection, "Direction"}, {kUp, "Up"},           {kNear, "znear"},
        {kFar, "zfar"},    {kAngle, "Angle y"},       {kSpeed, "Speed"},     {kDistance, "distance"},
        {kWorldUp, "World Up"}};
    for (const auto& [id, label] : edits) {
        // The button id is 0 for every edit other than distance and World Up, and those edits get
        // no extra button.
        wxTextCtrl* edit = AddEditRow(this, top, id, label);
        // "..." beside distance fits it to the world; beside World Up it
        // snaps the up vector to an axis.
        const int button = id == kDistance ? int(kFit) : id == kWorldUp ? int(kSnapWorldUp) : 0;
        // The theme's padding decides the width that shows the caption.
        if (button && edit->GetContainingSizer())
            edit->GetContainingSizer()->Add(
                new wxButton(this, button, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0, wxLEFT, 4);
    }
    AddCheckRow(this, top, kAnimate, "Animate");
    AddButtonRow(this, top, {{kSave, "Save"}, {kSaveNew, "Save New"}, {kApply, "Apply"}});
    AddButtonRow(this, top, {{wxID_OK, "OK"}, {wxID_CANCEL, "Close"}});
    SetSizerAndFit(top);

    // A single click only previews. A double click previews and then applies, so OnSelect must run
    // before OnApply, because OnApply binds whatever OnSelect stored in selected.
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { OnSelect(e.GetSelection()); }, kList);
    Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& e) {
        OnSelect(e.GetSelection());
        OnApply();
    }, kList);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnApply(); }, kApply);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    // The Close button and the window's close box both report to the view through
    // OnSceneDialogClosed; neither handler skips the event or destroys the dialog itself.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { view_.OnSceneDialogClosed(this); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { view_.OnSceneDialogClosed(this); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(false); }, kSave);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(true); }, kSaveNew);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStep(false); }, kPrevious);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStep(true); }, kNext);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAnimateAll(); }, kAnimateAll);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFit(); }, kFit);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSnapWorldUp(); }, kSnapWorldUp);
}

// Rebuilds one entry per scene viewpoint in order, so list positions equal viewpoint indices; with
// no browser or no scene info the list stays empty.
void DViewpointsDialog::FillList() {
    list->Clear();
    YView* browser = view_.browser.get();
    YvSceneInfo* info = browser ? browser->GetSceneInfo() : nullptr;
    if (info)
        for (int i = 0; i < info->viewpoints.getNum(); ++i)
            list->Append(wxString::FromUTF8(ViewpointListText(info->viewpoints.get1Value(i), i)));
    SelectCurrent();
}

void DViewpointsDialog::SelectCurrent() {
    // The browser's index may be -1 or lie beyond the list, for instance when the list is empty;
    // in both cases the selection is cleared.
    selectedIndex = view_.browser ? view_.browser->viewpointIndex : -1;
    if (selectedIndex >= 0 && selectedIndex < int(list->GetCount())) list->SetSelection(selectedIndex);
    else list->SetSelection(wxNOT_FOUND);
}

void DViewpointsDialog::TakeCamera(YCamera& c) {
    // Direction is the unit vector from eye to target and distance is their separation, so eye
    // (0,0,10) with target (0,0,0) gives direction (0,0,-1) and distance 10.
    const Point3 d = Unit(c.target - c.eye);
    eye = Format(c.eye);
    direction = Format(d);
    up = Format(c.up);
    worldUp = Format(c.worldUp);
    znear = c.znear;
    zfar = c.zfar;
    const Point3 v = c.eye - c.target;
    distance = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    angle = c.GetFieldOfView() * 180 / kPi;
}

void DViewpointsDialog::WriteCameraControls() {
    for (auto [id, text] : {std::pair{+kEye, &eye}, {+kDirection, &direction}, {+kUp, &up}, {+kWorldUp, &worldUp}})
        SetControlText(this, id, *text);
    for (auto [id, v] : {std::pair{+kNear, znear}, {+kFar, zfar}, {+kAngle, angle}, {+kDistance, distance}})
        SetControlFloat(this, id, v);
}

// Refreshes the members from the live camera, the view's move speed and the browser's animation
// flag and index, then writes every control; with no camera, the members keep what was last read
// and are written back as they are.
void DViewpointsDialog::ToControls() {
    if (camera) {
        TakeCamera(*camera);
        speed = view_.GetMoveSpeed();
        animate = view_.browser && view_.browser->viewpointAnimationOn;
        selectedIndex = view_.browser ? view_.browser->viewpointIndex : -1;
    }
    WriteControls();
}

void DViewpointsDialog::WriteControls() {
    WriteCameraControls();
    SetControlFloat(this, kSpeed, speed);
    SetControlChecked(this, kAnimate, animate);
    // Unlike SelectCurrent, an out-of-range index leaves the list's current selection as it was.
    if (selectedIndex >= 0 && selectedIndex < int(list->GetCount())) list->SetSelection(selectedIndex);
}

// Returns false at the first number edit that ControlFloatInRange rejects, before the text edits,
// the Animate flag or the camera are read.
bool DViewpointsDialog::FromControls() {
    for (auto [id, v] : {std::pair{+kNear, &znear}, {+kFar, &zfar}, {+kAngle, &angle}, {+kSpeed, &speed},
                         {+kDistance, &distance}})
        if (!ControlFloatInRange(this, id, *v, -FLT_MAX, FLT_MAX)) return false;
    for (auto [id, text] : {std::pair{+kEye, &eye}, {+kDirection, &direction}, {+kUp, &up}, {+kWorldUp, &worldUp}})
        *text = ControlText(this, id);
    animate = ControlChecked(this, kAnimate);
    if (camera) {
        YCamera& c = *camera;
        Point3 d{0, 0, 0};
        Parse(eye, c.eye);
        Parse(up, c.up);
        Parse(worldUp, c.worldUp);
        Parse(direction, d);
        // A distance of 0 would put the target on the eye, so twice the camera width is used
        // instead; a width of 3 gives a distance of 6.
        if (distance == 0) distance = 2 * c.width;
        // znear is kept above zero, and zfar is raised to at least the distance so the target
        // stays inside the depth range; distance 20 with zfar 10 gives zfar 20.
        c.znear = std::max(znear, 1e-8f);
        c.zfar = std::max(distance, zfar);
        c.up = Unit(c.up);
        // The target is rebuilt from eye, direction and distance, and d is used as parsed, so the
        // eye-to-target length is distance times the length of d.
        c.target = c.eye + d * distance;
        const Point3 v = c.eye - c.target;
        // The height is the view's extent at the target, 2·tan(angle/2)·length; an angle of 90
        // with a length of 10 gives 20.
        const float height = std::tan(angle * kPi / 180 / 2) * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * 2;
        // The width keeps its old ratio to the height, so width 8, height 4 and a new height of 20
        // give width 40; a zero height has no ratio, so the width is left alone.
        if (c.height != 0) c.width = c.width / c.height * height;
        c.height = height;
        c.Changed();
        view_.SetMoveSpeed(speed);
        if (view_.browser) view_.browser->viewpointAnimationOn = animate;
    }
    return true;
}

// Clears selected first so that an index outside the scene's viewpoints leaves nothing to bind;
// the matrix is replaced only when the scene has one for that index.
void DViewpointsDialog::OnSelect(int index) {
    selected = nullptr;
    selectedIndex = index;
    YvSceneInfo* info = view_.browser ? view_.browser->sceneInfo.get() : nullptr;
    if (!info || index < 0 || index >= info->viewpoints.getNum()) return;
    selected = info->viewpoints.get1Value(index);
    if (index < int(info->viewpointMatrices.size())) selectedMatrix = info->viewpointMatrices[index];
    // The edits show the picked viewpoint as the camera would take it; it is
    // bound only by Apply, a double click or OK.
    YViewpointState state;
    if (!camera || !state.SetFromNode(selected, &selectedMatrix)) return;
    // The preview is applied to a copy, so the live camera and the view stay unchanged until the
    // viewpoint is bound.
    YCamera seen = *camera;
    state.ApplyToCamera(seen);
    TakeCamera(seen);
    WriteCameraControls();
}

void DViewpointsDialog::Forget() { selected = nullptr; }

// Writes the edits into the camera first. If a viewpoint was picked, it is bound (animated when
// Animate is on), its index is recorded, the edits are reloaded through ToControls, and the pick
// is dropped so a second Apply only pushes the edits. Invalid numbers stop everything, including
// the redraw.
void DViewpointsDialog::OnApply() {
    if (!FromControls()) return;
    if (selected && view_.browser) {
        view_.browser->SetViewpoint(selected, &selectedMatrix, animate);
        view_.browser->SetViewpointIndex(selectedIndex);
        ToControls();
        Forget();
    }
    view_.Invalidate();
}

// Works like Apply, but binds with no matrix and no animation and does not record the index;
// afterwards it hands the dialog back to the view.
void DViewpointsDialog::OnOk() {
    if (!FromControls()) return;
    if (selected && view_.browser) {
        view_.browser->SetViewpoint(selected, nullptr, false);
        ToControls();
        Forget();
    }
    view_.Invalidate();
    view_.OnSceneDialogClosed(this);
}

// The edits go into the camera first, so the saved values are the ones shown. With always false
// and a valid list selection, that viewpoint takes the browser's camera and the list is not
// rebuilt; otherwise AddViewpoint adds one and FillList reloads the list.
void DViewpointsDialog::OnSave(bool always) {
    if (!FromControls() || !view_.browser) return;
    YvSceneInfo* info = view_.browser->sceneInfo.get();
    const int index = list->GetSelection();
    if (!always && info && index >= 0 && index < info->viewpoints.getNum()) {
        view_.browser->UpdateViewpointFromCamera(info->viewpoints.get1Value(index));
        return;
    }
    view_.browser->AddViewpoint(nullptr);
    FillList();
}

void DViewpointsDialog::OnStep(bool next) {
    if (!view_.browser) return;
    // After the browser moves, the list selection and the edits follow its new index and camera.
    if (next) view_.browser->NextViewpoint(animate);
    else view_.browser->PrevViewpoint(animate);
    SelectCurrent();
    ToControls();
    view_.Invalidate();
}

// Only the index is recorded; the edits are left as they were.
void DViewpointsDialog::OnAnimateAll() {
    if (!view_.browser) return;
    view_.browser->StartViewpointTour();
    selectedIndex = view_.browser->viewpointIndex;
    view_.Invalidate();
}

// Sizes the view from the scene box's largest extent e: distance 2e, zfar 4e and znear a
// thousandth of zfar, so a box 10 wide gives 20, 40 and 0.04. Only the members and edits change,
// and the camera takes them on the next FromControls. An empty box changes nothing.
void DViewpointsDialog::OnFit() {
    if (!view_.browser) return;
    YView& b = *view_.browser;
    b.UpdateSceneBox();
    if (b.sceneBox.IsEmpty()) return;
    const Point3 size = b.sceneBox.max - b.sceneBox.min;
    const float e = std::max({size.x, size.y, size.z});
    distance = 2 * e;
    zfar = std::max(4 * e, 2 * e);
    znear = zfar * 0.001f;
    SetControlFloat(this, kDistance, distance);
    SetControlFloat(this, kFar, zfar);
    SetControlFloat(this, kNear, znear);
}

// Unlike Fit, this changes the camera at once; only the World Up edit is refreshed.
void DViewpointsDialog::OnSnapWorldUp() {
    if (!camera) return;
    camera->SnapWorldUp();
    worldUp = Format(camera->worldUp);
    SetControlText(this, kWorldUp, worldUp);
}

// The Viewpoints dialog (dialog 134, modeless): the scene's viewpoints in a
// list and the browser's camera in edits. Selecting an entry only remembers
// it; Apply, a double click and OK bind it. Save stores the camera into the
// selected viewpoint or adds one.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "base/Matrix4.h"

class wxListBox;
class CRulkView;
class YCamera;
class YView;
class YvNode;

// The list text of a viewpoint: its DEF name, else "#<position>"; Viewpoint
// nodes add " - " and their description.
std::string ViewpointListText(YvNode* node, int position);

class DViewpointsDialog : public wxDialog {
public:
    enum { kList = 301, kEye = 322, kDirection = 323, kUp = 324, kNear = 325, kFar = 326, kAngle = 327,
           kSpeed = 328, kDistance = 329, kWorldUp = 330, kFit = 353, kSnapWorldUp = 370, kAnimate = 363,
           kPrevious = 372, kNext = 373, kAnimateAll = 374, kSave = 351, kSaveNew = 352, kApply = 192 };

    DViewpointsDialog(wxWindow* parent, CRulkView& view);

    // The list from the scene information; the selection is the browser's
    // current viewpoint index.
    void FillList();
    // UpdateData FALSE and TRUE: camera and view values to and from the controls.
    void ToControls();
    bool FromControls();

    void OnSelect(int index);
    void OnApply();
    void OnOk();
    void OnSave(bool always);
    void OnStep(bool next);
    void OnAnimateAll();
    void OnFit();
    void OnSnapWorldUp();

    YCamera* camera = nullptr;
    YvNode* selected = nullptr;
    Matrix4 selectedMatrix;
    int selectedIndex = -1;
    float znear = 0, zfar = 0, angle = 0, speed = 1.0f, distance = 0;
    std::string eye, direction, up, worldUp;
    bool animate = true;
    wxListBox* list = nullptr;

private:
    // The camera's values into the members; the members into the controls
    // (the camera's edits alone, or all).
    void TakeCamera(YCamera& c);
    void WriteCameraControls();
    void WriteControls();
    void SelectCurrent();
    void Forget();

    CRulkView& view_;
};

// The Sphere Deformer dialog (dialog 114, modeless): the deformer's radius,
// scale and display flag, whether it is enabled and whether dragging in the
// view moves it. "Apply", "Enable" and "Drag " apply at once.
#pragma once

#include <wx/dialog.h>

class CRulkView;
class YSphereDeformer;

class DSphereDeformerDialog : public wxDialog {
public:
    enum { kRadius = 175, kScale = 176, kEnable = 177, kDrag = 179, kDisplay = 253, kUnsetTransform = 180,
           kApply = 3 };

    DSphereDeformerDialog(wxWindow* parent, CRulkView& view);

    // The deformer's values into the members and the controls.
    void Load();
    // The controls into the members and the deformer; false (message given)
    // for a number that is not one.
    bool ReadBack();

    // The browser's deformer, looked up on every use: a world change frees it
    // while the dialog may stay open.
    YSphereDeformer* Deformer() const;
    float radius = 0, scale = 0;
    bool enable = true, drag = true, display = true;

private:
    void Changed();
    CRulkView& view_;
};

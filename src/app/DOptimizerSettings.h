// The "Optimizer Settings" dialog (resource 170): the optimiser's process-wide
// settings as check boxes, number fields and the BSP heuristic box. It is
// filled from the values it is given; OK reads the controls back and stores
// them (AcceptOptimizerSettings refuses a grid step of 0 or less), Cancel
// changes nothing.
#pragma once

#include <wx/dialog.h>

#include "edit/OptimizerSettings.h"

class wxCheckBox;
class wxComboBox;
class wxTextCtrl;

class DOptimizerSettings : public wxDialog {
public:
    enum {
        kExpandFaces = 390, kBuildBsp = 391, kKeepInlines = 392, kHeuristic = 393, kSplitFaces = 394,
        kMaxBspLevel = 395, kKeepLods = 396, kIgnoreRoutes = 397, kSearchLimit = 398, kCompressIfs = 399,
        kRemoveNames = 400, kExpandFaceColors = 401, kKeepPrimitives = 402, kCreateInlines = 403,
        kAtBspLevel = 404, kRoundCoordinates = 405, kIntScale = 406, kCompatMode = 407, kApplyTransforms = 408,
        kShareNodes = 409
    };

    DOptimizerSettings(wxWindow* parent, const OptimizerSettings& values);

    // The controls' values; a number field that does not read as a number
    // keeps the value the dialog was filled with.
    OptimizerSettings FromControls() const;
    // OK: the controls' values stored into target.
    void Store(OptimizerSettings& target) const { AcceptOptimizerSettings(target, FromControls()); }

private:
    wxCheckBox* Check(int id) const;
    wxTextCtrl* Field(int id) const;

    OptimizerSettings values_;
};

// Shows the dialog over parent for the program's settings; OK stores them.
void ShowOptimizerSettings(wxWindow* parent);

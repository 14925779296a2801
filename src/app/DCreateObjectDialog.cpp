/*
 * Lays out the Create Object dialog as two columns of bound controls, each given the address of a
 * field of the caller's CreateObjectValues, so that struct must outlive the dialog. FinishLayout
 * puts the two columns together.
 */
#include "app/DCreateObjectDialog.h"

#include <wx/sizer.h>

#include "app/ObjectCreation.h"

DCreateObjectDialog::DCreateObjectDialog(wxWindow* parent, CreateObjectValues& v)
    : BoundDialog(parent, "Create Object") {
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    binder_.ComboText(left, kType, "Type", kObjectTypeNames, &v.type, CreateObjectValues::kMaxTypeChars);
    // Both step counts are limited by the min and max constants of CreateObjectValues; the float
    // fields get no range here.
    binder_.Int(left, kStepsX, "Steps x", &v.stepsX, CreateObjectValues::kMinSteps, CreateObjectValues::kMaxSteps);
    binder_.Int(left, kStepsY, "y", &v.stepsY, CreateObjectValues::kMinSteps, CreateObjectValues::kMaxSteps);
    binder_.Float(left, kRadius, "radius", &v.radius);
    binder_.Float(left, kHeight, "height", &v.height);
    binder_.Float(right, kUMin, "umin", &v.umin);
    binder_.Float(right, kUMax, "umax", &v.umax);
    binder_.Float(right, kVMin, "vmin", &v.vmin);
    binder_.Float(right, kVMax, "vmax", &v.vmax);
    binder_.Check(right, kAppend, "Append", &v.append);
    FinishLayout(left, right);
}

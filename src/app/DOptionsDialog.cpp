/*
 * Builds the Options dialog from two columns of bound controls. Each binder_ call ties a control
 * id to a member of values_ by address, so the binder reads and writes values_ itself, and Values
 * returns it.
 */
#include "app/DOptionsDialog.h"

#include <wx/sizer.h>

DOptionsDialog::DOptionsDialog(wxWindow* parent, const OptionsValues& values)
    : BoundDialog(parent, "Options"), values_(values) {
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    // The addresses handed to the binder point into values_, so the binding must use this member
    // and not the constructor argument.
    OptionsValues& v = values_;
    binder_.Check(left, 339, "Degrade during move", &v.degrade);
    binder_.ChoiceText(left, 341, nullptr,
                       {"Vertices", "BoundingBoxes", "Wireframe", "Solid", "NonLighted", "Flat", "Gouraud"},
                       &v.degradeStyle);
    binder_.Check(left, 251, "Print Time", &v.printTime);
    binder_.Check(left, 191, "Build Triangle Strips", &v.triStrips);
    binder_.Check(left, 254, "Update Colors", &v.updateColors);
    binder_.Check(left, 252, "Use gl cache", &v.glCache);
    binder_.Check(left, 253, "Draw directly to screen", &v.drawDirect);
    binder_.Check(left, 255, "Zoom by 2", &v.zoomBy2);
    binder_.Check(left, 335, "use gl extensions", &v.glExtensions);
    binder_.Check(right, 318, "Autospin enabled", &v.autoSpin);
    // The window position fields accept 0 to 2048.
    binder_.Int(right, 319, "x", &v.windowX, 0, 2048);
    binder_.Int(right, 320, "y", &v.windowY, 0, 2048);
    binder_.Check(right, 360, "Save Window size", &v.saveWindowSize);
    binder_.Check(right, 361, "16 Bit Z-Buffer", &v.zBuffer16);
    binder_.Check(right, 362, "use RSX Sound", &v.useRsx);
    binder_.Int(right, 321, "# sounds", &v.numSounds, -2147483647, 2147483647);
    binder_.Check(right, 363, "Minimize written VRML files", &v.minimizeFiles);
    FinishLayout(left, right);
}

void DOptionsDialog::SetValues(const OptionsValues& values) {
    // Assigning in place keeps the bound addresses valid; Load then puts the new values into the
    // controls.
    values_ = values;
    binder_.Load();
}

// The colour chooser of the scene dialogs and the "Color ..." rule: a colour
// is shown in an edit as "%g %g %g" and read back with "%f %f %f".
#pragma once

#include <string>

class wxTextCtrl;
class wxWindow;

// Runs the desktop's colour dialog (through RunModal) on rgb (0..1 each). The
// dialog starts at each component x 255, truncated and masked to a byte; on OK
// each byte / 255 is written back and true returned; on Cancel rgb stays.
bool ChooseColorRgb(wxWindow* parent, float rgb[3]);

// "Color ...": parses edit's text (at most 180 characters; components that do
// not parse keep those of rgb), runs the chooser and on OK writes the new
// colour into edit. rgb holds the parsed or chosen colour afterwards.
bool ChooseColorForEdit(wxWindow* parent, wxTextCtrl* edit, float rgb[3]);

#include "geometry/YShellDrawer.h"

#include "geometry/YShellPicker.h"

namespace {
// Plain pointers, null before any initialiser runs, so that the layers above
// may set them from their own static initialisers in any order.
YShellDrawer* theDrawer = nullptr;
YShellPicker* thePicker = nullptr;
}  // namespace

YShellDrawer* ShellDrawer() { return theDrawer; }
void SetShellDrawer(YShellDrawer* drawer) { theDrawer = drawer; }

YShellPicker* ShellPicker() { return thePicker; }
void SetShellPicker(YShellPicker* picker) { thePicker = picker; }

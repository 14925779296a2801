// The tree editor's node, file and field commands: New, Rename, Insert File,
// Save As and field editing.
#include "app/DTreeEditor.h"

bool DTreeEditor::OnNodeCommand(int) { return false; }

// The tree editor's node operations, conversions and optimiser settings.
#include "app/DTreeEditor.h"

bool DTreeEditor::OnNodeOperation(int) { return false; }

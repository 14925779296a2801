// The file commands of the tree editor for a path already chosen: what
// "&Insert File ..." and "Save As ..." do after their file dialogs.
#pragma once

#include <string>

class DTreeEditor;

// Inserts the file at path at the editor's selection (questions as the
// command asks them); true when placed.
bool InsertFileAt(DTreeEditor& editor, const std::string& path);
// Writes the selected node to path and, when the user agrees, replaces it by
// an Inline to the file; true when written.
bool SaveNodeTo(DTreeEditor& editor, const std::string& path);

// The two entries through which the frame's command switch reaches the scene
// and texture tool dialogs (their command ids are in app/Commands.h).
#pragma once

class CRulkView;

// Runs command id (a program command id, not a window id) when it is one of
// the scene or texture dialog commands; false for other ids.
bool HandleSceneDialogCommand(CRulkView& view, int id);
// The menu check of Animate (32844): true for that id, with checked set while
// the clock runs unpaused; false for every other id (their items stay enabled).
bool UpdateSceneDialogCommand(const CRulkView& view, int id, bool& checked);

// The commands of the scene and texture tool dialogs (program command ids)
// and the two entries through which the frame's command switch reaches them.
#pragma once

class CRulkView;

namespace scenecmd {
constexpr int kViewpoints = 32835;
constexpr int kEditMaterial = 32800;
constexpr int kLoadMaterial = 32801;
constexpr int kBackgroundColor = 32802;
constexpr int kFogOptions = 32814;
constexpr int kResetBackgroundImage = 32887;
constexpr int kTimeDialog = 32829;
constexpr int kAnimate = 32844;
constexpr int kTextureOptions = 32805;
constexpr int kParametrization = 32815;
}  // namespace scenecmd

// Runs command id (a program command id, not a window id) when it is one of
// the above; false for other ids.
bool HandleSceneDialogCommand(CRulkView& view, int id);
// The menu check of Animate (32844): true for that id, with checked set while
// the clock runs unpaused; false for every other id (their items stay enabled).
bool UpdateSceneDialogCommand(const CRulkView& view, int id, bool& checked);

// The commands of the scene and texture tool dialogs (program command ids)
// and the two entries through which the frame's command switch reaches them.
#pragma once

#include "app/Commands.h"

class CRulkView;

namespace scenecmd {
constexpr int kViewpoints = cmd::kViewpoints;
constexpr int kEditMaterial = cmd::kEditMaterial;
constexpr int kLoadMaterial = cmd::kLoadMaterial;
constexpr int kBackgroundColor = cmd::kBackgroundColor;
constexpr int kFogOptions = cmd::kFogOptions;
constexpr int kResetBackgroundImage = cmd::kResetBackgroundImage;
constexpr int kTimeDialog = cmd::kTimeDialog;
constexpr int kAnimate = cmd::kAnimate;
constexpr int kTextureOptions = cmd::kTextureOptions;
constexpr int kParametrization = cmd::kParametrization;
}  // namespace scenecmd

// Runs command id (a program command id, not a window id) when it is one of
// the above; false for other ids.
bool HandleSceneDialogCommand(CRulkView& view, int id);
// The menu check of Animate (32844): true for that id, with checked set while
// the clock runs unpaused; false for every other id (their items stay enabled).
bool UpdateSceneDialogCommand(const CRulkView& view, int id, bool& checked);

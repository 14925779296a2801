// The view's transform tool sheet: one per view, made on first use, re-shown
// by the next command, destroyed when it has closed itself.
#include "app/DTransformSheet.h"
#include "app/MainFrame.h"
#include "app/RulkView.h"

void CRulkView::ShowTransformSheet(int pages) {
    // A sheet that closed and waits for its message is replaced at once.
    if (transformSheet && transformSheet->IsClosing()) CloseTransformSheet();
    if (!transformSheet) transformSheet = new DTransformSheet(frame_, *this, pages, TreeEditorFollower());
    transformSheet->Show();
    transformSheet->Raise();
}

void CRulkView::OnTransformSheetClosed(void* sheet) {
    if (sheet && sheet == transformSheet && transformSheet->IsClosing()) CloseTransformSheet();
}

void CRulkView::CloseTransformSheet() {
    if (!transformSheet) return;
    DTransformSheet* sheet = transformSheet;
    transformSheet = nullptr;
    // The handler goes now, while the view and its browser are certainly there.
    sheet->Deactivate();
    sheet->Destroy();
}

YTreeEditorFollower CRulkView::TreeEditorFollower() {
    // The world's tree editor comes with the scene-editing tools; until then
    // no editor follows the picks.
    return {};
}

// The view's transform tool sheet: one per view, made on first use, re-shown
// by the next command, destroyed when it has closed itself.
#include "app/DTransformSheet.h"
#include "app/DTreeEditor.h"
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
    // The world's tree editor, while it is shown, follows the picks. It is
    // looked up at each call: it may open or close while the sheet is there.
    auto shown = [this]() { return treeEditor && treeEditor->IsShown() ? treeEditor : nullptr; };
    YTreeEditorFollower follower;
    follower.selectPath = [shown](const YvNodePath& path) {
        if (DTreeEditor* editor = shown(); editor && path.length() > 0) editor->SelectPath(&path[0], path.length());
    };
    follower.expandPath = [shown](const YvNodePath& path) {
        if (DTreeEditor* editor = shown(); editor && path.length() > 0) editor->ExpandPath(&path[0], path.length());
    };
    return follower;
}

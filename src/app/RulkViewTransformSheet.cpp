// The view's transform tool sheet: one per view, made on first use, re-shown
// by the next command, destroyed when it has closed itself.
#include <wx/display.h>
#include <wx/gdicmn.h>

#include <algorithm>

#include "app/DTransformSheet.h"
#include "app/DTreeEditor.h"
#include "app/MainFrame.h"
#include "app/RulkView.h"

void CRulkView::ShowTransformSheet(int pages) {
    // A sheet that closed and waits for its message is replaced at once.
    if (transformSheet && transformSheet->IsClosing()) CloseTransformSheet();
    if (!transformSheet) {
        transformSheet = new DTransformSheet(frame_, *this, pages, TreeEditorFollower());
        // Beside the view rather than over its middle: right of the frame
        // where the display has room, else inside its right edge.
        const wxRect owner = frame_->GetScreenRect();
        const wxSize size = transformSheet->GetSize();
        const wxRect screen = wxGetClientDisplayRect();
        int x = owner.GetRight() + 1;
        if (x + size.x > screen.GetRight() + 1) x = std::max(screen.GetLeft(), owner.GetRight() + 1 - size.x);
        transformSheet->Move(x, std::max(screen.GetTop(), owner.GetTop()));
    }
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

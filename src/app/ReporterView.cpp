/*
 * Passes the reporter's calls to the host view. A message box is used only when there is no
 * console. A box answered with anything but Ok switches off that kind of box for the rest of the
 * sink's life.
 */
#include "app/ReporterView.h"

#include "platform/MessageBox.h"

namespace {

void ShowPlainBox(std::atomic<int32_t>& off, platform::BoxKind kind, const char* text) {
    // Any answer but Ok sets the off flag, so later boxes of that kind are not shown.
    if (platform::ShowMessageBox(kind, text) != platform::BoxAnswer::Ok) off = 1;
}

}  // namespace

int ReporterView::Error(const char* text) {
    // The error is counted before any check, so Reported includes errors that were suppressed.
    ++errorCount;
    if (errorBoxesOff || !TryLock()) return -1;
    if (view_) {
        view_->SetStatusText(text, 4);
        if (!view_->AppendToConsole(text)) ShowPlainBox(errorBoxesOff, platform::BoxKind::Error, text);
    }
    Unlock();
    return 0;
}

int ReporterView::Status(const char* text) {
    if (!TryLock()) return -1;
    if (view_) view_->SetFrameStatusText(text);
    Unlock();
    return 0;
}

int ReporterView::Warning(const char* text) {
    ++warningCount;
    // A warning also takes the Status path, and it is counted even when there is no view.
    Status(text);
    if (!view_) return 0;
    view_->SetStatusText(text, 4);
    if (view_->AppendToConsole(text)) return 0;
    // The box is refused while it is switched off or another report is shown.
    if (warningBoxesOff || depth != 0) return -1;
    Lock();
    ShowPlainBox(warningBoxesOff, platform::BoxKind::Warning, text);
    Unlock();
    return 0;
}

int ReporterView::Trace(const char* text) {
    if (!TryLock()) return -1;
    if (view_) view_->AppendToConsole(text);
    Unlock();
    return 0;
}

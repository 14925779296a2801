// The Background Options dialog (dialog 112, modal): a gradient type and
// three colours. It starts empty and hands nothing to the browser: OK and
// "Apply" only redraw the view.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>

class DBackgroundDialog : public wxDialog {
public:
    enum { kType = 173, kColor1 = 174, kColor2 = 175, kColor3 = 176, kColor = 190, kApply = 192 };

    // redraw: what OK and "Apply" do.
    DBackgroundDialog(wxWindow* parent, std::function<void()> redraw);
    bool TransferDataFromWindow() override;

    std::string type, color1, color2, color3;
    // The colour edit that had the keyboard last: "Color ..." works on it.
    int focusedEdit = kColor1;

private:
    std::function<void()> redraw_;
};

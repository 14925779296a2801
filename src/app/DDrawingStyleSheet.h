// The "Drawing Style" sheet: one page per element kind of a shell (vertices,
// edges, faces, normals, bounding boxes) with the six style bits and the
// kind's colour. A page is applied when the user leaves it and, for the page
// shown, on OK; after the first applied page Cancel reads "Close".
#pragma once

#include <wx/dialog.h>

#include <array>
#include <functional>
#include <string>

#include "app/DialogBinder.h"

class RenderState;
class wxNotebook;

struct StylePageValues {
    static constexpr int kKinds = 5;
    int kind = 0;
    // visible, lighted, smooth, textured, colored, own colour: bits 0..5.
    std::array<int, 6> bits{};
    std::string color;  // "%g %g %g"
};

// The page of kind from the render state; a kind outside 0..4 keeps the
// constructed values.
StylePageValues FillStylePage(const RenderState& state, int kind);
// Bits 0..5 of the kind's style word replaced (the others kept); the colour
// read with "%f %f %f" (missing numbers 0) and alpha 1.
void ApplyStylePage(RenderState& state, const StylePageValues& page);

// The "Drawstyle" dialog of one element kind: the glyph drawn for it, its
// sizes and switches. Nothing in the browser reads these values: Apply only
// takes them back from the controls.
struct DrawStyleValues {
    int kind = 0;
    std::string style = "sphere";
    float radius = 0.1f, radius2 = 0.05f;
    int stepsX = 8, stepsY = 4;
    int texture = 0, orient = 0, enable = 0, fill = 0, smooth = 0, point = 0;
};

class DDrawStyleDialog : public BoundDialog {
public:
    enum { kStyle = 219, kStepsX = 223, kApply = 192 };
    DDrawStyleDialog(wxWindow* parent, int kind);
    const DrawStyleValues& Values() const { return values_; }

private:
    DrawStyleValues values_;
};

class DDrawingStyleSheet : public wxDialog {
public:
    enum { kColor = 203, kEditColor = 247, kDrawStyle = 248 };
    // apply: the view's apply of one page (then a redraw).
    DDrawingStyleSheet(wxWindow* parent, const RenderState& state, std::function<void(const StylePageValues&)> apply);
    wxNotebook* Pages() const { return pages_; }
    // The values the controls of page show now.
    StylePageValues PageValues(int page) const;
    void SetPageValues(int page, const StylePageValues& values);
    // OK: the shown page is applied.
    bool TransferDataFromWindow() override;

private:
    void ApplyPage(int page);

    wxNotebook* pages_;
    std::function<void(const StylePageValues&)> apply_;
};

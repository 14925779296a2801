/*
 * Gathers facts about the browser's current object into an InfoValues and shows them in a
 * read-only, two-column grid. ObjectInfo always reads the window size from the render state when
 * there is one. Only for a YShell does it read the vertex, face and triangle counts, which arrays
 * are present, and the bounding box; other object types get just their type name. The dialog keeps
 * its own copy of the values and builds one caption and read-only text per number, and one
 * disabled check box per flag.
 */
#include "app/DInfoDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/ViewHost.h"
#include "base/Box3.h"
#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "geometry/FaceList.h"
#include "geometry/YShell.h"
#include "render/RenderState.h"

namespace {

// Each coordinate is printed with %g, separated by spaces, so (1, 0.5, 2) gives "1 0.5 2".
std::string FormatPoint(const Point3& p) { return FormatText("%g %g %g", p.x, p.y, p.z); }

}  // namespace

InfoValues ObjectInfo(YView* browser, float frameSeconds) {
    InfoValues v;
    v.frameSeconds = frameSeconds;
    // With no browser only the frame time is set, so the window size stays 0 and both box strings
    // stay empty.
    if (!browser) return v;
    if (browser->renderState) {
        v.windowWidth = browser->renderState->windowWidth;
        v.windowHeight = browser->renderState->windowHeight;
    }
    YObject* object = browser->object.get();
    if (!object) return v;
    v.objectType = object->GetTypeName();
    Box3 box;
    box.SetEmpty();
    if (auto* shell = dynamic_cast<YShell*>(object)) {
        v.vertices = shell->GetVertexCount();
        v.faces = shell->GetFaceCount();
        v.triangles = CountFaceListTriangles(shell->faces, 0);
        v.vertexColors = shell->vertexColors.count > 0;
        v.vertexParameters = shell->vertexParameters.count > 0;
        v.faceColors = shell->faceColors.count > 0;
        // Triangle strips count as computed when the shell holds any primitives at all.
        v.triangleStrips = shell->primitives.count > 0;
        v.convexFaces = (shell->props & YShell::kConvexFaces) != 0;
        shell->ComputeBoundingBox(box);
    }
    // Triangles per second is the triangle count divided by the frame time, truncated. For
    // example, 10000 triangles in 0.02 s gives 1 / (0.02 / 10000) = 500000. A frame time or
    // triangle count of 0 leaves the value at 0 and avoids the division.
    if (frameSeconds > 0 && v.triangles > 0) v.trianglesPerSecond = int(1.0f / (frameSeconds / float(v.triangles)));
    v.boxMin = FormatPoint(box.min);
    v.boxMax = FormatPoint(box.max);
    return v;
}

DInfoDialog::DInfoDialog(wxWindow* parent, const InfoValues& values)
    : wxDialog(parent, wxID_ANY, "Info"), values_(values) {
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    auto field = [&](int id, const char* caption, const wxString& text) {
        grid->Add(new wxStaticText(this, wxID_ANY, caption), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxTextCtrl(this, id, text, wxDefaultPosition, wxSize(200, -1), wxTE_READONLY), 1, wxEXPAND);
    };
    auto check = [&](int id, const char* caption, bool on) {
        // An empty caption fills the left cell, so the check box lands in the value column and the
        // two-column rows stay aligned.
        grid->Add(new wxStaticText(this, wxID_ANY, ""));
        auto* box = new wxCheckBox(this, id, caption);
        box->SetValue(on);
        // Disabled, so the flag is shown but cannot be toggled.
        box->Disable();
        grid->Add(box);
    };
    const InfoValues& v = values_;
    field(267, "Object Type", wxString::FromUTF8(v.objectType));
    field(268, "#verts", wxString::Format("%d", v.vertices));
    field(269, "#faces", wxString::Format("%d", v.faces));
    field(270, "=#tris", wxString::Format("%d", v.triangles));
    check(271, "Vertex Colors", v.vertexColors);
    check(272, "Parameters", v.vertexParameters);
    check(273, "Face Colors", v.faceColors);
    check(274, "convex_faces", v.convexFaces);
    check(275, "Trianglestrips computed", v.triangleStrips);
    field(277, "Window x", wxString::Format("%d", v.windowWidth));
    field(279, "y", wxString::Format("%d", v.windowHeight));
    field(280, "BBox min", wxString::FromUTF8(v.boxMin));
    field(281, "max", wxString::FromUTF8(v.boxMax));
    field(284, "z-Depth", wxString::Format("%d", v.zDepth));
    field(286, "last frame time", wxString::FromUTF8(FormatText("%g", v.frameSeconds)));
    field(288, "= tris per sec", wxString::Format("%d", v.trianglesPerSecond));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxALL | wxEXPAND, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, 336, "Scene Info"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(top);
}

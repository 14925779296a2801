// The object information dialog (dialog 128 "Info", modal): what the current
// single object is made of, the window size and the last frame's time. The
// values are gathered without a window by ObjectInfo; the dialog only shows them.
#pragma once

#include <wx/dialog.h>

#include <string>

class YView;

struct InfoValues {
    std::string objectType;
    int vertices = 0;
    int faces = 0;
    int triangles = 0;
    bool vertexColors = false;
    bool vertexParameters = false;
    bool faceColors = false;
    bool convexFaces = false;
    bool triangleStrips = false;
    int windowWidth = 0;
    int windowHeight = 0;
    int zDepth = 0;
    float frameSeconds = 0;
    int trianglesPerSecond = 0;
    std::string boxMin;
    std::string boxMax;
};

// The values for the browser's current object (none: only the window size and
// the frame time). An object without vertices shows the untouched empty box.
InfoValues ObjectInfo(YView* browser, float frameSeconds);

class DInfoDialog : public wxDialog {
public:
    DInfoDialog(wxWindow* parent, const InfoValues& values);
    const InfoValues& Values() const { return values_; }

private:
    InfoValues values_;
};

// The render-to-file dialog (dialog 152 "Render to file", modal): a file name
// and an image size of 4..2048 pixels each way; and the drawing of the world
// at that size into a picture file of the format its name asks for (a 24-bit
// BMP file by default).
#pragma once

#include <wx/dialog.h>

#include <string>

class YView;
class wxSizer;
class wxSpinButton;
class wxTextCtrl;

struct RenderToFileValues {
    static constexpr int kMinSize = 4;
    static constexpr int kMaxSize = 2048;
    std::string file;
    int width = 640;
    int height = 480;
    // Both sizes within 4..2048.
    bool Valid() const;
};

class DRenderToFileDialog : public wxDialog {
public:
    DRenderToFileDialog(wxWindow* parent, const RenderToFileValues& values);
    // The controls' values; validation keeps the dialog open on a size out of range.
    RenderToFileValues Values() const;
    bool TransferDataFromWindow() override;

private:
    // Each size is an edit with arrows beside it: the arrows step within
    // 4..2048, while a typed size out of range is named by the validation.
    wxTextCtrl* AddSize(wxSizer* grid, int editId, int spinId, const char* label, int value);
    wxTextCtrl* file_;
    wxTextCtrl* width_;
    wxTextCtrl* height_;
};

// Draws the browser's world once at width x height on its device and returns
// the pixels (top-down, 3 bytes R, G, B per pixel); the device goes back to
// the window's size afterwards. False with error set when nothing was drawn.
bool RenderOffscreenPixels(YView& browser, int width, int height, std::vector<uint8_t>& rgb, std::string& error);
// Writes top-down R, G, B pixels as a 24-bit BMP file at path; false when the
// file cannot be written.
bool WriteBmp24(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
// The file a picture named file goes to: file itself when its extension names
// a format pictures are written in (.bmp, .dib, .png, .jpg, .jpeg, .ppm,
// .tga, in any case), else file with ".bmp" added.
std::string RenderedImagePath(const std::string& file);
// Writes top-down R, G, B pixels into file in the format the extension of
// name names (one of RenderedImagePath's; file may be a temporary file to be
// renamed to name); false when it cannot be written.
bool WriteRenderedImage(const std::string& file, const std::string& name, int width, int height,
                        const std::vector<uint8_t>& rgb);

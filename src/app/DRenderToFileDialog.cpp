/*
 * Runs the Render to file dialog and writes rendered pixels as an image. The dialog keeps a file
 * edit and two size edits, each size edit with a spin button kept in step with its text. Values
 * reads the edits back, and TransferDataFromWindow refuses sizes outside RenderToFileValues'
 * range. RenderOffscreenPixels takes an RGB frame from the browser. WriteRenderedImage picks the
 * format from a name's extension, writing BMP itself through WriteBmp24 and other formats through
 * wxImage.
 */
#include "app/DRenderToFileDialog.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/DialogBinder.h"
#include "app/ViewHost.h"
#include "core/Ymodel.h"
#include "media/BmpImage.h"

bool RenderToFileValues::Valid() const {
    // Both sides must lie within kMinSize..kMaxSize, inclusive.
    return width >= kMinSize && width <= kMaxSize && height >= kMinSize && height <= kMaxSize;
}

DRenderToFileDialog::DRenderToFileDialog(wxWindow* parent, const RenderToFileValues& values)
    : wxDialog(parent, wxID_ANY, "Render to file") {
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "File"), 0, wxALIGN_CENTER_VERTICAL);
    file_ = new wxTextCtrl(this, 1004, wxString::FromUTF8(values.file), wxDefaultPosition, wxSize(260, -1));
    grid->Add(file_, 1, wxEXPAND);
    width_ = AddSize(grid, 1001, 1000, "Width", values.width);
    height_ = AddSize(grid, 231, 1002, "Height", values.height);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxALL | wxEXPAND, 10);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(top);
}

wxTextCtrl* DRenderToFileDialog::AddSize(wxSizer* grid, int editId, int spinId, const char* label, int value) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* edit = new wxTextCtrl(this, editId, wxString::Format("%d", value), wxDefaultPosition, wxSize(80, -1));
    auto* spin = new wxSpinButton(this, spinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
    spin->SetRange(RenderToFileValues::kMinSize, RenderToFileValues::kMaxSize);
    // A spin button cannot hold a value outside its range, so the value is clamped here, while the
    // edit still shows the number as given.
    spin->SetValue(std::clamp(value, RenderToFileValues::kMinSize, RenderToFileValues::kMaxSize));
    // The arrows step from the size typed, kept within the range.
    auto sync = [edit, spin] {
        long typed = 0;
        // Text that does not parse leaves the spin where it was, and an out-of-range number pins
        // it to the nearer end.
        if (ParseInt(edit->GetValue(), typed))
            spin->SetValue(int(std::clamp<long>(typed, RenderToFileValues::kMinSize, RenderToFileValues::kMaxSize)));
    };
    edit->Bind(wxEVT_TEXT, [sync](wxCommandEvent&) { sync(); });
    // ChangeValue sends no text event, so the spin's update does not loop back through sync.
    spin->Bind(wxEVT_SPIN, [edit](wxSpinEvent& e) { edit->ChangeValue(wxString::Format("%d", e.GetPosition())); });
    row->Add(edit, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(row);
    return edit;
}

RenderToFileValues DRenderToFileDialog::Values() const {
    RenderToFileValues v;
    v.file = file_->GetValue().utf8_string();
    long size = 0;
    // Clamping before the cast keeps a large long from wrapping into a small int. Text that does
    // not parse becomes 0 and is left for Valid to judge.
    v.width = ParseInt(width_->GetValue(), size) ? int(std::clamp<long>(size, INT_MIN, INT_MAX)) : 0;
    v.height = ParseInt(height_->GetValue(), size) ? int(std::clamp<long>(size, INT_MIN, INT_MAX)) : 0;
    return v;
}

bool DRenderToFileDialog::TransferDataFromWindow() {
    // Returning false keeps the dialog open after the message.
    if (Values().Valid()) return true;
    ShowMessage("Please enter an integer between %d and %d.", RenderToFileValues::kMinSize,
                RenderToFileValues::kMaxSize);
    return false;
}

bool RenderOffscreenPixels(YView& browser, int width, int height, std::vector<uint8_t>& rgb, std::string& error) {
    // A negative result means the render failed, and the browser's error text is passed on.
    if (browser.RenderOffscreen(width, height, 24) < 0) {
        error = browser.offscreenError;
        return false;
    }
    rgb = std::move(browser.offscreenImage);
    // After the move the source is valid but unspecified; clearing makes it definitely empty.
    browser.offscreenImage.clear();
    return true;
}

bool WriteBmp24(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    // The pixels must hold width * height * 3 bytes, three per pixel, before any row is read.
    if (rgb.size() < size_t(width) * size_t(height) * 3) return false;
    DibSection dib;
    if (!dib.Create(width, height, 24)) return false;
    // BMP rows run bottom-up with blue, green, red per pixel.
    for (int y = 0; y < height; ++y) {
        // Source row y goes to DIB row height-1-y. Rows are stepped by RowBytes because BMP rows
        // are padded to four bytes: 5 pixels take 15 bytes but occupy a 16-byte row.
        unsigned char* row = dib.Bits() + size_t(height - 1 - y) * size_t(dib.RowBytes());
        const uint8_t* src = rgb.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            // Red and blue swap places, and green stays in the middle.
            row[x * 3] = src[x * 3 + 2];
            row[x * 3 + 1] = src[x * 3 + 1];
            row[x * 3 + 2] = src[x * 3];
        }
    }
    // The deleter closes the file on an early return; unique_ptr does not call it for a null
    // pointer.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    const bool written = dib.WriteBmp(file.get()) != 0 && std::fflush(file.get()) == 0 && !std::ferror(file.get());
    // release hands the file to an explicit fclose, so its result counts too: a write that fails
    // only at close still returns false.
    return std::fclose(file.release()) == 0 && written;
}

namespace {

// The formats pictures are written in, by file extension; BMP is written here,
// the others by the toolkit's image handlers.
struct ImageFormat {
    const char* extension;
    wxBitmapType type;
};
const ImageFormat kImageFormats[] = {{".bmp", wxBITMAP_TYPE_BMP}, {".dib", wxBITMAP_TYPE_BMP},
                                     {".png", wxBITMAP_TYPE_PNG}, {".jpg", wxBITMAP_TYPE_JPEG},
                                     {".jpeg", wxBITMAP_TYPE_JPEG}, {".ppm", wxBITMAP_TYPE_PNM},
                                     {".tga", wxBITMAP_TYPE_TGA}};

const ImageFormat* FormatOf(const std::string& path) {
    // Searching for the last dot or slash keeps a dot in a directory name from being taken as the
    // extension: "out.d/pic" has none, and "pic.PNG" gives ".png".
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return nullptr;
    std::string extension = path.substr(dot);
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const ImageFormat& format : kImageFormats)
        if (extension == format.extension) return &format;
    return nullptr;
}

wxImageHandler* NewHandler(wxBitmapType type) {
    switch (type) {
        case wxBITMAP_TYPE_PNG: return new wxPNGHandler;
        case wxBITMAP_TYPE_JPEG: return new wxJPEGHandler;
        case wxBITMAP_TYPE_PNM: return new wxPNMHandler;
        case wxBITMAP_TYPE_TGA: return new wxTGAHandler;
        // BMP gets no handler here, since WriteBmp24 writes it.
        default: return nullptr;
    }
}

}  // namespace

// "shot.png" is kept as it is, while "shot" becomes "shot.bmp" and "shot.gif" becomes
// "shot.gif.bmp".
std::string RenderedImagePath(const std::string& file) { return FormatOf(file) ? file : file + ".bmp"; }

bool WriteRenderedImage(const std::string& file, const std::string& name, int width, int height,
                        const std::vector<uint8_t>& rgb) {
    // The format comes from name while the bytes go to file, so the two may differ.
    const ImageFormat* format = FormatOf(name);
    if (!format || rgb.size() < size_t(width) * size_t(height) * 3) return false;
    if (format->type == wxBITMAP_TYPE_BMP) return WriteBmp24(file, width, height, rgb);
    // Each handler is added once, the first time its format is written.
    if (!wxImage::FindHandler(format->type)) wxImage::AddHandler(NewHandler(format->type));
    // false skips clearing the pixels, which are all overwritten next. wxImage stores RGB rows
    // top-down, the same layout as rgb.
    wxImage image(width, height, false);
    std::memcpy(image.GetData(), rgb.data(), size_t(width) * size_t(height) * 3);
    // The toolkit says what went wrong in a box of its own: the caller reports
    // the failure.
    wxLogNull quiet;
    return image.SaveFile(wxString::FromUTF8(file), format->type);
}

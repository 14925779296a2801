#include "app/DRenderToFileDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <memory>

#include "app/ViewHost.h"
#include "core/Ymodel.h"
#include "media/BmpImage.h"
#include "platform/RenderWindow.h"
#include "render/YD3Device.h"

namespace {

// The device's window seen at a fixed size: the device sizes its buffers from
// the client size it reads.
class FixedSizeWindow : public RenderWindow {
public:
    FixedSizeWindow(RenderWindow* window, int width, int height) : window_(window), width_(width), height_(height) {}
    void GetClientSize(int& width, int& height) const override {
        width = width_;
        height = height_;
    }
    void GetScreenOrigin(int& x, int& y) const override {
        x = y = 0;
        if (window_) window_->GetScreenOrigin(x, y);
    }
    void SetClientSize(int, int) override {}
    void SetFullScreen(bool) override {}
    bool IsFullScreen() const override { return false; }

private:
    RenderWindow* window_;
    int width_, height_;
};

}  // namespace

bool RenderToFileValues::Valid() const {
    return width >= kMinSize && width <= kMaxSize && height >= kMinSize && height <= kMaxSize;
}

DRenderToFileDialog::DRenderToFileDialog(wxWindow* parent, const RenderToFileValues& values)
    : wxDialog(parent, wxID_ANY, "Render to file") {
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "File"), 0, wxALIGN_CENTER_VERTICAL);
    file_ = new wxTextCtrl(this, 1004, wxString::FromUTF8(values.file), wxDefaultPosition, wxSize(260, -1));
    grid->Add(file_, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Width"), 0, wxALIGN_CENTER_VERTICAL);
    // The spin controls allow a wider range than the sizes, so that the
    // validation below names the bad value rather than the control clamping it.
    width_ = new wxSpinCtrl(this, 1001, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, -100000, 100000,
                            values.width);
    grid->Add(width_);
    grid->Add(new wxStaticText(this, wxID_ANY, "Height"), 0, wxALIGN_CENTER_VERTICAL);
    height_ = new wxSpinCtrl(this, 231, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, -100000, 100000,
                             values.height);
    grid->Add(height_);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxALL | wxEXPAND, 10);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(top);
}

RenderToFileValues DRenderToFileDialog::Values() const {
    RenderToFileValues v;
    v.file = file_->GetValue().utf8_string();
    v.width = width_->GetValue();
    v.height = height_->GetValue();
    return v;
}

bool DRenderToFileDialog::TransferDataFromWindow() {
    if (Values().Valid()) return true;
    ShowMessage("Please enter an integer between %d and %d.", RenderToFileValues::kMinSize,
                RenderToFileValues::kMaxSize);
    return false;
}

bool RenderOffscreenPixels(YView& browser, int width, int height, std::vector<uint8_t>& rgb, std::string& error) {
    YD3Device* device = browser.device.get();
    if (!device || !browser.DeviceReady() || !device->hwndRender) {
        error = "No device to render with";
        return false;
    }
    RenderWindow* window = device->hwndRender;
    int oldWidth = 0, oldHeight = 0;
    window->GetClientSize(oldWidth, oldHeight);
    FixedSizeWindow fixed(window, width, height);
    device->hwndRender = &fixed;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    browser.OnSize(0, width, height);
    bool drawn = browser.DeviceReady();
    if (drawn) {
        browser.Redraw();
        drawn = device->ReadFrontBuffer(rgba, w, h);
    }
    if (!drawn) error = device->errorText.empty() ? "Rendering to the image failed" : device->errorText;
    device->hwndRender = window;
    browser.OnSize(0, oldWidth, oldHeight);
    browser.MarkRedraw();
    if (!drawn) return false;
    if (w != width || h != height || rgba.size() < size_t(w) * size_t(h) * 4) {
        error = FormatText("The device drew %d x %d instead of %d x %d", w, h, width, height);
        return false;
    }
    rgb.resize(size_t(w) * size_t(h) * 3);
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
    return true;
}

bool WriteBmp24(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    if (rgb.size() < size_t(width) * size_t(height) * 3) return false;
    DibSection dib;
    if (!dib.Create(width, height, 24)) return false;
    // BMP rows run bottom-up with blue, green, red per pixel.
    for (int y = 0; y < height; ++y) {
        unsigned char* row = dib.Bits() + size_t(height - 1 - y) * size_t(dib.RowBytes());
        const uint8_t* src = rgb.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            row[x * 3] = src[x * 3 + 2];
            row[x * 3 + 1] = src[x * 3 + 1];
            row[x * 3 + 2] = src[x * 3];
        }
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    const bool written = dib.WriteBmp(file.get()) != 0 && std::fflush(file.get()) == 0 && !std::ferror(file.get());
    return std::fclose(file.release()) == 0 && written;
}

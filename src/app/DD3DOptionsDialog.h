// "Direct 3D Options" (dialog 131, modal): the device, driver, full-screen
// mode and texture format of the render device, its drawing switches and the
// memory choice, filled and applied by the view's Direct 3D command. Texture
// filtering has a check box of its own ("Smooth Textures"); the texture
// formats are shown for information only.
#pragma once

#include <string>
#include <vector>

#include "app/DialogBinder.h"

struct Direct3DOptions {
    std::vector<std::string> devices;
    std::vector<std::string> drivers;
    std::vector<std::string> modes;
    std::vector<std::string> textureFormats;
    int device = -1;
    int driver = -1;
    int mode = -1;
    int textureFormat = -1;
    int highlights = 1;
    int dither = 0;
    int stipple = 0;
    int antialias = 0;
    int softwareEngine = 0;
    int smoothTextures = 0;
    int useVideoMemory = 1;
    int d3dCulling = 0;
    std::string directXLevel = "Auto";  // exchanged as text, not applied
    std::string info;
};

// The list entry of a texture format: "Palette %d", "RGB %d %d %d" or
// "RGBA %d %d %d %d".
std::string TextureFormatText(bool palettized, int indexBits, int red, int green, int blue, int alpha);

class DD3DOptionsDialog : public BoundDialog {
public:
    DD3DOptionsDialog(wxWindow* parent, const Direct3DOptions& values);
    const Direct3DOptions& Values() const { return values_; }
    void SetValues(const Direct3DOptions& values);

private:
    Direct3DOptions values_;
};

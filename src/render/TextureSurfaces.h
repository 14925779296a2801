// Texture surfaces from images: the conversion of image pixels into a device
// texture format (palette indices, packed RGB(A)), palettes through the
// brightening table, colour keys; reading surfaces back and binary PPM files.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d/DxObjects.h"

class ImageBuffer;

// The brightening table every written palette entry passes through.
const uint8_t* TextureBrighteningTable();

// A new system-memory surface (with 'levels' > 1 a mip chain, level 0 filled)
// holding the converted image; null on failure. Image rows are stored in
// their order. The colour key (the converted transparent colour, or the
// transparent index) goes to *colourKey.
IDirectDrawSurface* CreateTextureSurface(IDirectDraw* dd, int imageFormat, int width, int height,
                                         const unsigned char* pixels, int paletteCount,
                                         const unsigned char* palette, const DDSURFACEDESC& format, DWORD caps,
                                         int transparentIndex, const uint8_t* transparentColour,
                                         DDCOLORKEY* colourKey, int levels);

// Converts the image into an existing surface (a mip level). A palette
// surface keeps its palette and so refuses an RGB image.
bool FillTextureSurface(IDirectDrawSurface* surface, int imageFormat, int width, int height,
                        const unsigned char* pixels, int paletteCount, const unsigned char* palette,
                        const DDSURFACEDESC& format, const uint8_t* transparentColour, DDCOLORKEY* colourKey);

// Copies a palette or RGB surface into the image (Index8 or RGB24), rows
// reversed; the palette (or the surface's own) gives an Index8 image's colours.
bool ReadSurfaceImage(ImageBuffer* image, IDirectDrawSurface* surface, IDirectDrawPalette* palette);

// Binary PPM: the first line must be exactly "P6" and a newline; '#' lines are
// skipped; then "width height", the maximum value, and width x height x 3
// bytes in file order. Sizes whose bytes exceed the file are refused.
bool ReadPpmFile(const char* path, int& width, int& height, std::vector<uint8_t>& pixels);
IDirectDrawSurface* LoadPpmSurface(IDirectDraw* dd, const char* path, const DDSURFACEDESC& format, DWORD caps);

// Windows bitmaps: the loader that turns any bitmap variant into packed RGB, and a
// 256-colour memory bitmap that can save itself as an 8-bit BMP file. The plain
// BMP reader into an ImageBuffer is ReadBmpFile (ImageReaders.h).
#pragma once

#include <cstdint>
#include <cstdio>

struct GlImageRecord;

// Reads a BMP file (or a packed bitmap without file header) of any variant: core
// or information header, 1, 4, 8, 16, 24 or 32 bits, uncompressed, run-length
// encoded or with bit-field masks, bottom-up or top-down. The result is a record of
// packed bottom-up RGB rows (3 components), or null after an error report.
GlImageRecord* LoadDibAsRgb(const char* path);

// Bitmap information header as it is stored in BMP files (40 bytes).
struct DibInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t coloursUsed = 0;
    uint32_t coloursImportant = 0;
};

// One colour of a logical palette.
struct PaletteColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
};

// A bottom-up device-independent bitmap in memory with a 256-entry colour table
// (blue, green, red, 0 per entry). Rows are padded to 4 bytes.
class DibSection {
public:
    DibSection() = default;
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;
    virtual ~DibSection();

    // Writes the bitmap as a BMP file to an open file: 1, or 0 when a write fails.
    virtual int WriteBmp(FILE* file);
    // Writes the bitmap to path; with an empty path the Save As question picks one.
    // 1 when written; 0 when cancelled or the file cannot be created or written
    // (reported as a warning).
    virtual int SaveAs(const char* path);

    // Releases a previous bitmap and makes a new one; 1 on success, else 0.
    int Create(int w, int h, int bitCount);
    // Copies the whole bitmap into target at (x, y), clipped to target; both must
    // have the same bit count.
    void Draw(DibSection& target, int x, int y) const;
    // Copies up to 256 palette colours into the colour table.
    void SetPalette(const PaletteColour* colours, int count);

    unsigned char* Bits() const { return bits_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int RowBytes() const;
    const DibInfoHeader& Header() const { return header_; }
    const unsigned char* ColourTable() const { return colourTable_; }

private:
    void Release();

    DibInfoHeader header_;
    unsigned char colourTable_[256 * 4] = {};
    unsigned char* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

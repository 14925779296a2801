// Image files by file-type code: one dispatch to the readers, the load flags that
// choose which pixel formats a caller takes as they are, and the entry points that
// deliver an ImageBuffer or a GlImageRecord. The file-type code alone picks the
// reader; the content is never sniffed here.
#pragma once

#include <cstdint>

class ImageBuffer;

// GL format enumerants used by GlImageRecord.
enum : uint32_t {
    kGlRgb = 0x1907,
    kGlRgba = 0x1908,
    kGlLuminance = 0x1909,
    kGlLuminanceAlpha = 0x190A,
};

// A decoded picture handed to a receiver that takes the pixels over. Rows are
// bottom-up and packed without gaps. The record is allocated with new and the
// pixels with std::malloc: the receiver frees the pixels (std::free) and then the
// record (delete), or calls FreeGlImageRecord for both.
struct GlImageRecord {
    uint32_t glFormat = kGlRgb;
    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 0;  // bytes per pixel
    unsigned char* pixels = nullptr;
};

// Frees the pixels (when freePixels) and the record; null is allowed.
void FreeGlImageRecord(GlImageRecord* record, bool freePixels = true);

// Load flags: bit n (n a pixel format code of ImageBuffer) keeps images of that
// format as they are.
enum : uint32_t {
    kImageKeepBitmap1 = 0x2,     // keep 1-bit BMP indices (else 8-bit indices)
    kImageKeepGrey = 0x4,        // keep grey images
    kImageKeepIndex4 = 0x8,      // keep 4-bit BMP indices (else 8-bit indices)
    kImagePaletteOutput = 0x10,  // keep palette images, dither true colour where asked
    kImageKeepRgb = 0x100,       // keep RGB images while palette output is on
    kImageKeepRgba = 0x400,      // keep RGBA; make RGBA from grey+alpha and keyed palettes
    kImageKeepGreyAlpha = 0x2000,
    kImageDefaultLoadFlags = 0x2504,
};

// The process-wide default load flags (initially 0x2504). Set returns the new value.
uint32_t GetImageLoadFlags();
uint32_t SetImageLoadFlags(uint32_t flags);

// Reads the file with the reader of the file-type code into an initialised image
// whose loadFlags are set. The reader's result (0 or more success) or a negative
// code of ImageBuffer; -8 for a code without a reader. Rows end up bottom-up except
// for PPM files, whose rows stay in file order.
int ReadImageFile(int fileType, const char* path, ImageBuffer* image);

// Reads the file for a texture: power-of-two rescale, then palette images without
// 0x10 and grey images without 0x4 become RGB. The result of the read, of the
// rescale or of the last conversion.
int ReadImageForTexture(int fileType, const char* path, ImageBuffer* image, int minWidth,
                        int minHeight, int maxWidth, int maxHeight, bool square, bool filter,
                        uint32_t loadFlags);

// Option bits of ReadImageWithOptions.
enum : uint32_t {
    kImageOptionScale = 0x1,
    kImageOptionSquare = 0x2,
    kImageOptionFilter = 0x8,
};

// Reads the file and converts it by the load flags; a failed read leaves the
// image without pixels, which is how the caller sees the failure.
void ReadImageWithOptions(int fileType, const char* path, ImageBuffer* image, int minWidth,
                          int minHeight, int maxWidth, int maxHeight, uint32_t loadFlags,
                          uint32_t options);

// The side that pictures read into records (the pixels of Image nodes, which
// the renderer makes textures of) are wanted at, at most: a PNG or JPEG at
// least twice as large on both sides is decoded at a whole fraction of its
// size no smaller than this (see ImageBuffer::decodeWidth). Textures are no
// larger; a picture of tens of millions of pixels would take seconds to copy
// and scale on the frame loop.
constexpr int kRecordDecodeSide = 2048;

// Reads the file with the process-wide load flags into a new record. 1 with a
// record, else the reader's negative code (record null). convertedToRgba tells
// that a palette image with a transparent colour became RGBA; grey that the
// picture is all grey. Large pictures are decoded reduced (kRecordDecodeSide).
int ReadImageRecord(int fileType, const char* path, GlImageRecord** record,
                     bool* convertedToRgba, bool* grey);

// The synchronous image reader: BMP (code 11) and SGI (code 12) files through their
// direct RGB loaders, every other code through ReadImageRecord. A record, or null.
// The narrow form takes a UTF-8 path; the wide form a UTF-16 path.
GlImageRecord* ReadImageAsGlImage(int fileType, const char* path);
GlImageRecord* ReadImageAsGlImage(int fileType, const char16_t* widePath);

// What ReadImageAsGlImage would deliver, without keeping the pixels.
struct ImageInfo {
    bool hasAlpha = false;
    bool converted = false;
    bool grey = false;
    uint8_t components = 0;
    uint16_t glFormat = 0;
};
// 0 with the information filled, or the reader's negative code (0 for BMP and SGI
// files, whose loaders give no code; info then stays unfilled).
int GetImageInfo(int fileType, const char* path, ImageInfo* info);

// 1 when the text after the path's last '.', lower-cased, equals the lower-case
// extension; 0 otherwise and when the path has no '.'.
int HasExtension(const char* path, const char* extension);

// GIF 87a/89a files: the block and extension structure, the variable-length LZW
// decoder, and the animation that plays every image of a file onto its logical
// screen. ReadGifImage (ImageReaders.h) reads only the first image.
#pragma once

#include "base/YArray.h"

#include <cstdint>
#include <cstdio>

struct ImageBuffer;

// The state of one read: block structure, graphic control values, colour table
// and LZW tables. Large (about 30 KB); the readers keep it on the heap.
struct GifDecoder {
    FILE* file = nullptr;
    int32_t zeroDataBlock = 0;  // the last sub-block length read was 0
    int32_t mode = 0;           // 0 single image, 1 animation

    struct GraphicControl {
        int32_t transparent = -1;
        int32_t delayTime = 0;  // hundredths of a second
        int32_t inputFlag = 0;
        int32_t disposal = 0;
    };
    GraphicControl control;
    GraphicControl firstControl;  // from an extension before the first image

    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t hasGlobalTable = 0;
    unsigned char colourTable[3][256] = {};
    int32_t colourCount = 0;
    int32_t background = 0;
    int32_t aspectRatio = 0;

    // LZW state.
    int32_t curBit = 0;
    int32_t lastBit = 0;
    int32_t lastByte = 0;
    int32_t done = 0;
    int32_t fresh = 0;
    int32_t codeSize = 0;
    int32_t setCodeSize = 0;
    int32_t maxCode = 0;
    int32_t maxCodeSize = 0;
    int32_t firstCode = 0;
    int32_t oldCode = 0;
    int32_t clearCode = 0;
    int32_t endCode = 0;
    int32_t prefix[4096] = {};
    int32_t suffix[4096] = {};
    int32_t stack[8192] = {};
    int32_t stackTop = 0;
    unsigned char buffer[280] = {};

    const char* path = "";  // for diagnostics
};

// Reads one extension block after its label. Returns 0.
int GifExtension(GifDecoder& decoder, int label);
// Next code of codeSize bits; with init the bit reader is reset (0). -1 when the
// data are exhausted.
int GifReadCode(GifDecoder& decoder, int codeSize, bool init);
// Next pixel index; with init the decoder starts with decoder.setCodeSize (0, or
// -1 for an unusable minimum code size). -1 on exhausted or bad data, -2 at the end
// code.
int GifLzwNext(GifDecoder& decoder, bool init);
// Reads the image data of one image into image (format 4, width x height, top row
// first) or, with skip, reads past it. 0, -7 when the LZW start fails, or an error
// of ImageBuffer::Alloc.
int ReadGifImageData(GifDecoder& decoder, ImageBuffer* image, int width, int height,
                     int colourCount, const unsigned char (*table)[256], bool interlace,
                     bool skip);

// Every frame of a GIF file as a full-screen picture with its start time.
struct GifAnimation {
    YArray<ImageBuffer*> frames;
    YArray<int32_t> startTimes;  // milliseconds
    float totalTime = 0;         // seconds
    int32_t width = 0;           // final frame size
    int32_t height = 0;
    int32_t stop = 0;            // set by another party to end a running Read
    int32_t scale = 0;           // rescale the first frame to powers of two
    int32_t square = 0;
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    uint32_t loadFlags = 0;

    GifAnimation() = default;
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;
    ~GifAnimation() { Clear(); }

    void Init();
    // 2 normal end, 3 stopped, -6, -5, -7 (no frame), -2, or a frame's decode error.
    int Read(const char* path);
    int FrameAtTime(float seconds) const;
    void Clear();
    void ScaleFrames(int maxW, int maxH, bool squareFrames);
    void ConvertFrames(bool rgba);
};

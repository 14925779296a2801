// The image file readers behind ReadImageFile. Each fills an initialised
// ImageBuffer from the file at path and returns its result code (0 or more on
// success, a negative ImageResult on failure). A failed read leaves the image
// without pixels, except where a reader says that a short file keeps the pixels
// read so far.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ImageBuffer;

// Windows bitmap with a 40-byte (or longer) information header, uncompressed.
// Rows bottom-up as stored, blue-green-red as stored. 0 on success.
int ReadBmpFile(ImageBuffer* image, const char* path);
// First image of a GIF 87a/89a file, top row first, as a palette image. 0 on success.
int ReadGifImage(ImageBuffer* image, const char* path);
// Truevision Targa, always RGB, top row first. 0 on success, -1 on any failure.
int ReadTargaFile(ImageBuffer* image, const char* path);
// Binary PPM ("P6"), RGB, rows in file order (top first). 1 on success.
int ReadPpmFile(ImageBuffer* image, const char* path);
// PNG through libpng, rows bottom-up. 0 on success.
int ReadPngFile(const char* path, ImageBuffer* image);
// JPEG through libjpeg, rows bottom-up. 1 on success.
int ReadJpegFile(ImageBuffer* image, const char* path);

// Tells the current Reporter's trace slot why an image file was refused:
// "Image file '<path>': <text>".
void ReportImageProblem(const char* path, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Reports an error of an image reader through the current Reporter.
void ReportImageError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A message of an image reader kept back: an error or a trace line.
struct ImageMessage {
    bool error = false;
    std::string text;
};
// While one lives, the image readers of its thread keep their messages in the
// list instead of saying them: a reader on a worker thread never touches a
// Reporter. The innermost capture of a thread collects.
class ImageMessageCapture {
public:
    explicit ImageMessageCapture(std::vector<ImageMessage>* into);
    ~ImageMessageCapture();
    ImageMessageCapture(const ImageMessageCapture&) = delete;
    ImageMessageCapture& operator=(const ImageMessageCapture&) = delete;

private:
    std::vector<ImageMessage>* previous_;
};

// An image file open for reading, closed when the handle goes.
struct ImageFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using ImageFileHandle = std::unique_ptr<std::FILE, ImageFileCloser>;
// Opens the file at path for binary reading; null, with "cannot be opened"
// reported, when it cannot be opened.
ImageFileHandle OpenImageFile(const char* path);

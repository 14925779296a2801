// Pictures read for textures on worker threads, so that the window keeps
// drawing while large pictures decode. A job reads one file with
// ReadImageForTexture into a picture of its own; the user-interface thread
// looks at the job at a point of its frame, takes the picture when it is done
// and says the reader's messages through its Reporter then. Workers touch
// neither a Reporter nor the scene nor the device: what a reader reports on a
// worker waits in the job (ImageMessageCapture).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/ImageBuffer.h"
#include "media/ImageReaders.h"

class Reporter;

// The arguments of ReadImageForTexture.
struct PictureRead {
    int fileType = 0;
    std::string path;
    int minWidth = 1, minHeight = 1, maxWidth = 0, maxHeight = 0;
    bool square = false, filter = true;
    uint32_t loadFlags = 0;
};

class PictureJob {
public:
    explicit PictureJob(PictureRead read) : read(std::move(read)) {}
    // A picture nobody took is freed with the job.
    ~PictureJob() { image_.FreeAll(); }
    PictureJob(const PictureJob&) = delete;
    PictureJob& operator=(const PictureJob&) = delete;

    bool Done() const { return done_.load(std::memory_order_acquire); }
    // Once done (user-interface thread): ReadImageForTexture's result; the
    // picture goes to image (released by the caller), and the reader's
    // messages are said through sink (none: kept back).
    int Take(ImageBuffer* image, Reporter* sink);

    const PictureRead read;

private:
    friend class PictureWorkers;
    void Run();
    std::atomic<bool> done_{false};
    int result_ = 0;
    ImageBuffer image_;
    std::vector<ImageMessage> messages_;
};

// Starts a job on the decode workers (a few threads, started on first use).
std::shared_ptr<PictureJob> StartPictureRead(PictureRead read);
// The jobs started and not yet done.
int PicturesDecoding();
// Waits until every job started so far is done (tests, a renderer that wants
// every picture in its first frame); false on time-out.
bool WaitForPictures(int timeoutMs);

// Posted (no references) to the loader's main view window when a job is done,
// so that the window draws again and the texture takes its picture.
constexpr uint32_t kPictureReadMessage = 0x466;

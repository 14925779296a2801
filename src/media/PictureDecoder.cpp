/*
 * Runs picture reads on a small pool of worker threads. StartPictureRead queues a shared job, and
 * a worker runs ReadImageForTexture with the reader's messages collected in the job. The worker
 * then marks the job done with release ordering, so the acquire in Done lets the user-interface
 * thread see the picture and result. Take moves the picture out and replays the messages. A
 * pending count, lowered after each job, is what PicturesDecoding and WaitForPictures read.
 */
#include "media/PictureDecoder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/Reporter.h"
#include "media/ImageFile.h"
#include "media/YFile.h"
#include "platform/MessageQueue.h"

void PictureJob::Run() {
    {
        // The capture's scope closes before done_ is set, so nothing writes messages_ once the
        // user-interface thread may read them.
        ImageMessageCapture capture(&messages_);
        image_.Init();
        result_ = ReadImageForTexture(read.fileType, read.path.c_str(), &image_, read.minWidth, read.minHeight,
                                      read.maxWidth, read.maxHeight, read.square, read.filter, read.loadFlags);
    }
    done_.store(true, std::memory_order_release);
}

int PictureJob::Take(ImageBuffer* image, Reporter* sink) {
    *image = image_;
    // The job keeps an empty picture, so its destructor's FreeAll leaves the caller's pixels
    // alone.
    image_ = ImageBuffer();
    if (sink) {
        for (const ImageMessage& m : messages_)
            m.error ? ReportError(sink, "%s", m.text.c_str()) : ReportTrace(sink, "%s", m.text.c_str());
        // Without a sink the messages stay for a later Take.
        messages_.clear();
    }
    return result_;
}

// The worker threads and their queue. A job whose only holder is the queue
// (its texture went) is dropped unread.
class PictureWorkers {
public:
    static PictureWorkers& Instance() {
        static PictureWorkers workers;
        return workers;
    }

    void Start(std::shared_ptr<PictureJob> job) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(job));
        ++pending_;
        // Decoding is memory-bound as much as anything: a few threads.
        const size_t wanted = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
        // A thread is added only while pending jobs outnumber threads. Threads are never retired
        // before shutdown.
        if (threads_.size() < wanted && threads_.size() < size_t(pending_)) threads_.emplace_back([this] { Work(); });
        wake_.notify_one();
    }

    int Pending() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pending_;
    }

    bool Wait(int timeoutMs) {
        std::unique_lock<std::mutex> lock(mutex_);
        return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return pending_ == 0; });
    }

    ~PictureWorkers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            // Queued jobs are dropped unread, and workers return at their next check of stopping_.
            queue_.clear();
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

private:
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            std::shared_ptr<PictureJob> job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            // A use count above 1 means a holder besides this worker remains. Otherwise the job is
            // only marked done.
            const bool wanted = job.use_count() > 1;
            if (wanted) job->Run();
            else job->done_.store(true, std::memory_order_release);
            job.reset();
            if (wanted) {
                if (const WindowHandle window = TheLoader().mainViewWindow.load()) {
                    PostedMessage m;
                    m.window = window;
                    m.message = kPictureReadMessage;
                    MessageQueue::Instance().Post(m);
                }
            }
            lock.lock();
            // The count drops only after the job ran and its message was posted, so Wait returns
            // once every result is ready.
            if (--pending_ == 0) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::shared_ptr<PictureJob>> queue_;
    std::vector<std::thread> threads_;
    int pending_ = 0;
    bool stopping_ = false;
};

std::shared_ptr<PictureJob> StartPictureRead(PictureRead read) {
    auto job = std::make_shared<PictureJob>(std::move(read));
    PictureWorkers::Instance().Start(job);
    return job;
}

int PicturesDecoding() { return PictureWorkers::Instance().Pending(); }

bool WaitForPictures(int timeoutMs) { return PictureWorkers::Instance().Wait(timeoutMs); }

#include "media/MultimediaStream.h"

#include <algorithm>

#include "base/Reporter.h"
#include "media/YSoundDevice.h"

namespace {

// The most sound held while no video frame is queued.
constexpr double kAudioMaxSeconds = 10;

// Each failed step is reported with the call it stands for and FFmpeg's code.
void Warn(Reporter* reporter, const char* call, int code) {
    ReportWarning(reporter, "%s  failed with HRESULT(0x%8.8X)\n", call, unsigned(code));
}

constexpr const char* kCreateFailed =
    "CoCreateInstance(CLSID_AMMultiMediaStream, NULL, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream, (void "
    "**)&pAMStream)";
constexpr const char* kInitialiseFailed = "pAMStream->Initialize(STREAMTYPE_READ, 0, NULL)";
constexpr const char* kAddVideoFailed = "pAMStream->AddMediaStream(pDD, &MSPID_PrimaryVideo, 0, NULL)";
constexpr const char* kOpenFailed = "pAMStream->OpenMoniker(pBindCtx,pMoniker, 0)";
constexpr const char* kVideoInterfaceFailed =
    "pPrimaryVidStream->QueryInterface(IID_IDirectDrawMediaStream, (void **)&pDDStream)";
constexpr const char* kSampleFailed = "pDDStream->CreateSample(NULL, NULL, 0, &pSample)";
constexpr const char* kSurfaceFailed = "pSample->GetSurface(&pSurface, &rect)";

// FFmpeg's code for memory that ran out (AVERROR(ENOMEM)), for a failure the
// decoder did not name.
constexpr int kOutOfMemory = -12;

}  // namespace

// Hands the decoder's frames and sound to the queues of the generation it
// decodes for, their times moved by the passes already played (looping); a
// newer generation drops them. Notes where the pass's content ends.
class MultimediaStream::Sink : public platform::MovieDecoder::Output {
public:
    Sink(MultimediaStream& stream, int64_t generation, double offset, double& end)
        : stream_(stream), generation_(generation), offset_(offset), end_(end) {}
    void Frame(std::vector<uint8_t>&& rgb, double time) override {
        end_ = std::max(end_, time);
        MultimediaStream::Frame f;
        f.rgb = std::move(rgb);
        f.time = offset_ + time;
        f.generation = generation_;
        std::lock_guard<std::mutex> lock(stream_.mutex_);
        if (stream_.generation_ == generation_) stream_.queue_.push_back(std::move(f));
    }
    void Sound(std::vector<uint8_t>&& pcm, double time) override {
        const double bytesPerSecond = double(stream_.audioRate_) * stream_.audioChannels_ * 2;
        if (bytesPerSecond > 0) end_ = std::max(end_, time + double(pcm.size()) / bytesPerSecond);
        AudioChunk chunk;
        chunk.pcm = std::move(pcm);
        chunk.time = offset_ + time;
        chunk.generation = generation_;
        std::lock_guard<std::mutex> lock(stream_.mutex_);
        if (stream_.generation_ != generation_) return;
        stream_.audioBytes_ += chunk.pcm.size();
        stream_.audio_.push_back(std::move(chunk));
    }

private:
    MultimediaStream& stream_;
    int64_t generation_;
    double offset_;
    double& end_;
};

MultimediaStream::MultimediaStream() = default;

MultimediaStream::~MultimediaStream() { Release(); }

int MultimediaStream::Open(int32_t, const char* path, MovieFrameTarget* target, Reporter* reporter) {
    Release();
    if (!path || !*path) return -1;
    using Step = platform::MovieDecoder::OpenStep;
    platform::MovieDecoder::OpenFailure failure;
    auto fit = [target](int* width, int* height) {
        if (target) target->FitFrameSize(width, height, 256);
    };
    std::unique_ptr<platform::MovieDecoder> d = platform::MovieDecoder::Open(path, fit, &failure);
    if (!d) {
        switch (failure.step) {
        case Step::kModule: ReportWarning(reporter, "%s", failure.text.c_str()); break;
        case Step::kCreate: Warn(reporter, kCreateFailed, failure.code); break;
        case Step::kOpen: Warn(reporter, kOpenFailed, failure.code); break;
        case Step::kStreamInfo: Warn(reporter, kInitialiseFailed, failure.code); break;
        case Step::kNoStream: Warn(reporter, kAddVideoFailed, failure.code); break;
        case Step::kFrameSize: Warn(reporter, kSurfaceFailed, failure.code); break;
        case Step::kVideoCodec: Warn(reporter, kVideoInterfaceFailed, failure.code); break;
        case Step::kBuffers: Warn(reporter, kSampleFailed, failure.code); break;
        case Step::kSoundTrack:
            ReportError(reporter, "Adding default AUDIO renderer failed with HRESULT(0x%8.8X)\n",
                        unsigned(failure.code));
            break;
        case Step::kNone: Warn(reporter, kCreateFailed, kOutOfMemory); break;
        }
        return -1;
    }
    duration_ = d->Duration();
    if (d->HasVideo()) {
        width_ = d->Width();
        height_ = d->Height();
        hasVideo_ = true;
    }
    if (d->HasAudio()) {
        hasAudio_ = true;
        audioRate_ = d->AudioRate();
        audioChannels_ = d->AudioChannels();
    } else if (d->AudioUnplayable()) {
        // The movie plays on without its sound.
        ReportError(reporter, "Adding default AUDIO renderer failed with HRESULT(0x%8.8X)\n",
                    unsigned(d->AudioFailureCode()));
    }
    decoder_ = std::move(d);
    thread_ = std::thread([this] { Run(); });
    return 0;
}

void MultimediaStream::Release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    decoder_.reset();
    SetAudioEmitter(nullptr);
    queue_.clear();
    audio_.clear();
    audioBytes_ = 0;
    quit_ = ended_ = looping_ = false;
    hasVideo_ = haveCurrent_ = hasAudio_ = false;
    audioRate_ = audioChannels_ = 0;
    duration_ = 0;
    width_ = height_ = 0;
    current_ = Frame();
    framesTaken_ = 0;
}

void MultimediaStream::Run() {
    platform::MovieDecoder& d = *decoder_;
    int64_t generation = -1;
    bool finished = false;
    // The start of the pass being decoded, and where its content ends so far
    // (-1: nothing decoded in this pass yet). A pass with content can be
    // followed by another one.
    double offset = 0, end = -1;
    auto passLength = [&] { return end >= 0 ? std::max(duration_, end) : 0.0; };
    for (;;) {
        bool looping = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] {
                if (quit_ || generation_ != generation) return true;
                // At the end: on only when the stream loops from now on.
                if (finished) return looping_ && passLength() > 0;
                // Sound is read ahead of the media time by a second; further
                // while the video waits for its next frame (tracks stored far
                // apart), up to kAudioMaxSeconds.
                const double sound = QueuedAudioSeconds();
                if (!hasVideo_) return sound < kAudioAheadSeconds;
                return queue_.size() < kQueueFrames &&
                       (sound < kAudioAheadSeconds || (queue_.empty() && sound < kAudioMaxSeconds));
            });
            if (quit_) return;
            if (generation_ != generation) {
                const bool first = generation < 0;
                generation = generation_;
                lock.unlock();
                if (!first) d.Rewind();
                finished = false;
                offset = 0;
                end = -1;
                continue;
            }
            looping = looping_;
        }
        if (!finished) {
            Sink sink(*this, generation, offset, end);
            if (d.Decode(sink)) continue;
        }
        // The end, or a stream that cannot be decoded further. A looping
        // stream whose pass gave something starts its next pass at once.
        if (looping && passLength() > 0) {
            d.Rewind();
            offset += passLength();
            end = -1;
            finished = false;
            std::lock_guard<std::mutex> lock(mutex_);
            if (generation_ == generation) ended_ = false;
            continue;
        }
        finished = true;
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation_ == generation) ended_ = true;
    }
}

double MultimediaStream::QueuedAudioSeconds() const {
    return audioRate_ > 0 ? double(audioBytes_) / (double(audioRate_) * audioChannels_ * 2) : 0;
}

void MultimediaStream::SetLooping(bool looping) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (looping_ == looping) return;
        looping_ = looping;
    }
    // A decoder that stopped at the end goes on when the stream now loops.
    wake_.notify_all();
}

void MultimediaStream::SetAudioEmitter(YSoundEmitter* emitter) {
    if (emitter) emitter->AddRef();
    StopAudio();
    if (emitter_) {
        emitter_->Release();  // its voice goes now; the device's list may hold the rest a while
        emitter_->Unref();
    }
    emitter_ = emitter;
}

void MultimediaStream::StopAudio() {
    if (emitter_ && emitterPlaying_) emitter_->Stop();
    emitterPlaying_ = false;
}

void MultimediaStream::PumpAudio(double mediaTime) {
    bool wrote = false, taken = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!audio_.empty()) {
            AudioChunk& front = audio_.front();
            if (front.generation == generation_) {
                if (front.time > mediaTime + kAudioLeadSeconds) break;
                if (emitter_) {
                    const int size = int(front.pcm.size());
                    const int capacity = emitter_->GetBufferBytes();
                    // A full ring reads as empty: leave one byte free.
                    if (size < capacity && emitter_->GetQueuedBytes() + size >= capacity) break;
                    if (size < capacity && emitter_->WriteStream(front.pcm.data(), size) == 0) wrote = true;
                }
            }
            audioBytes_ -= front.pcm.size();
            audio_.pop_front();
            taken = true;
        }
    }
    if (taken) wake_.notify_all();
    if (wrote && !emitterPlaying_) {
        emitter_->Play(false, 0);
        emitterPlaying_ = true;
    }
}

bool MultimediaStream::TakeFrame(double mediaTime) {
    if (hasAudio_) PumpAudio(mediaTime);
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!queue_.empty()) {
            Frame& front = queue_.front();
            if (front.generation == generation_ && front.time > mediaTime + 1e-6) break;
            if (front.generation == generation_) {
                current_ = std::move(front);
                haveCurrent_ = changed = true;
                ++framesTaken_;
            }
            queue_.pop_front();
        }
    }
    if (changed) wake_.notify_all();
    return changed;
}

bool MultimediaStream::TakeFirstFrame() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (haveCurrent_) return false;
        while (!queue_.empty() && queue_.front().generation != generation_) queue_.pop_front();
        if (queue_.empty()) return false;
        current_ = std::move(queue_.front());
        queue_.pop_front();
        haveCurrent_ = true;
        ++framesTaken_;
    }
    wake_.notify_all();
    return true;
}

bool MultimediaStream::AtEnd() {
    std::lock_guard<std::mutex> lock(mutex_);
    return (!hasVideo_ && !hasAudio_) || (ended_ && queue_.empty() && audio_.empty());
}

void MultimediaStream::Rewind() {
    StopAudio();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        queue_.clear();
        audio_.clear();
        audioBytes_ = 0;
        ended_ = false;
        framesTaken_ = 0;
    }
    wake_.notify_all();
}

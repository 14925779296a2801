// MovieTexture: the time rules over GIF animations and still pictures, and
// movies decoded from files written by the test, drawn on a full-view quad of
// an offscreen browser whose clock the test sets.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/BrowserFixture.h"
#include "media/ImageFixtures.h"
#include "media/MultimediaStream.h"
#include "media/SoundFixtures.h"
#include "media/YDSSoundDevice.h"
#include "media/YSoundDevice.h"
#include "nodes/media/YvMovieTexture.h"
#include "support/CapturingReporter.h"
#include "support/Corpus.h"
#include "support/LoaderFixture.h"
#include "support/MovieWriter.h"
#include "support/TestHttpServer.h"
#include "support/TestClock.h"
#include "vrml/YTraversal.h"
#include "render/YRenderStateTraversal.h"

using namespace browsertest;
using imagetest::Gif;
using imagetest::GifFrame;

namespace {

constexpr uint32_t kColours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

std::vector<int> Rgb(uint32_t c) { return {int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

// Four frames of one second: red, green, blue, white.
bool WriteFourSeconds(const std::string& path) {
    return movietest::WriteMovie(path, 8, 8, 1, 4, [](int i) { return kColours[i]; });
}

std::string MovieWorld(const std::string& movie) {
    return "#VRML V2.0 utf8\n"
           "Viewpoint { position 0 0 1 }\n"
           "NavigationInfo { headlight FALSE }\n"
           "Shape { appearance Appearance { texture DEF M " +
           movie +
           " }\n"
           " geometry IndexedFaceSet { coord Coordinate { point [-1 -1 0, 1 -1 0, 1 1 0, -1 1 0] }\n"
           "  coordIndex [0 1 2 3 -1] texCoord TextureCoordinate { point [0 0, 1 0, 1 1, 0 1] } } }\n";
}

// A browser showing the world at the clock's time.
struct MovieBrowser {
    explicit MovieBrowser(const std::string& movie, double now) : clock(now) {
        EXPECT_EQ(b.Start(), 0) << b.error;
        EXPECT_TRUE(WriteFourSeconds(b.files / "four.avi"));
        WriteFile(b.files / "w.wrl", MovieWorld(movie));
        EXPECT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
        b.view->Redraw();
        movie_ = static_cast<YvMovieTexture*>(b.view->GetScene()->findNode(YvAtom("M")));
    }
    // Draws until the centre shows colour (the decoder runs on its own
    // thread); whether it did.
    bool ShowsWithin(const std::vector<int>& colour) {
        for (int i = 0; i < 300; ++i) {
            b.view->Redraw();
            if (Near(b.Pixel(32, 32), colour, 8)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    YvMovieTexture* movie() const { return movie_; }

    SetClockTo clock;
    Browser b;
    YvMovieTexture* movie_ = nullptr;
};

// A render traversal over the browser's render state that loads movies.
struct Walk {
    explicit Walk(Browser& b) {
        t.renderState = b.view->renderState.get();
        t.browser = b.view.get();
        t.loadMovies = 2;
    }
    YRenderStateTraversal t;
};

YvRef<YvMovieTexture> LoadedMovie(Browser& b, const std::vector<std::string>& urls, Walk& w) {
    YvRef<YvMovieTexture> node(new YvMovieTexture());
    std::vector<const char*> texts;
    for (const std::string& u : urls) texts.push_back(u.c_str());
    node->url.setValues(int32_t(texts.size()), texts.data());
    for (int i = 0; i < 5 && node->request.state != YFileRequest::kRead; ++i) node->LoadStep(w.t);
    return node;
}

}  // namespace

TEST(YvMovieTextureTime, GifFramesFollowSpeedAndActivityTheNaturalDuration) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    std::vector<GifFrame> frames(3);
    for (int i = 0; i < 3; ++i) {
        frames[size_t(i)].pixels = {i};
        frames[size_t(i)].delay = 10;
        frames[size_t(i)].control = true;
    }
    WriteFile(b.files / "three.gif", Gif(1, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, frames));
    Walk w(b);
    YvRef<YvMovieTexture> node = LoadedMovie(b, {b.files / "three.gif"}, w);
    ASSERT_EQ(node->mode, YvMovieTexture::kGif);
    EXPECT_NEAR(node->duration.getValue(), 0.3, 1e-6);
    node->speed.setValue(2);
    struct Step {
        double t;
        int frame;
        bool active;
    };
    // Positions 0, 0.2, 0.32, 0.76 and 0.86 s in an animation of 0.3 s.
    for (const Step& s : std::vector<Step>{{0.0, 0, true}, {0.1, 2, true}, {0.16, 0, true}, {0.38, 1, false},
                                           {0.43, 2, false}}) {
        node->OnTimeChange(s.t);
        EXPECT_EQ(node->frameIndex, s.frame) << s.t;
        EXPECT_EQ(node->isActive.getValue(), s.active) << s.t;
    }
}

TEST(YvMovieTextureTime, AnAnimationPastTheByteCapIsABadFile) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    // Many one-pixel frames on a large screen: each frame is kept at the
    // screen's (texture) size. The pixel limit, which would otherwise end the
    // animation early with the frames read so far, is raised so that the
    // byte cap decides.
    imagetest::PixelLimitScope limit(int64_t(1) << 30);
    std::vector<GifFrame> frames(160);
    for (GifFrame& f : frames) {
        f.pixels = {1};
        f.delay = 5;
        f.control = true;
    }
    WriteFile(b.files / "many.gif", Gif(1024, 1024, {0x000000, 0xFF0000}, frames));
    WriteFile(b.files / "few.gif", Gif(1024, 1024, {0x000000, 0xFF0000}, {frames[0], frames[1]}));
    testsupport::CapturingReporter reporter;
    reporter.verbose = 1;
    Walk w(b);
    YvRef<YvMovieTexture> node = LoadedMovie(b, {b.files / "many.gif", b.files / "few.gif"}, w);
    EXPECT_EQ(node->mode, YvMovieTexture::kGif);
    EXPECT_EQ(node->request.urlIndex, 1) << "the next url after the bad file";
    EXPECT_EQ(node->frameCount, 2);
    ASSERT_FALSE(reporter.errors.empty());
    EXPECT_NE(reporter.errors[0].find("many.gif\" (-5)"), std::string::npos) << reporter.errors[0];
}

TEST(YvMovieTextureTime, AStillPictureLastsAThirdOfASecondAndStopTimeRules) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    imagetest::Bmp bmp;
    bmp.bits = {0, 0, char(0xFF), 0};
    WriteFile(b.files / "still.bmp", bmp.Build());
    Walk w(b);
    YvRef<YvMovieTexture> node = LoadedMovie(b, {b.files / "still.bmp"}, w);
    ASSERT_EQ(node->mode, YvMovieTexture::kStill);
    EXPECT_NEAR(node->duration.getValue(), 1.0 / 3, 1e-9);
    node->startTime.setValue(10);
    struct Step {
        bool loop;
        double stop, t;
        bool active;
    };
    for (const Step& s : std::vector<Step>{{false, 0, 9.9, false},
                                           {false, 0, 10.3, true},
                                           {false, 0, 10.4, false},
                                           {true, 0, 1000, true},
                                           {true, 5, 1000, true},  // a stop time before the start is ignored
                                           {true, 11, 11.5, false}}) {
        node->loop.setValue(s.loop);
        node->stopTime.setValue(s.stop);
        node->OnTimeChange(s.t);
        EXPECT_EQ(node->isActive.getValue(), s.active) << s.loop << " " << s.stop << " " << s.t;
    }
}

TEST(YvMovieTextureTime, StartTimeWhileActiveWaitsForAStopTimeOfThatValue) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YvRef<YvMovieTexture> node(new YvMovieTexture());
    node->setBrowser(b.view.get());
    node->loop.setValue(true);
    b.view->time = 20;
    node->OnTimeChange(20);
    ASSERT_TRUE(node->isActive.getValue());
    YvSFTime at;
    at.setValue(30);
    node->setStartTime(&at);
    EXPECT_EQ(node->startTime.getValue(), 0) << "kept while active";
    node->setStopTime(&at);
    EXPECT_EQ(node->startTime.getValue(), 30) << "the matching stop time applies it";
    EXPECT_EQ(node->stopTime.getValue(), 30);
    EXPECT_FALSE(node->isActive.getValue());
    // A start time from an earlier step is dropped.
    node->startTime.setValue(0);
    node->stopTime.setValue(0);
    node->OnTimeChange(20);
    ASSERT_TRUE(node->isActive.getValue());
    node->setStartTime(&at);
    b.view->time = 21;
    node->setStopTime(&at);
    EXPECT_EQ(node->startTime.getValue(), 0);
}

TEST(YvMovieTextureStream, TheFrameDueAtTheBrowserTimeIsDrawn) {
    MovieBrowser m("MovieTexture { url \"four.avi\" }", 2.5);
    ASSERT_NE(m.movie(), nullptr);
    ASSERT_EQ(m.movie()->mode, YvMovieTexture::kStream);
    EXPECT_DOUBLE_EQ(m.movie()->duration.getValue(), 4);
    EXPECT_TRUE(m.ShowsWithin(Rgb(kColours[2]))) << "the third second is blue";
    EXPECT_TRUE(m.movie()->isActive.getValue());
    EXPECT_NEAR(m.movie()->mediaTime.getValue(), 2.5, 1e-9);
    // Without loop the movie ends with its duration.
    m.clock.seconds = 4.5;
    m.b.view->Redraw();
    EXPECT_FALSE(m.movie()->isActive.getValue());
}

// Before its start time a movie is inactive and shows its first frame, not
// a square without picture.
TEST(YvMovieTextureStream, AnInactiveMovieShowsItsFirstFrame) {
    MovieBrowser m("MovieTexture { url \"four.avi\" startTime 100 }", 2.5);
    ASSERT_NE(m.movie(), nullptr);
    ASSERT_EQ(m.movie()->mode, YvMovieTexture::kStream);
    EXPECT_TRUE(m.ShowsWithin(Rgb(kColours[0]))) << "the first second is red";
    EXPECT_FALSE(m.movie()->isActive.getValue());
}

TEST(YvMovieTextureStream, ALoopStartsAgainFromTheFirstFrame) {
    MovieBrowser m("MovieTexture { url \"four.avi\" loop TRUE }", 1.5);
    ASSERT_TRUE(m.ShowsWithin(Rgb(kColours[1])));
    m.clock.seconds = 3.5;
    EXPECT_TRUE(m.ShowsWithin(Rgb(kColours[3])));
    m.clock.seconds = 4.5;
    EXPECT_TRUE(m.ShowsWithin(Rgb(kColours[0]))) << "the second loop";
    EXPECT_TRUE(m.movie()->isActive.getValue());
    EXPECT_NEAR(m.movie()->mediaTime.getValue(), 0.5, 1e-9);
}

TEST(YvMovieTextureStream, FilesThatAreNoPlayableMovieFailAndTheNextUrlIsTried) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    ASSERT_TRUE(WriteFourSeconds(b.files / "four.avi"));
    ASSERT_TRUE(movietest::WriteMovie(b.files / "wide.avi", 5000, 2, 1, 1, [](int) { return 0xFF0000u; }));
    WriteFile(b.files / "text.avi", "this is no movie at all\n");
    // Playlists that name other files are not followed.
    WriteFile(b.files / "list.avi", "ffconcat version 1.0\nfile 'four.avi'\n");
    WriteFile(b.files / "list.mpg", "#EXTM3U\n#EXTINF:4,\nfour.avi\n#EXT-X-ENDLIST\n");
    for (const char* bad : {"text.avi", "list.avi", "list.mpg", "wide.avi"}) {
        testsupport::CapturingReporter reporter;
        reporter.verbose = 1;
        Walk w(b);
        const std::string path = b.files / bad;
        YvRef<YvMovieTexture> node = LoadedMovie(b, {path, b.files / "four.avi"}, w);
        EXPECT_EQ(node->mode, YvMovieTexture::kStream) << bad;
        EXPECT_EQ(node->request.urlIndex, 1) << bad;
        ASSERT_FALSE(reporter.errors.empty()) << bad;
        EXPECT_EQ(reporter.errors[0], "Missing or bad MovieTexture file \"" + path + "\" (-1)") << bad;
    }
}

TEST(YvMovieTextureStream, AMovieOpenedAsTheWorldPlaysOnItsSquare) {
    SetClockTo clock(0.5);
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    ASSERT_TRUE(WriteFourSeconds(b.files / "four.avi"));
    ASSERT_EQ(b.view->ReadFile((b.files / "four.avi").c_str()), 0);
    bool red = false;
    for (int i = 0; i < 300 && !red; ++i) {
        b.view->Redraw();
        red = Near(b.Pixel(32, 32), Rgb(kColours[0]), 8);
        if (!red) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(red);
}

class MovieDownloadTest : public LoaderTest {};

TEST_F(MovieDownloadTest, DownloadedMoviesPlayAndABadOneMovesOnToTheNextUrl) {
    TestHttpServer server;
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    b.view->hwnd = window;
    ASSERT_TRUE(WriteFourSeconds(b.files / "four.avi"));
    server.Add("/four.avi", {200, "Content-Type: video/x-msvideo\r\n", ReadFile(b.files / "four.avi")});
    server.Add("/text.avi", {200, "Content-Type: video/x-msvideo\r\n", "no movie\n"});
    testsupport::CapturingReporter reporter;
    reporter.verbose = 1;
    Walk w(b);
    YvRef<YvMovieTexture> node(new YvMovieTexture());
    const std::string bad = server.Url("/text.avi"), good = server.Url("/four.avi");
    const char* urls[] = {bad.c_str(), good.c_str()};
    node->url.setValues(2, urls);
    for (int i = 0; i < 500 && node->request.state != YFileRequest::kRead; ++i) {
        node->LoadStep(w.t);
        MessageQueue::Instance().DispatchPending();
        if (node->request.state != YFileRequest::kRead) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(node->request.state, YFileRequest::kRead);
    EXPECT_EQ(node->mode, YvMovieTexture::kStream);
    EXPECT_DOUBLE_EQ(node->duration.getValue(), 4);
    EXPECT_EQ(server.Hits("/text.avi"), 1);
    ASSERT_FALSE(reporter.errors.empty());
    EXPECT_EQ(reporter.errors[0], "Missing or bad MovieTexture file \"" + bad + "\" (-1)");
    node = YvRef<YvMovieTexture>();
    b.view->Term();
}

// Prefetching downloads movie files ahead of drawing but leaves streaming
// media alone: such a url is never fetched as a file.
TEST_F(MovieDownloadTest, PrefetchSkipsStreamingMedia) {
    TestHttpServer server;
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    b.view->hwnd = window;
    server.Add("/clip.rm", {200, "Content-Type: application/vnd.rn-realmedia\r\n", "stream"});
    server.Add("/four.avi", {200, "Content-Type: video/x-msvideo\r\n", "not played here"});
    struct Case {
        const char* path;
        int result, hits;
    };
    const Case cases[] = {{"/clip.rm", 0, 0}, {"/four.avi", 1, 1}};
    for (const Case& c : cases) {
        YvRef<YvMovieTexture> node(new YvMovieTexture());
        const std::string url = server.Url(c.path);
        node->url.setValues(1, std::vector<const char*>{url.c_str()}.data());
        YTraversal t;
        t.browser = b.view.get();
        int result = 0;
        for (int i = 0; i < 300 && result == 0; ++i) {
            result = node->Prefetch(t);
            MessageQueue::Instance().DispatchPending();
            if (result == 0 && c.result) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!c.result && i > 20) break;
        }
        EXPECT_EQ(result, c.result) << c.path;
        EXPECT_EQ(server.Hits(c.path), c.hits) << c.path;
        if (!c.result) { EXPECT_EQ(node->request.state, YFileRequest::kNotStarted) << c.path; }
    }
    b.view->Term();
}

namespace {

// Plays the movie at path to its end and once more from the start: frames come
// in time order, in textures whose sides are powers of two.
void PlaysItsFramesInOrder(const std::string& path) {
    SCOPED_TRACE(path);
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    MultimediaStream stream;
    RenderStateFrameTarget target(b.view->renderState.get());
    ASSERT_EQ(stream.Open(20, path.c_str(), &target, nullptr), 0);
    ASSERT_TRUE(stream.HasVideo());
    EXPECT_GT(stream.Duration(), 0);
    EXPECT_EQ(stream.Width() & (stream.Width() - 1), 0);
    EXPECT_EQ(stream.Height() & (stream.Height() - 1), 0);
    double last = -1;
    int shown = 0;
    for (int i = 0; i < 2000 && !stream.AtEnd(); ++i) {
        if (stream.TakeFrame(1e9)) {
            EXPECT_GT(stream.CurrentTime(), last);
            last = stream.CurrentTime();
            ++shown;
            EXPECT_EQ(stream.Current().size(), size_t(stream.Width()) * size_t(stream.Height()) * 3);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    EXPECT_GT(shown, 0);
    EXPECT_TRUE(stream.AtEnd());
    // Again from the start.
    stream.Rewind();
    bool first = false;
    for (int i = 0; i < 500 && !first; ++i) {
        first = stream.TakeFrame(0.001);
        if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(first);
    EXPECT_LT(stream.CurrentTime(), 0.05);
}

}  // namespace

// A compressed movie of a size that is no power of two, with key frames only
// now and then.
TEST(MultimediaStreamFile, ACompressedMoviePlaysItsFramesInOrder) {
    TempDir dir;
    ASSERT_TRUE(movietest::WriteMovie(dir / "odd.avi", 40, 30, 10, 25,
                                      [](int i) { return uint32_t(i * 40503u) & 0xFFFFFFu; }, "mpeg4"));
    PlaysItsFramesInOrder(dir / "odd.avi");
}

// An MPEG movie written elsewhere.
TEST(MultimediaStreamFile, TheCorpusMpegMoviePlaysItsFramesInOrder) {
    const auto corpus = testsupport::WorldsCorpus();
    if (!corpus) GTEST_SKIP() << testsupport::kNoWorldsCorpus;
    PlaysItsFramesInOrder((*corpus / "xj3d/movie/MovieTextureTest.mpg").string());
}

namespace {

// A streaming emitter that keeps the PCM written to it; its ring of one
// second plays out at once, so it never fills.
class RecordingEmitter : public YSoundEmitter {
public:
    void SetCulled(bool) override {}
    float GetAudibility() override { return 1; }
    bool IsValid() override { return true; }
    void SetPlaying(bool) override {}
    void SetModel(float, float, float, float, float) override {}
    bool Initialize(YSoundDevice*, const char*, bool) override { return false; }
    bool GetStatus(bool& on, float&, float&, int&, float&) override {
        on = sounding;
        return true;
    }
    void Play(bool, float) override {
        sounding = true;
        ++plays;
    }
    void Stop() override {
        sounding = false;
        ++stops;
    }
    void SetPitch(float) override {}
    void SetPosition(float, float, float) override {}
    void SetDirection(float, float, float) override {}
    int WriteStream(const void* data, int n) override {
        const auto* p = static_cast<const int16_t*>(data);
        samples.insert(samples.end(), p, p + n / 2);
        return 0;
    }
    int GetBufferBytes() override { return 44100; }

    std::vector<int16_t> samples;
    bool sounding = false;
    int plays = 0, stops = 0;
};

// The samples of the test tone.
int16_t Sine(const movietest::SineTrack& sine, size_t k) {
    return int16_t(std::lround(sine.amplitude * std::sin(2 * M_PI * sine.hz * double(k) / sine.rate)));
}

// Calls TakeFrame(mediaTime) until the emitter holds at least want samples
// or the stream ends.
void PumpUntil(MultimediaStream& stream, const RecordingEmitter& emitter, double mediaTime, size_t want) {
    for (int i = 0; i < 2000 && emitter.samples.size() < want; ++i) {
        stream.TakeFrame(mediaTime);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

TEST(MultimediaStreamSound, TheSoundTrackReachesTheEmitterAsPcmPacedByMediaTime) {
    TempDir dir;
    const std::string path = dir / "tone.avi";
    movietest::SineTrack sine;
    sine.hz = 441;  // 50 samples a period at 22050 Hz
    ASSERT_TRUE(movietest::WriteMovie(path, 8, 8, 4, 8, [](int i) { return kColours[i % 4]; }, "rawvideo", &sine));
    MultimediaStream stream;
    ASSERT_EQ(stream.Open(20, path.c_str(), nullptr, nullptr), 0);
    EXPECT_TRUE(stream.HasVideo());
    ASSERT_TRUE(stream.HasAudio());
    EXPECT_EQ(stream.AudioRate(), 22050);
    EXPECT_EQ(stream.AudioChannels(), 1);
    auto* emitter = new RecordingEmitter;
    emitter->AddRef();
    stream.SetAudioEmitter(emitter);
    EXPECT_EQ(emitter->refCount.load(), 2);

    // At media time 0 only the sound due within the lead is written: the
    // first chunk or two (a quarter second each), never the whole track.
    PumpUntil(stream, *emitter, 0, 1);
    for (int i = 0; i < 50; ++i) {
        stream.TakeFrame(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(emitter->samples.empty());
    EXPECT_LE(emitter->samples.size(), size_t(sine.rate) / 2);
    EXPECT_TRUE(emitter->sounding);
    EXPECT_EQ(emitter->plays, 1);

    // Later the whole two seconds arrive, sample for sample.
    const size_t total = size_t(sine.rate) * 2;
    PumpUntil(stream, *emitter, 10, total);
    for (int i = 0; i < 500 && !stream.AtEnd(); ++i) {
        stream.TakeFrame(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(stream.AtEnd());
    ASSERT_EQ(emitter->samples.size(), total);
    size_t wrong = 0;
    for (size_t k = 0; k < total; ++k) wrong += emitter->samples[k] != Sine(sine, k);
    EXPECT_EQ(wrong, 0u);

    // Rewinding (the movie went inactive or loops) silences the emitter; the
    // sound then starts again from its first sample.
    stream.Rewind();
    EXPECT_FALSE(emitter->sounding);
    EXPECT_EQ(emitter->stops, 1);
    emitter->samples.clear();
    PumpUntil(stream, *emitter, 0, 100);
    ASSERT_GE(emitter->samples.size(), 100u);
    for (size_t k = 0; k < 100; ++k) EXPECT_EQ(emitter->samples[k], Sine(sine, k)) << k;
    EXPECT_TRUE(emitter->sounding);

    // Release lets the emitter go.
    stream.Release();
    EXPECT_FALSE(emitter->sounding);
    EXPECT_EQ(emitter->refCount.load(), 1);
    emitter->Unref();
}

// A looping sound file is handed on pass after pass as one run of samples:
// the last sample of a pass is followed by the first of the next, and the
// emitter is never stopped in between.
TEST(MultimediaStreamSound, ALoopingSoundFollowsItsEndWithItsStartSampleForSample) {
    TempDir dir;
    soundtest::WavSpec spec;
    spec.seconds = 0.3;
    spec.frequency = 300;  // no whole number of periods: a restart shows
    const std::vector<uint8_t> wav = soundtest::MakeWav(spec);
    const std::string path = soundtest::WriteWav(dir / "tone.wav", spec);
    std::vector<int16_t> pass((wav.size() - 44) / 2);
    std::memcpy(pass.data(), wav.data() + 44, pass.size() * 2);
    MultimediaStream stream;
    ASSERT_EQ(stream.Open(22, path.c_str(), nullptr, nullptr), 0);
    ASSERT_TRUE(stream.HasAudio());
    auto* emitter = new RecordingEmitter;
    emitter->AddRef();
    stream.SetAudioEmitter(emitter);
    stream.SetLooping(true);

    const size_t want = pass.size() * 3 + 10;
    PumpUntil(stream, *emitter, 1.0, want);
    ASSERT_GE(emitter->samples.size(), want);
    size_t wrong = 0;
    for (size_t k = 0; k < want; ++k) wrong += emitter->samples[k] != pass[k % pass.size()];
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(emitter->plays, 1);
    EXPECT_EQ(emitter->stops, 0);
    EXPECT_FALSE(stream.AtEnd());
    stream.Release();
    emitter->Unref();
}

TEST(YvMovieTextureSound, TheMovieSoundsOnTheBrowsersDeviceWhileActive) {
    soundtest::LoopbackOutput loopback;
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    b.view->soundEnabled = 1;
    movietest::SineTrack sine;
    ASSERT_TRUE(movietest::WriteMovie(b.files / "tone.avi", 8, 8, 4, 8, [](int) { return 0xFF0000u; }, "rawvideo",
                                      &sine));
    auto* device = static_cast<YDSSoundDevice*>(b.view->GetSoundDevice());
    ASSERT_NE(device, nullptr);
    Walk w(b);
    YvRef<YvMovieTexture> node = LoadedMovie(b, {b.files / "tone.avi"}, w);
    ASSERT_EQ(node->mode, YvMovieTexture::kStream);
    ASSERT_TRUE(node->stream->HasAudio());

    // Active: the tone reaches the mixer.
    double level = 0;
    for (int i = 0; i < 300 && level < 1000; ++i) {
        node->OnTimeChange(0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        level = soundtest::Render(*device->Output(), 441).left;
    }
    EXPECT_GT(level, 1000);

    // Inactive: silence once the mixer's short fade-out has passed.
    node->stopTime.setValue(0.2);
    node->OnTimeChange(0.3);
    EXPECT_FALSE(node->isActive.getValue());
    soundtest::Render(*device->Output(), 441);
    EXPECT_LT(soundtest::Render(*device->Output(), 4410).left, 1);
    node = YvRef<YvMovieTexture>();
    b.view->Term();
}

// A looping MovieTexture of a sound file on the mixer: at every step of 50 ms
// over three passes, a quarter second of sound stays written ahead of the
// play position, across each loop's end as well, and every step sounds.
TEST(YvMovieTextureSound, ALoopingSoundFilePlaysOnAcrossTheLoopsEnd) {
    soundtest::LoopbackOutput loopback;
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    b.view->soundEnabled = 1;
    soundtest::WavSpec spec;
    spec.seconds = 0.5;
    soundtest::WriteWav(b.files / "tone.wav", spec);
    auto* device = static_cast<YDSSoundDevice*>(b.view->GetSoundDevice());
    ASSERT_NE(device, nullptr);
    Walk w(b);
    YvRef<YvMovieTexture> node = LoadedMovie(b, {b.files / "tone.wav"}, w);
    ASSERT_EQ(node->mode, YvMovieTexture::kStream);
    node->loop.setValue(true);
    YSoundEmitter* emitter = device->Emitters();
    ASSERT_NE(emitter, nullptr);

    constexpr int kStepFrames = 2205;  // 50 ms of the mixer's 44100 Hz
    for (int step = 0; step < 30; ++step) {
        const double t = 0.05 * step;
        bool ahead = false;
        for (int i = 0; i < 500 && !ahead; ++i) {
            node->OnTimeChange(t);
            ahead = emitter->GetQueuedSeconds() >= 0.2f;
            if (!ahead) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(ahead) << "sound written ahead at " << t;
        EXPECT_NEAR(node->mediaTime.getValue(), std::fmod(t, 0.5), 1e-9) << t;
        EXPECT_GT(soundtest::Render(*device->Output(), kStepFrames).left, 1000) << "sound at " << t;
    }
    EXPECT_TRUE(node->isActive.getValue());
    node = YvRef<YvMovieTexture>();
    b.view->Term();
}

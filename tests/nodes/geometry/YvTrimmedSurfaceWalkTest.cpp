// Worlds of trimmed NURBS surfaces and their trimming nodes read by the
// browser and put through every kind of walk: each walk must come back within
// a time bound, and the trimmed patch shows its hole on screen and to picks.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "core/BrowserFixture.h"
#include "edit/MemoryTree.h"
#include "edit/YDisplayTreeTraversal.h"
#include "edit/YOptimizeTraversal.h"
#include "geometry/YShell.h"
#include "interaction/YFindNodeTraversal.h"
#include "nodes/YBuildShellTraversal.h"
#include "render/YLoadInlinesTraversal.h"
#include "support/CapturingReporter.h"
#include "vrml/YYvBBoxTraversal.h"
#include "vrml/YioTraversal.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvScene.h"

namespace {

const std::string kTrimWorlds = std::string(TOVEL_SOURCE_DIR) + "/tests/nodes/geometry/worlds/";

// Ends the test program with the name of the walk under way when a walk has
// not come back within the bound: a walk that loops never returns to a check.
class TrimWalkBound {
public:
    // The watcher thread starts in the initializer list, but watcher_ is declared last, so bound_,
    // the mutex, the condition variable and the counters are all constructed before Watch first
    // runs.
    explicit TrimWalkBound(std::chrono::seconds bound) : bound_(bound), watcher_([this] { Watch(); }) {}
    // done_ is set under the lock and then notified so Watch leaves its loop; the join must
    // follow, because destroying a joinable std::thread ends the program.
    ~TrimWalkBound() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        watcher_.join();
    }
    // The walk about to start; the bound starts again.
    void Walk(const std::string& name) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            walk_ = name;
            // Watch looks at the count, not the name, so two walks with the same name still start
            // the bound again.
            ++count_;
        }
        wake_.notify_all();
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            // The count is taken before each wait so the predicate can tell whether Walk ran
            // meanwhile; a spurious wakeup only re-checks the predicate and keeps waiting.
            const int seen = count_;
            // wait_for returns false only when the whole bound passed with neither done_ set nor a
            // new walk begun. With the 20 s bound used below, a walk still running after 20 s ends
            // the program.
            if (!wake_.wait_for(lock, bound_, [&] { return done_ || count_ != seen; })) {
                std::fprintf(stderr, "The walk \"%s\" did not end within %lld s\n", walk_.c_str(),
                             static_cast<long long>(bound_.count()));
                std::fflush(stderr);
                // _Exit runs no destructors and flushes no streams, which is why stderr is flushed
                // first; the looping walk's thread is never unwound, and the exit code is 3.
                std::_Exit(3);
            }
        }
    }

    std::chrono::seconds bound_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // This name is reported if reading overruns, since the first Walk call comes only after
    // ReadFile.
    std::string walk_ = "reading the world";
    int count_ = 0;
    bool done_ = false;
    std::thread watcher_;
};

// Dark means the three channels sum below 30, e.g. {10, 9, 10}; a vector without exactly three
// values is neither dark nor blue.
bool DarkPixel(const std::vector<int>& rgb) { return rgb.size() == 3 && rgb[0] + rgb[1] + rgb[2] < 30; }
// Blue needs a blue channel above 60 that also exceeds red by more than 40, e.g. {20, 30, 100};
// green is not looked at.
bool BluePixel(const std::vector<int>& rgb) { return rgb.size() == 3 && rgb[2] > 60 && rgb[2] > rgb[0] + 40; }

}  // namespace

TEST(YvTrimmedSurfaceWalks, EveryWalkEndsOverTrimmingNodes) {
    struct Case {
        const char* file;
        bool hole;  // the patch with its hole fills the view's middle
    } const cases[] = {
        {"trimmed-polyline.wrl", true},
        {"trimmed-curves.wrl", true},
        {"trim-nodes-alone.wrl", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::CapturingReporter reporter;
        browsertest::Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        // The bound is created after Start, so browser start-up is not timed. Being declared after
        // b, it is destroyed before the browser, so teardown is not timed either.
        TrimWalkBound bound(std::chrono::seconds(20));
        // Reading runs the scene information walk.
        ASSERT_EQ(b.view->ReadFile((kTrimWorlds + c.file).c_str()), 0);
        YvScene* scene = b.view->GetScene();
        ASSERT_NE(scene, nullptr);
        bound.Walk("load inlines");
        b.view->LoadAllInlines(false, true, false);
        bound.Walk("load inlines traversal");
        {
            YLoadInlinesTraversal inlines;
            inlines.InitElements();
            b.view->Traverse(&inlines);
        }
        bound.Walk("render");
        b.view->Redraw();
        b.view->Redraw();
        if (c.hole) {
            // The patch spans pixels 13 to 51, the hole 21 to 43.
            EXPECT_TRUE(DarkPixel(b.Pixel(32, 32))) << "the hole";
            EXPECT_TRUE(BluePixel(b.Pixel(17, 32))) << "the patch left of the hole";
            EXPECT_TRUE(BluePixel(b.Pixel(32, 47))) << "the patch below the hole";
            EXPECT_TRUE(DarkPixel(b.Pixel(4, 4))) << "outside the patch";
        } else {
            EXPECT_TRUE(BluePixel(b.Pixel(32, 32))) << "the box beside the trimming nodes";
        }
        bound.Walk("ray select");
        // In the hole worlds the middle pick must miss, because the ray passes through the trimmed
        // hole; in the world of trimming nodes alone, the box fills the middle and the pick must
        // hit.
        EXPECT_EQ(b.view->OnMouse(32, 32, 0, 0) != 0, !c.hole) << "a pick in the middle";
        if (c.hole) {
            EXPECT_NE(b.view->OnMouse(17, 32, 0, 0), 0) << "a pick on the patch";
        }
        bound.Walk("scene information");
        b.view->UpdateSceneInfo(true);
        bound.Walk("bounding box");
        {
            YYvBBoxTraversal box;
            box.InitElements();
            b.view->Traverse(&box);
            Box3 sceneBox;
            scene->getBBox(sceneBox);
            // The traversal must only return; the emptiness check reads the box the scene itself
            // reports, not the traversal's.
            EXPECT_FALSE(sceneBox.IsEmpty());
        }
        bound.Walk("build shell");
        // The YvRef keeps the combined shell only until the end of the pass; the walk is checked
        // just for coming back.
        YvRef<YShell> shell(CombineShell(*scene, b.view.get(), false));
        bound.Walk("find node");
        {
            YFindNodeTraversal find;
            // The target is the last top-level child, so every world here needs at least one child
            // at its top.
            find.target = scene->children.get1Value(scene->children.getNum() - 1);
            find.InitElements();
            b.view->Traverse(&find);
        }
        bound.Walk("display tree");
        {
            MemoryTree tree;
            // The name dictionary is sized with the display traversal's own bucket count.
            YvPtrDict names(YDisplayTreeTraversal::kNameBuckets);
            YDisplayTreeTraversal display(&names);
            display.editor = &tree;
            // The scene's children are put under the root of the in-memory tree, so no widget is
            // needed.
            display.TraverseFieldUnder(kTreeRoot, &scene->children);
        }
        bound.Walk("write");
        {
            TempDir dir;
            const std::string written = dir / "out.wrl";
            YioTraversal writer(written.c_str(), "w");
            writer.vrml2 = 1;
            // The header is written before the traversal so that it opens the file.
            writer.WriteHeader();
            writer.InitElements();
            b.view->Traverse(&writer);
            // Flushing before the status check lets errors from buffered output show in status.
            writer.stream->Flush();
            EXPECT_GE(writer.stream->status, 0);
        }
        bound.Walk("optimize");
        {
            YOptimizeTraversal optimize;
            optimize.InitElements();
            optimize.browser = b.view.get();
            // The default VRML elements are pushed after InitElements and after the browser is
            // set, before the optimizer is handed the scene's children.
            optimize.PushDefaultVrmlElements();
            OptimizeSceneChildren(*scene, optimize);
        }
        bound.Walk("render after optimize");
        b.view->Redraw();
        if (c.hole) {
            EXPECT_TRUE(DarkPixel(b.Pixel(32, 32))) << "the hole after optimize";
        }
        // gtest streams the message only when the expectation fails, so front() is only called
        // when errors holds at least one entry.
        EXPECT_TRUE(reporter.errors.empty()) << reporter.errors.front();
    }
}

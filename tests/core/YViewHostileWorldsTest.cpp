// Worlds that are valid VRML but lead naive walks astray: Scripts whose fields
// hold the Script itself or its own group, an EXTERNPROTO whose PROTO uses it
// again, a PROTO without a node where a Coordinate belongs. Each is read by the
// browser, drawn, and put through every walk that follows field values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/BrowserFixture.h"
#include "geometry/YShell.h"
#include "edit/MemoryTree.h"
#include "edit/OptimizerSettings.h"
#include "nodes/YBuildShellTraversal.h"
#include "edit/YDisplayTreeTraversal.h"
#include "edit/YOptimizeTraversal.h"
#include "interaction/YFindNodeTraversal.h"
#include "support/CapturingReporter.h"
#include "vrml/YioTraversal.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvScene.h"

namespace {

const std::string kWorlds = std::string(TOVEL_SOURCE_DIR) + "/tests/vrml/worlds/regression/";

bool Mentions(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// Every walk of the browser over the world it shows; each must come back.
void WalkEverything(browsertest::Browser& b, const std::string& name, const TempDir& dir) {
    YvScene* scene = b.view->GetScene();
    ASSERT_NE(scene, nullptr) << name;
    b.view->Redraw();
    b.view->Redraw();
    b.view->UpdateSceneInfo(true);
    Box3 box;
    scene->getBBox(box);
    YvRef<YShell> shell(CombineShell(*scene, b.view.get(), false));

    YFindNodeTraversal find;
    find.target = scene->children.getNum() > 0 ? scene->children.get1Value(0) : nullptr;
    find.InitElements();
    b.view->Traverse(&find);

    MemoryTree tree;
    YvPtrDict names(YDisplayTreeTraversal::kNameBuckets);
    YDisplayTreeTraversal display(&names);
    display.editor = &tree;
    display.TraverseFieldUnder(kTreeRoot, &scene->children);

    // Written, and the text reads back.
    const std::string written = dir / (name + ".out.wrl");
    {
        YioTraversal writer(written.c_str(), "w");
        writer.vrml2 = 1;
        writer.WriteHeader();
        writer.InitElements();
        b.view->Traverse(&writer);
        writer.stream->Flush();
        EXPECT_GE(writer.stream->status, 0) << name;
    }
    const std::string text = ReadFile(written);
    YvRef<YvScene> empty(new YvScene());
    YvRef<YvScene> back(empty->createVrmlFromString(text.c_str(), nullptr));
    EXPECT_TRUE(back) << name << "\n" << text;

    YOptimizeTraversal optimize;
    optimize.InitElements();
    optimize.browser = b.view.get();
    optimize.PushDefaultVrmlElements();
    OptimizeSceneChildren(*scene, optimize);
    b.view->Redraw();
}

}  // namespace

TEST(YViewHostileWorlds, EveryWalkEndsAndEachFaultIsSaid) {
    struct Case {
        const char* file;
        const char* message;  // a part of a message the world must give, or null
    } const cases[] = {
        {"script-field-holds-itself.wrl", nullptr},
        {"script-field-holds-ancestor.wrl", nullptr},
        {"externproto-into-own-file.wrl", "is used inside its own body"},
        {"proto-without-node-as-coord.wrl", nullptr},
    };
    for (const Case& c : cases) {
        testsupport::CapturingReporter reporter;
        browsertest::Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        TempDir dir;
        // The world in a folder of its own, so that its own name can be fetched.
        const std::string path = dir / c.file;
        WriteFile(path, ReadFile(kWorlds + c.file));
        b.view->ReadFile(path.c_str());
        b.view->LoadAllInlines(false, true, false);
        WalkEverything(b, c.file, dir);
        if (c.message) {
            std::vector<std::string> all = reporter.errors;
            all.insert(all.end(), reporter.warnings.begin(), reporter.warnings.end());
            EXPECT_TRUE(Mentions(all, c.message)) << c.file;
        }
    }
}

// The sample worlds that use sensors, interpolators, Script nodes or the
// product's nodes read without a message about any of those nodes: their field
// tables and event names match what real files use. Worlds with PROTO
// declarations are left out while the reader does not read them (their IS
// links are then reported as events outside a PROTO).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "media/ReadVrmlFile.h"
#include "support/Corpus.h"
#include "support/StreamCapture.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvScene.h"

namespace fs = std::filesystem;

TEST(SampleWorlds, SensorInterpolatorAndScriptNodesReadWithoutMessages) {
    const char* const types[] = {
        "TimeSensor",       "TouchSensor",          "PlaneSensor",        "CylinderSensor",
        "SphereSensor",     "ProximitySensor",      "VisibilitySensor",   "MenuSensor",
        "RayHitSensor",     "MouseSensor",          "ScalarInterpolator", "PositionInterpolator",
        "ColorInterpolator", "OrientationInterpolator", "CoordinateInterpolator", "Coordinate2Interpolator",
        "NormalInterpolator", "Script",             "mWDllNode",          "mWIrcConnection",
        "mWPropReadNode",   "mWRoamableNodeList",   "mWUserWorldInterface", "mWLayer",
        "mWWebTexture",
    };
    const auto corpus = testsupport::WorldsCorpus();
    if (!corpus) GTEST_SKIP() << testsupport::kNoWorldsCorpus;
    testsupport::CapturingReporter quietBoxes;
    int worlds = 0;
    for (const auto& entry : fs::recursive_directory_iterator(*corpus)) {
        const std::string path = entry.path().string();
        if (!entry.is_regular_file() || !path.ends_with(".wrl")) continue;
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bool uses = false;
        for (const char* t : types) uses = uses || text.find(t) != std::string::npos;
        if (!uses || text.find("PROTO") != std::string::npos) continue;
        ++worlds;
        YvMessageSink sink;
        YvRef<YvScene> scene(new YvScene());
        ReadVrmlFile(path.c_str(), &sink, scene.get(), 0);
        bool malformedOnPurpose = false;
        for (const char* name : {"script2.wrl", "script3.wrl", "script4.wrl", "script5.wrl"})
            malformedOnPurpose = malformedOnPurpose || path.ends_with(std::string("vrml97/") + name);
        for (const std::string& m : sink.messages) {
            for (const char* t : types) {
                const std::string type(t);
                EXPECT_EQ(m.find("a " + type + " node"), std::string::npos) << path << "\n" << m;
                EXPECT_EQ(m.find(type + "::"), std::string::npos) << path << "\n" << m;
                // Script and the product's nodes are unknown in VRML 1.0 files
                // (and in files whose header is not read as VRML 2.0).
                const bool vrml2Only = type == "Script" || type.starts_with("mW");
                if (!vrml2Only) {
                    EXPECT_EQ(m.find("Unknown class \"" + type + "\""), std::string::npos) << path << "\n" << m;
                }
            }
            // Four test worlds of the corpus give an SFInt32 field three values
            // on purpose: their Script interfaces are malformed.
            if (malformedOnPurpose) continue;
            EXPECT_EQ(m.find("Bad interface specification for Script"), std::string::npos) << path << "\n" << m;
        }
    }
    EXPECT_GT(worlds, 0);
}

// Worlds that animate a transform: a TimeSensor's fraction routed through
// interpolators into a Transform, read from text and stepped by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "nodes/interaction/YvInterpolator.h"
#include "nodes/interaction/YvSensor.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/Yv2Transform.h"

namespace {

struct World {
    explicit World(const char* text) : in(text, true), scene(new YvScene()) { ok = scene->read(in.reader); }
    template <class T>
    T* find(const char* name) {
        YvNode* node = scene->children.findByName(YvAtom(name));
        return node && node->IsA(&T::classType) ? static_cast<T*>(node) : nullptr;
    }
    YvTextReader in;
    YvRef<YvScene> scene;
    bool ok = false;
};

}  // namespace

TEST(AnimationRoutes, TimeSensorDrivesInterpolatorsIntoATransform) {
    struct Case {
        const char* name;
        const char* routes;
    };
    // The same animation routed with every spelling of the event names.
    const Case cases[] = {
        {"plain names", "ROUTE T.fraction TO P.fraction ROUTE P.value TO X.translation "
                        "ROUTE T.fraction TO O.fraction ROUTE O.value TO X.rotation"},
        {"prefixed and suffixed names",
         "ROUTE T.fraction_changed TO P.set_fraction ROUTE P.value_changed TO X.set_translation "
         "ROUTE T.fraction_changed TO O.set_fraction ROUTE O.value_changed TO X.set_rotation"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(
                                     "DEF T TimeSensor { cycleInterval 4 loop TRUE }\n"
                                     "DEF P PositionInterpolator { key [ 0 1 ] keyValue [ 0 0 0, 4 8 12 ] }\n"
                                     "DEF O OrientationInterpolator { key [ 0 1 ] values [ 0 0 1 0, 0 0 1 1 ] }\n"
                                     "DEF X Transform { }\n") +
                                 c.routes;
        World w(text.c_str());
        ASSERT_TRUE(w.ok) << c.name;
        EXPECT_TRUE(w.in.sink.messages.empty()) << c.name << ": " << w.in.sink.last();
        auto* sensor = w.find<YvTimeSensor>("T");
        auto* move = w.find<Yv2Transform>("X");
        ASSERT_TRUE(sensor && move && w.find<YvOrientationInterpolator>("O")) << c.name;

        sensor->updateTime(1);  // a quarter of the first cycle
        EXPECT_FLOAT_EQ(move->translation.x, 1) << c.name;
        EXPECT_FLOAT_EQ(move->translation.y, 2) << c.name;
        EXPECT_FLOAT_EQ(move->translation.z, 3) << c.name;
        EXPECT_NEAR(move->rotation.angle, 0.25f, 1e-5) << c.name;

        sensor->updateTime(7);  // three quarters of the second cycle
        EXPECT_FLOAT_EQ(move->translation.x, 3) << c.name;
        EXPECT_NEAR(move->rotation.angle, 0.75f, 1e-5) << c.name;
    }
}

// A route from an output to a field of another type is refused when read.
TEST(AnimationRoutes, TypeMismatchIsRefused) {
    World w("DEF T TimeSensor { } DEF X Transform { } ROUTE T.fraction_changed TO X.set_translation");
    ASSERT_EQ(w.in.sink.messages.size(), 1u);
    auto* sensor = w.find<YvTimeSensor>("T");
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor->fraction.getConnections(), nullptr);
}

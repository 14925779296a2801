// The scene's own walks over its inventory lists: stepping the listed time
// sensors through the nested scenes, and delivering the createVrmlFromURL
// requests whose files have been read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/YFileRequest.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/interaction/YvSensor.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvScene.h"

namespace {

// A looping sensor that runs from `start` on with a cycle of 4 seconds.
YvTimeSensor* LoopingSensor(double start) {
    auto* sensor = new YvTimeSensor();
    sensor->startTime.value = start;
    sensor->cycleInterval.value = 4;
    sensor->loop.value = true;
    return sensor;
}

}  // namespace

TEST(YvSceneTimeWalk, StepsEverySensorOfTheSceneAndItsChildScenes) {
    struct Case {
        const char* name;
        double parentStart, childStart;  // a sensor of each scene
        bool active;
    };
    const Case cases[] = {
        {"no sensor has started", 100, 100, false},
        {"only the parent's sensor runs", 0, 100, true},
        {"only the child scene's sensor runs", 100, 0, true},
        {"both run", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YvRef<YvScene> parent(new YvScene());
        YvRef<YvScene> child(new YvScene());
        YvRef<YvScene> grandchild(new YvScene());
        YvRef<YvTimeSensor> parentSensor(LoopingSensor(c.parentStart));
        YvRef<YvTimeSensor> childSensor(LoopingSensor(c.childStart));
        YvRef<YvTimeSensor> deepSensor(LoopingSensor(100));
        // A node of another kind on the list is passed over.
        YvRef<Yv2Group> group(new Yv2Group());
        ASSERT_TRUE(parent->addTimeSensor(group.get()));
        ASSERT_TRUE(parent->addTimeSensor(parentSensor.get()));
        ASSERT_TRUE(child->addTimeSensor(childSensor.get()));
        ASSERT_TRUE(grandchild->addTimeSensor(deepSensor.get()));
        parent->addChildScene(child.get());
        child->addChildScene(grandchild.get());

        EXPECT_EQ(parent->updateTime(5), c.active);
        // Every sensor took the step, also after an active one was found.
        EXPECT_EQ(parentSensor->isActive.getValue(), c.parentStart <= 5);
        EXPECT_EQ(childSensor->isActive.getValue(), c.childStart <= 5);
        if (c.childStart <= 5) {
            EXPECT_FLOAT_EQ(childSensor->fraction.getValue(), 0.25f);
        }
        EXPECT_FALSE(deepSensor->isActive.getValue());
        // The grandchild's sensor is reached too: once it starts, it keeps the walk active.
        EXPECT_TRUE(parent->updateTime(101));
        EXPECT_TRUE(deepSensor->isActive.getValue());
        EXPECT_FLOAT_EQ(deepSensor->fraction.getValue(), 0.25f);
        child->removeChildScene(grandchild.get());
        parent->removeChildScene(child.get());
    }
}

TEST(YvSceneTimeWalk, AStoppedSensorNoLongerCounts) {
    YvRef<YvScene> scene(new YvScene());
    YvRef<YvTimeSensor> sensor(LoopingSensor(0));
    sensor->stopTime.value = 6;
    scene->addTimeSensor(sensor.get());
    EXPECT_TRUE(scene->updateTime(5));
    EXPECT_FALSE(scene->updateTime(7));
    EXPECT_FALSE(sensor->isActive.getValue());
}

TEST(YvSceneCreateVrmlFromUrls, DeliversTheReadRequestsAndKeepsTheOthers) {
    YvRef<YvScene> scene(new YvScene());
    YvRef<Yv2Group> receiver(new Yv2Group());
    const int32_t addChildren = receiver->getFieldData()->findEventIn("addChildren");
    ASSERT_GE(addChildren, 0);

    // A request whose read content is one new group, delivered to the receiver.
    std::vector<YvNode*> delivered;
    auto request = [&](bool read) {
        auto* r = new Yv2CreateVrmlFromUrl();
        auto* content = new Yv2Group();
        r->children.add(content);
        r->node.setValue(receiver.get());
        r->nodeEvent.setValue(addChildren);
        if (read) {
            r->request.state = YFileRequest::kRead;
            delivered.push_back(content);
        }
        return r;
    };
    // Two read requests side by side: the walk stays at the index it removed.
    Yv2CreateVrmlFromUrl* first = request(true);
    Yv2CreateVrmlFromUrl* second = request(true);
    Yv2CreateVrmlFromUrl* waiting = request(false);
    Yv2CreateVrmlFromUrl* last = request(true);
    for (YvNode* r : {first, second, waiting, last}) ASSERT_TRUE(scene->addCreateVrmlFromUrl(r));

    EXPECT_TRUE(scene->completeCreateVrmlFromUrls());
    ASSERT_EQ(scene->createVrmlFromUrls.getNum(), 1);
    EXPECT_EQ(scene->createVrmlFromUrls.get1Value(0), waiting);
    ASSERT_EQ(receiver->children.getNum(), int32_t(delivered.size()));
    for (size_t i = 0; i < delivered.size(); ++i) EXPECT_EQ(receiver->children.get1Value(int32_t(i)), delivered[i]);

    // Nothing more is read: nothing to deliver.
    EXPECT_FALSE(scene->completeCreateVrmlFromUrls());
    EXPECT_EQ(scene->createVrmlFromUrls.getNum(), 1);

    // A node that is no request is left on the list.
    YvRef<Yv2Group> stranger(new Yv2Group());
    scene->addCreateVrmlFromUrl(stranger.get());
    static_cast<Yv2CreateVrmlFromUrl*>(scene->createVrmlFromUrls.get1Value(0))->request.state = YFileRequest::kRead;
    EXPECT_TRUE(scene->completeCreateVrmlFromUrls());
    ASSERT_EQ(scene->createVrmlFromUrls.getNum(), 1);
    EXPECT_EQ(scene->createVrmlFromUrls.get1Value(0), stranger.get());
    EXPECT_EQ(receiver->children.getNum(), int32_t(delivered.size()) + 1);
}

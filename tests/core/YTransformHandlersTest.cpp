// The transform and insert handlers driven as the view drives them: a press,
// moves and a release in normalised window coordinates over a world seen
// from (0, 0, 10).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interaction/PickWorld.h"
#include "core/YTransformHandlers.h"
#include "support/CapturingReporter.h"
#include "support/FakeHost.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvGroup.h"
#include "nodes/grouping/YvTransform.h"

namespace {

// The handler's warning for a pick it cannot edit. It is compared whole against the captured
// warnings, so the accent character and the trailing space must match exactly.
const char* const kCantEdit = "Can\u00b4t edit selected object, because not contained in Transform group. ";

// The selection settings as a test leaves them: back to their start values.
struct SelectionScope {
    // Writes the shared selection settings. A handler's selectMode and insideInlines already match
    // them right after construction, so the scope must exist before the handler is built.
    SelectionScope(int mode, bool inside) {
        TransformSelection().mode = mode;
        TransformSelection().insideInlines = inside;
    }
    // Restores a default-constructed YTransformSelection, because TransformSelection() is shared
    // state and a mode left behind would change which node a later test edits.
    ~SelectionScope() { TransformSelection() = YTransformSelection(); }
};

// A pick world whose browser reports through a fake host into a capturing reporter, so each test
// can check the warnings a handler raised.
struct EditWorld : PickWorld {
    explicit EditWorld(const std::string& text, bool vrml2 = true) : PickWorld(text, vrml2) {
        AimCamera(65);
        browser->host = &host;
        host.reporter = &reporter;
    }
    // The destructor body runs before the members host and reporter are destroyed, and the base,
    // which holds the browser, is destroyed after them. Clearing browser->host here keeps the
    // browser from pointing at a destroyed host while the base is torn down.
    ~EditWorld() { browser->host = nullptr; }

    // Converts a world point to the normalised window position the handlers take, through the
    // display camera's view-projection. z is zeroed so the press gives a screen position and the
    // handler picks along its own ray.
    Point3 Ndc(const Point3& world) {
        Point3 n = TransformPoint(browser->displayCamera->GetViewProjection(), world);
        n.z = 0;
        return n;
    }
    // An unchecked static_cast, so it holds only for names DEFed on a VRML 2.0 Transform.
    Yv2Transform* Transform(const char* name) { return static_cast<Yv2Transform*>(Find(name)); }

    testsupport::CapturingReporter reporter;
    FakeHost host;
};

// The child node of a VRML 2.0 grouping node.
YvNode* ChildOf(YvNode* group, int i) {
    // Gives null for a null node, for a node that is not a Yv2Group, and for an index at or past
    // the child count.
    if (!group || !group->IsA(&Yv2Group::classType)) return nullptr;
    const YvMFNode& children = static_cast<Yv2Group*>(group)->children;
    return i < children.getNum() ? children.get1Value(i) : nullptr;
}

// A Transform made by a handler around exactly the node named.
bool IsWrapperOf(YvNode* node, YvNode* child) {
    // A handler-made wrapper is unnamed, which is what tells it apart from the DEFed Transforms in
    // these worlds. It must also hold the one given child.
    return node && node->IsA(&Yv2Transform::classType) && node->getName().isEmpty() &&
           static_cast<Yv2Transform*>(node)->children.getNum() == 1 && ChildOf(node, 0) == child;
}

// An unnamed Transform, a "_x" one, a named one, then "_in" (not a name the
// DEF modes take) over a Group of two Shapes; S is the box at the origin.
const char* const kNested =
    "Transform { children DEF _x Transform { children DEF Named Transform { children DEF _in Transform {"
    " children DEF G Group { children [ DEF S Shape { geometry Box { size 2 2 2 } }"
    " DEF S2 Shape { geometry Sphere { radius 0.1 } } ] } } } } }\n";
// A Shape sharing its Transform with a sibling, and one alone in its Transform.
const char* const kShared =
    "DEF T Transform { children [ DEF S Shape { geometry Box { size 2 2 2 } }"
    " DEF S2 Shape { geometry Sphere { radius 0.1 } } ] }\n"
    "DEF Alone Transform { translation 0 4 0 children DEF S3 Shape { geometry Box { size 2 2 2 } } }\n";
// The box below a PROTO instance (a boundary like an Inline) inside a Transform.
const char* const kProto =
    "PROTO P [] { DEF InProto Transform { children DEF S Shape { geometry Box { size 2 2 2 } } } }\n"
    "DEF Outer Transform { children P { } }\n"
    "DEF Bare Transform { translation 0 4 0 children DEF S3 Shape { geometry Box { size 2 2 2 } } }\n";

}  // namespace

// Index i of the names table is the mode value, 0 to 12.
TEST(YTransformHandlers, SelectModeNamesMatchTheirValuesBothWays) {
    const char* names[] = {"top level", "top level DEF", "bottom level DEF", "bottom level", "bottom shape",
                           "bottom shape single", "material", "texture", "appearance", "geometry", "face",
                           "edge", "vertex"};
    for (int i = 0; i < 13; ++i) {
        EXPECT_STREQ(TransformSelectModeName(i), names[i]);
        EXPECT_EQ(TransformSelectModeFromName(names[i]), i);
    }
    // Both ends just outside the range give null rather than a name.
    EXPECT_EQ(TransformSelectModeName(13), nullptr);
    EXPECT_EQ(TransformSelectModeName(-1), nullptr);
    EXPECT_EQ(TransformSelectModeFromName("xyz"), -1);
    // Lookup is case-sensitive: "Face" is not "face".
    EXPECT_EQ(TransformSelectModeFromName("Face"), -1);
}

TEST(YTransformHandlers, SelectionModesChooseTheTransformToEdit) {
    // expected: a DEF name, "wrap S" (a new Transform around S in S's place),
    // "top" (the first, unnamed Transform) or "" (nothing selected).
    struct Case {
        const char* world;
        int mode;
        bool inside;
        Point3 at;
        // Worked cases. In kNested, mode 1 ("top level DEF") and mode 2 both give Named, since
        // "_x" and "_in" are not taken by the DEF modes, while mode 3 ("bottom level") takes
        // "_in". In kShared, mode 5 wraps S because T also holds S2, yet at y 4 it takes Alone,
        // whose only child is S3.
        const char* expected;
    } cases[] = {
        {kNested, 0, false, {0, 0, 1}, "top"},
        {kNested, 1, false, {0, 0, 1}, "Named"},
        {kNested, 2, false, {0, 0, 1}, "Named"},
        {kNested, 3, false, {0, 0, 1}, "_in"},
        {kNested, 4, false, {0, 0, 1}, "wrap S"},
        {kNested, 5, false, {0, 0, 1}, "wrap S"},
        {kNested, 10, false, {0, 0, 1}, "wrap S"},
        {kShared, 4, false, {0, 0, 1}, "T"},
        {kShared, 5, false, {0, 0, 1}, "wrap S"},
        {kShared, 5, false, {0, 4, 1}, "Alone"},
        {kShared, 3, false, {0, 0, 1}, "T"},
        {kProto, 3, false, {0, 0, 1}, "Outer"},
        {kProto, 3, true, {0, 0, 1}, "InProto"},
        {kProto, 4, false, {0, 0, 1}, "Outer"},
        {kProto, 0, true, {0, 0, 1}, "Outer"},
        {kProto, 1, false, {0, 4, 1}, "Bare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expected) + " in mode " + std::to_string(c.mode) + " of " + c.world);
        SelectionScope scope(c.mode, c.inside);
        EditWorld w(c.world);
        YvRef<YMoveTransformHandler> h(new YMoveTransformHandler(w.browser.get()));
        EXPECT_EQ(h->selectMode, c.mode);
        EXPECT_EQ(h->insideInlines, c.inside);
        YvNode* s = w.Find("S");
        // A press with flags 1 returns 0 once a node is chosen. A miss returns 1, as the next test
        // shows.
        ASSERT_EQ(h->OnLButtonDown(1, w.Ndc(c.at)), 0);
        EXPECT_TRUE(w.reporter.warnings.empty());
        const std::string expected = c.expected;
        if (expected == "top") {
            // Top level edits the first, unnamed Transform, the world's child 0.
            EXPECT_EQ(h->editedNode.get(), w.world->children.get1Value(0));
        } else if (expected == "wrap S") {
            EXPECT_TRUE(IsWrapperOf(h->editedNode.get(), s));
            // The wrapper takes S's place as child 0 of S's old parent: T in kShared, G in
            // kNested.
            EXPECT_EQ(ChildOf(w.Find(c.world == kShared ? "T" : "G"), 0), h->editedNode.get());
        } else {
            // By name: a node inside the PROTO is not in the world's names.
            ASSERT_TRUE(h->editedNode);
            EXPECT_STREQ(h->editedNode->getName().getString(), c.expected);
        }
        ASSERT_TRUE(h->editedField);
        // Every mode edits the translation field by default.
        EXPECT_EQ(h->editedField, &static_cast<Yv2Transform*>(h->editedNode.get())->translation);
        // State 1 follows a successful press; a release gives 2, and a miss leaves 0.
        EXPECT_EQ(h->state, 1);
    }
}

TEST(YTransformHandlers, PathMatrixMapsTheParentSpaceOfTheEditedTransform) {
    // Mode 3 ("bottom level") chooses T, the innermost Transform, while the path ends at Up.
    SelectionScope scope(3, false);
    EditWorld w("DEF Up Transform { translation 1 0 0 scale 2 2 2 children"
                " DEF T Transform { children Shape { geometry Box { size 1 1 1 } } } }\n");
    YvRef<YMoveTransformHandler> h(new YMoveTransformHandler(w.browser.get()));
    // Up moves by 1 in x and doubles the size, so the size-1 box's front face lies at world z 1
    // and the point x 1 is its centre.
    ASSERT_EQ(h->OnLButtonDown(1, w.Ndc(Point3(1, 0, 1))), 0);
    EXPECT_EQ(h->editedNode.get(), w.Find("T"));
    EXPECT_EQ(h->editPath.getTail(), w.Find("Up"));
    // The hit on the front face (world z 1) is at z 0.5 in Up's space.
    EXPECT_NEAR(h->lastLocal.z, 0.5f, 1e-4);
    // Local coordinates undo Up: x is (1 - 1) / 2 = 0, and z is 1 / 2 = 0.5.
    EXPECT_NEAR(h->lastLocal.x, 0, 1e-4);
}

TEST(YTransformHandlers, AMissOrAnUneditablePickChangesNothing) {
    struct Case {
        const char* world;
        Point3 at;
        bool warned;
    } cases[] = {
        {"DEF T Transform { children Shape { geometry Box { size 2 2 2 } } }\n", {5, 5, 1}, false},
        // Top level: the search stops at the PROTO instance at the top.
        {"PROTO P [] { Transform { children Shape { geometry Box { size 2 2 2 } } } }\nP { }\n", {0, 0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.world);
        SelectionScope scope(0, false);
        EditWorld w(c.world);
        const int before = w.world->children.getNum();
        YvNode* first = w.world->children.get1Value(0);
        YvRef<YMoveTransformHandler> h(new YMoveTransformHandler(w.browser.get()));
        // A failed press returns 1, leaves state 0 and chooses no node.
        EXPECT_EQ(h->OnLButtonDown(1, w.Ndc(c.at)), 1);
        EXPECT_EQ(h->state, 0);
        EXPECT_FALSE(h->editedNode);
        // The world keeps its child count and its first child, so no wrapper was inserted on
        // failure.
        EXPECT_EQ(w.world->children.getNum(), before);
        EXPECT_EQ(w.world->children.get1Value(0), first);
        // Moves with nothing edited return 0 and change nothing.
        EXPECT_EQ(h->OnMouseMove(1, w.Ndc(Point3(1, 1, 1))), 0);
        // Only the PROTO world warns, and only once, with kCantEdit.
        if (c.warned)
            EXPECT_EQ(w.reporter.warnings, std::vector<std::string>{kCantEdit});
        else
            EXPECT_TRUE(w.reporter.warnings.empty());
    }
}

TEST(YTransformHandlers, PickInsideASeparatorMakesAFirstTransformEachTime) {
    SelectionScope scope(0, false);
    // The false argument loads the text as VRML 1.0, where a Separator holds a Translation and a
    // Cube.
    EditWorld w("#VRML V1.0 ascii\nDEF Sep Separator { Translation { translation 1 0 0 } Cube { } }\n", false);
    auto* sep = static_cast<YvGroup*>(w.Find("Sep"));
    ASSERT_TRUE(sep);
    for (int pick = 1; pick <= 2; ++pick) {
        SCOPED_TRACE(pick);
        YvRef<YMoveTransformHandler> h(new YMoveTransformHandler(w.browser.get()));
        ASSERT_EQ(h->OnLButtonDown(1, w.Ndc(Point3(1, 0, 1))), 0);
        // Each press inserts one more Transform, so the two children become 3 and then 4.
        EXPECT_EQ(sep->getNumChildren(), 2 + pick);
        // The newest Transform is always at index 0, ahead of the Translation, so it applies to
        // everything in the separator.
        YvNode* made = sep->getChild(0);
        ASSERT_TRUE(made->IsA(&YvTransform::classType));
        EXPECT_EQ(h->editedNode.get(), made);
        EXPECT_EQ(h->editedField, &static_cast<YvTransform*>(made)->translation);
        EXPECT_EQ(h->editPath.getTail(), sep);
        // The separator's own space: the Translation inside it does not count.
        EXPECT_NEAR(h->lastLocal.x, 1, 1e-4);
    }
}

TEST(YTransformHandlers, DragsChangeTheChosenFieldOnTheEnabledAxes) {
    struct Case {
        const char* name;
        // 0 edits translation and 2 edits scale, as chosen where f is read below.
        int selector;
        // Bits per axis: 7 is all three axes, 6 drops x and 5 drops y.
        int axisMask;
        bool uniform;
        Point3 to;        // the pointer moves from the hit (0, 0, 1) to here
        Point3 expected;  // translation or scale afterwards
    } cases[] = {
        {"move all axes", 0, 7, false, {0.5f, -0.25f, 1}, {0.5f, -0.25f, 0}},
        {"move without x", 0, 6, false, {0.5f, -0.25f, 1}, {0, -0.25f, 0}},
        {"scale per axis", 2, 7, false, {0.5f, 0.25f, 1}, {1.25f, 1.125f, 1}},
        {"uniform scale", 2, 7, true, {0.5f, 0.25f, 1}, {1.25f, 1.25f, 1.25f}},
        {"uniform scale, y wins a tie", 2, 7, true, {0.5f, -0.5f, 1}, {0.75f, 0.75f, 0.75f}},
        {"uniform scale without y", 2, 5, true, {0.5f, 0.25f, 1}, {1.25f, 1, 1.25f}},
        // A factor of zero or less is skipped: the scale stays regular.
        {"scale through zero", 2, 7, false, {-2.5f, 0, 1}, {1, 1, 1}},
        {"uniform scale through zero", 2, 7, true, {0, -2, 1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionScope scope(0, false);
        EditWorld w("DEF T Transform { children Shape { geometry Box { size 2 2 2 } } }\n");
        Yv2Transform* t = w.Transform("T");
        YvRef<YMoveTransformHandler> h(new YMoveTransformHandler(w.browser.get()));
        h->fieldSelector = c.selector;
        h->axisMask = c.axisMask;
        h->uniformScale = c.uniform;
        ASSERT_EQ(h->OnLButtonDown(1, w.Ndc(Point3(0, 0, 1))), 0);
        EXPECT_EQ(h->OnMouseMove(1, w.Ndc(c.to)), 0);
        const YvSFVec3f& f = c.selector == 0 ? t->translation : t->scale;
        EXPECT_NEAR(f.x, c.expected.x, 1e-3);
        EXPECT_NEAR(f.y, c.expected.y, 1e-3);
        EXPECT_NEAR(f.z, c.expected.z, 1e-3);
        // A release with flags 0 returns 2 and sets state 2.
        EXPECT_EQ(h->OnLButtonUp(0, w.Ndc(c.to)), 2);
        EXPECT_EQ(h->state, 2);
        // After the release moves change nothing.
        h->OnMouseMove(1, w.Ndc(Point3(-1, -1, 1)));
        EXPECT_NEAR(f.x, c.expected.x, 1e-3);
    }
}

TEST(YTransformHandlers, RotationDragTurnsAboutTheEnabledAxisOrTheTrackball) {
    SelectionScope scope(0, false);
    EditWorld w("DEF T Transform { rotation 0 0 1 0.5 children Shape { geometry Box { size 2 2 2 } } }\n");
    Yv2Transform* t = w.Transform("T");
    YvRef<YMoveTransformHandler> h(new YMoveTransformHandler(w.browser.get()));
    // Selector 4 edits rotation. With the trackball off and mask 4, only z is enabled.
    h->fieldSelector = 4;
    h->trackball = false;
    h->axisMask = 4;
    const Point3 from = w.Ndc(Point3(0, 0, 1));
    ASSERT_EQ(h->OnLButtonDown(1, from), 0);
    // The pointer moves by 0.25 in x and 0.3 in y in window units.
    h->OnMouseMove(1, Point3(from.x + 0.25f, from.y + 0.3f, 0));
    EXPECT_NEAR(t->rotation.z, 1, 1e-5);
    // Only the 0.25 in x enters the angle, which is added to the starting 0.5. The 0.3 in y has no
    // effect.
    EXPECT_NEAR(t->rotation.angle, 0.5 + 0.25 * 1.2566370614359172, 1e-4);

    // The trackball turns the object about an axis in the view plane.
    h->trackball = true;
    // The trackball turns about an axis in the view plane, so the new axis has a clear x part;
    // only that and a finite angle are checked.
    h->OnMouseMove(1, Point3(from.x + 0.25f, from.y + 0.5f, 0));
    const Point3 axis(t->rotation.x, t->rotation.y, t->rotation.z);
    EXPECT_TRUE(std::isfinite(t->rotation.angle));
    EXPECT_GT(std::fabs(axis.x), 0.01f);
}

TEST(YTransformHandlers, TheValueGoesToThePageAndTypedTextIntoTheField) {
    struct Page : YTransformValuePage {
        // Records every text the handler shows, in order.
        void ShowValueText(const std::string& text) override { shown.push_back(text); }
        std::vector<std::string> shown;
    } page;
    SelectionScope scope(0, false);
    EditWorld w("DEF T Transform { translation 1 2 3 children Shape { geometry Box { size 2 2 2 } } }\n");
    YvRef<YMoveTransformHandler> h(new YMoveTransformHandler(w.browser.get()));
    h->ownerPage = &page;
    // With no field chosen there is nothing to write, so the call returns false.
    EXPECT_FALSE(h->SetValueFromString("4 5 6"));  // nothing edited yet
    // T is moved to (1, 2, 3), which puts the box's front face at z 4 over its centre.
    ASSERT_EQ(h->OnLButtonDown(1, w.Ndc(Point3(1, 2, 4))), 0);
    // The press shows the picked field's value once, as space-separated numbers.
    EXPECT_EQ(page.shown, std::vector<std::string>{"1 2 3"});
    EXPECT_TRUE(h->SetValueFromString("4 5 6"));
    EXPECT_EQ(w.Transform("T")->translation.z, 6);
    // Text that does not parse is refused with false.
    EXPECT_FALSE(h->SetValueFromString("x"));
}

TEST(YTransformHandlers, ObjectTypesMakeShapesWithTheirGeometry) {
    EditWorld w("Group { }\n");
    YvRef<YNewObjectHandler> h(new YNewObjectHandler(w.browser.get()));
    struct Case {
        const char* name;
        const char* geometry;  // type name, or null for none
    } cases[] = {{"Box", "Box"}, {"Cone", "Cone"}, {"Cylinder", "Cylinder"}, {"Sphere", "Sphere"},
                 {"box", nullptr}, {"door Transform", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each name, even one it does not know, returns 1 and yields a Shape template.
        EXPECT_EQ(h->SetObjectType(c.name), 1);
        ASSERT_TRUE(h->templateNode && h->templateNode->IsA(&YvShape::classType));
        YvNode* g = static_cast<YvShape*>(h->templateNode.get())->geometry.getValue();
        if (c.geometry) {
            ASSERT_TRUE(g);
            // Only the four exact-case names get geometry: "box" does not, so the match is
            // case-sensitive.
            EXPECT_STREQ(g->getTypeName(), c.geometry);
        } else {
            EXPECT_FALSE(g);
        }
    }
}

TEST(YTransformHandlers, ClicksInsertTheTemplateInANewTransform) {
    struct Case {
        const char* name;
        // 5 is the shift press named in the cases' comments; 1 is a plain press.
        uint32_t flags;
        // 0 places on the surface hit, 1 on the world plane z = 0.
        int mapMode;
        Point3 at;
        Point3 expected;
    } cases[] = {
        // Shift: on the surface hit (the box's front face at z 1).
        {"shift on the box", 5, 0, {0.5f, 0.25f, 1}, {0.5f, 0.25f, 1}},
        // World mode: on the plane z = 0 along the pointer ray.
        {"world plane", 1, 1, {3, -2, 0}, {3, -2, 0}},
        {"shift past the box, world plane", 5, 1, {3, -2, 0}, {3, -2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditWorld w("Shape { geometry Box { size 2 2 2 } }\n");
        YvRef<YNewObjectHandler> h(new YNewObjectHandler(w.browser.get()));
        h->mapMode = c.mapMode;
        // With no template the press returns 1 and inserts nothing, even before targetGroup is
        // set.
        EXPECT_EQ(h->OnLButtonDown(c.flags, w.Ndc(c.at)), 1);  // nothing to insert yet
        EXPECT_EQ(w.world->children.getNum(), 1);
        h->targetGroup = w.world.get();
        h->SetObjectType("Sphere");
        // Each click returns 0 and appends one Transform to the target group, so the world grows
        // from 1 to 3 children.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(h->OnLButtonDown(c.flags, w.Ndc(c.at)), 0);
        ASSERT_EQ(w.world->children.getNum(), 3);
        // The second click may land on the first new object: the first one is checked.
        auto* t = static_cast<Yv2Transform*>(w.world->children.get1Value(1));
        ASSERT_TRUE(t->IsA(&Yv2Transform::classType));
        EXPECT_NEAR(t->translation.x, c.expected.x, 1e-3);
        EXPECT_NEAR(t->translation.y, c.expected.y, 1e-3);
        EXPECT_NEAR(t->translation.z, c.expected.z, 1e-3);
        // The placement is written into translation, not left at its default value.
        EXPECT_FALSE(t->translation.isDefault());
        YvNode* last = w.world->children.get1Value(2);
        // The handler goes on to edit the newest insertion's translation.
        EXPECT_EQ(h->editedNode.get(), last);
        EXPECT_EQ(h->editedField, &static_cast<Yv2Transform*>(last)->translation);
        // Every insertion shares the one template.
        EXPECT_EQ(ChildOf(t, 0), h->templateNode.get());
        EXPECT_EQ(ChildOf(last, 0), h->templateNode.get());
    }
}

TEST(YTransformHandlers, AnOpenTreeEditorFollowsThePick) {
    // Mode 4 ("bottom shape"): S sits in a Group with no Transform, so the handler wraps it.
    SelectionScope scope(4, false);
    EditWorld w("DEF G Group { children DEF S Shape { geometry Box { size 2 2 2 } } }\n");
    std::vector<int> expanded, selected;
    std::vector<YvNode*> selectedTails;
    YvRef<YMoveTransformHandler> h(new YMoveTransformHandler(w.browser.get()));
    // Records the length of each path passed to the tree editor.
    h->treeEditor.expandPath = [&](const YvNodePath& p) { expanded.push_back(p.length()); };
    h->treeEditor.selectPath = [&](const YvNodePath& p) {
        selected.push_back(p.length());
        selectedTails.push_back(p.getTail());
    };
    ASSERT_EQ(h->OnLButtonDown(1, w.Ndc(Point3(0, 0, 1))), 0);
    // scene, G, the new Transform, S, Box: expanded along all of it, selected
    // up to the new Transform.
    EXPECT_EQ(expanded, std::vector<int>{5});
    EXPECT_EQ(selected, std::vector<int>{3});
    // The selected path ends at the wrapper, the node being edited.
    EXPECT_EQ(selectedTails, std::vector<YvNode*>{h->editedNode.get()});
}

TEST(YTransformHandlers, MapPointUsesTheScreenOrAPlaneInWorldOrLocalSpace) {
    // Mode 3 chooses T. Up shifts z by -2, so local z is world z plus 2.
    SelectionScope scope(3, false);
    EditWorld w("DEF Up Transform { translation 0 0 -2 children"
                " DEF T Transform { children Shape { geometry Box { size 2 2 2 } } } }\n");
    YvRef<YMoveTransformHandler> h(new YMoveTransformHandler(w.browser.get()));
    // The box's front face is at z -2 + 1 = -1.
    ASSERT_EQ(h->OnLButtonDown(1, w.Ndc(Point3(0, 0, -1))), 0);
    struct Case {
        int mode;
        Point3 world;  // where the pointer ray meets the plane z = 0 (modes 1, 2)
        float worldZ, localZ;
    } cases[] = {{1, {1, 1, 0}, 0, 2}, {2, {1, 1, -2}, -2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        h->mapMode = c.mode;
        Point3 world, local;
        // MapPoint returns 1 when it finds a point.
        EXPECT_EQ(h->MapPoint(w.Ndc(c.world), world, local), 1);
        EXPECT_NEAR(world.x, c.world.x, 1e-3);
        EXPECT_NEAR(world.y, c.world.y, 1e-3);
        EXPECT_NEAR(world.z, c.worldZ, 1e-3);
        EXPECT_NEAR(local.z, c.localZ, 1e-3);
    }
    // Screen mode: the point at the given depth, whatever the plane.
    h->mapMode = 0;
    // Keeps the depth of world (1, 1, 3), so screen mode gives back world z 3, which is local z 3
    // + 2 = 5.
    Point3 depth = TransformPoint(w.browser->displayCamera->GetViewProjection(), Point3(1, 1, 3));
    Point3 world, local;
    EXPECT_EQ(h->MapPoint(depth, world, local), 1);
    EXPECT_NEAR(world.z, 3, 1e-3);
    EXPECT_NEAR(local.z, 5, 1e-3);
    // A plane along the pointer ray keeps the unprojected point.
    h->mapMode = 1;
    h->plane = Plane3(1, 0, 0, 0);
    // The plane x = 0 contains the ray through the window centre, so there is no single crossing
    // point and MapPoint returns 0.
    EXPECT_EQ(h->MapPoint(w.Ndc(Point3(0, 0, 0)), world, local), 0);
}

TEST(YTransformHandlers, SelectionStopsAtAnInlineUnlessAskedToGoInside) {
    struct Case {
        int mode;
        bool inside;
        const char* expected;
    } cases[] = {{0, false, "Outer"}, {3, false, "Outer"}, {4, false, "Outer"}, {3, true, "InInline"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.inside ? " inside" : ""));
        SelectionScope scope(c.mode, c.inside);
        // The url is never loaded; its content is filled in by hand below.
        EditWorld w("DEF Outer Transform { children DEF I Inline { url \"content.wrl\" } }\n");
        // The inline's content as if it had been loaded.
        auto* in = static_cast<Yv2Inline*>(w.Find("I"));
        ASSERT_TRUE(in);
        YvRef<Yv2Transform> inner(new Yv2Transform());
        inner->setName(YvAtom("InInline"), true);
        YvNodeRef shape(new YvShape());
        static_cast<YvShape*>(shape.get())->geometry.setValue(YvNode::createBuiltinNode("Box", true));
        inner->addChild(shape.get());
        in->addChild(inner.get());
        in->request.state = YFileRequest::kRead;

        YvRef<YMoveTransformHandler> h(new YMoveTransformHandler(w.browser.get()));
        ASSERT_EQ(h->OnLButtonDown(1, w.Ndc(Point3(0, 0, 1))), 0);
        ASSERT_TRUE(h->editedNode);
        EXPECT_STREQ(h->editedNode->getName().getString(), c.expected);
    }
}

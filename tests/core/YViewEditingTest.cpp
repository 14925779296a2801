// The browser's editing services: the world as one shell, a material file as
// the default material, and the object library read once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/Ymodel.h"
#include "geometry/YShellI.h"
#include "render/RenderState.h"
#include "support/TempDir.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvScene.h"
#include "platform/DataRoot.h"

namespace {

// kSquare is a unit square in the z = 0 plane.
const Point3 kSquare[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// The face list is a count followed by that many vertex indices, 4 then 0 to 3, which makes the 5
// entries passed along with it.
const int32_t kFace[5] = {4, 0, 1, 2, 3};

// Term runs in the destructor, so each case's view is shut down even when an ASSERT leaves the
// test early.
struct View {
    ~View() { view->Term(); }
    YvRef<YView> view{new YView()};
};

// The current directory moved to a folder of the test's own for its lifetime.
struct InFolder {
    // Members are built in declaration order, so dir exists before dir.path() is used in this
    // initializer list. SetDataRoot hands back the previous root, which is kept for the
    // destructor.
    InFolder() : previous(std::filesystem::current_path()), previousRoot(platform::SetDataRoot(dir.path())) {
        std::filesystem::current_path(dir.path());
    }
    // Both settings are restored in the body, before the member dir is destroyed, so the temporary
    // folder is no longer the current directory when it is removed.
    ~InFolder() {
        platform::SetDataRoot(previousRoot);
        std::filesystem::current_path(previous);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next line reads it.
    void Write(const char* name, const std::string& text) { std::ofstream(dir / name) << text; }
    TempDir dir;
    std::filesystem::path previous;
    std::string previousRoot;
};

}  // namespace

TEST(YViewEditing, BuildShellFromSceneTurnsTheObjectIntoAPlainShell) {
    {
        View v;
        // A view with neither scene nor object gives -1, stays without an object, and builds no
        // shell.
        EXPECT_EQ(v.view->BuildShellFromScene(), -1);
        EXPECT_EQ(v.view->object.get(), nullptr);
        EXPECT_EQ(v.view->BuildShell(), nullptr);
    }
    struct Case {
        const char* name;
        bool indexed;
    } const cases[] = {{"indexed shell", true}, {"plain shell", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View v;
        YShell* given = c.indexed ? new YShellI(4, kSquare, 5, kFace, false) : new YShell(4, kSquare, 5, kFace);
        v.view->SetObject(given, false);
        {
            // BuildShell returns a new plain YShell with the square's 4 vertices and leaves the
            // given object in place.
            YvRef<YShell> built(v.view->BuildShell());
            ASSERT_NE(built.get(), nullptr);
            EXPECT_EQ(built->GetType().Get(), &YShell::classType);
            EXPECT_EQ(built->GetVertices().count, 4);
            EXPECT_EQ(v.view->object.get(), given);  // the world stays
        }
        // BuildShellFromScene returns 1 and makes the object a plain YShell. A plain shell given
        // in is kept as it is, while an indexed one is replaced, which the comparison below
        // checks.
        EXPECT_EQ(v.view->BuildShellFromScene(), 1);
        YObject* now = v.view->object.get();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->GetType().Get(), &YShell::classType);
        EXPECT_EQ(now == given, !c.indexed);
    }
}

// A world is merged into one shell in world coordinates, coloured per face;
// BuildShell leaves the world, BuildShellFromScene puts the shell in its place.
TEST(YViewEditing, BuildShellFromSceneMergesTheWorld) {
    View v;
    const char* text =
        "#VRML V2.0 utf8\n"
        "Transform { translation 5 0 0 children Shape { appearance Appearance { material Material {"
        " diffuseColor 1 0 0 } } geometry Box { } } }\n"
        "Viewpoint { }\n";
    YvTextReader in(text, true);
    YvRef<YvScene> world(new YvScene());
    // The scene is tied to this view's browser before it reads the text.
    world->setBrowser(v.view.get());
    in.reader.setScene(world.get());
    world->read(in.reader);
    v.view->SetScene(world.get());
    {
        YvRef<YShell> built(v.view->BuildShell());
        ASSERT_NE(built.get(), nullptr);
        // The default Box spans -1 to 1. Translated by 5 it spans x 4 to 6, which shows the merged
        // shell is in world coordinates. Its 6 faces carry the Material's red as their face
        // colour.
        EXPECT_EQ(built->GetFaceCount(), 6);
        Box3 box;
        built->getBBox(box);
        EXPECT_FLOAT_EQ(box.min.x, 4);
        EXPECT_FLOAT_EQ(box.max.x, 6);
        ASSERT_GT(built->faceColors.count, 0);
        EXPECT_EQ(built->faceColors[0], Point3(1, 0, 0));
        EXPECT_EQ(v.view->GetScene(), world.get());
    }
    EXPECT_EQ(v.view->BuildShellFromScene(), 1);
    // After the merge the scene is gone, the object is the shell, and its faces are marked to be
    // drawn.
    EXPECT_EQ(v.view->GetScene(), nullptr);
    ASSERT_NE(dynamic_cast<YShell*>(v.view->object.get()), nullptr);
    EXPECT_TRUE(v.view->renderState->drawKinds[RenderState::kFaces] & RenderState::kKindFlag);
}

// A material file replaces the default material; one that cannot be opened or
// is no material file leaves it, and its marks, as they were.
TEST(YViewEditing, MaterialFileReplacesTheDefaultMaterialOnlyWhenRead) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* text;  // null: no file
        int read;
        float diffuseRed, alpha, power;
    } const cases[] = {
        {"material", "# a comment\nmaterial {\n diffuseColor 1 0.5 0.25\n shininess 0.5\n alpha 0.75\n}\n", 1, 1,
         0.75f, 64},
        {"without the keyword", "diffuseColor 1 0 0\n", 0, 0.9f, 1, 10},
        {"missing file", nullptr, 0, 0.9f, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View v;
        RenderState& rs = *v.view->renderState;
        // Before each case the default material is set to diffuse 0.9, alpha 1 and power 10, with
        // materialChanged cleared, so a failed load can be seen to leave all of them as they were.
        rs.defaultMaterialValues.diffuse = {0.9f, 0.9f, 0.9f, 1};
        rs.defaultMaterialValues.power = 10;
        rs.materialChanged = false;
        const std::string path = dir / "m.3dm";
        // The file is removed first, so the missing-file case really has no file and no earlier
        // case's file is read again.
        std::filesystem::remove(path);
        if (c.text) std::ofstream(path) << c.text;
        const int result = v.view->LoadMaterialFile(path.c_str());
        // The result is checked only for the loads expected to fail. The expected power of 64 goes
        // with shininess 0.5 in the file that is read.
        if (!c.read) {
            EXPECT_EQ(result, 0);
        }
        EXPECT_FLOAT_EQ(rs.defaultMaterialValues.diffuse.r, c.diffuseRed);
        EXPECT_FLOAT_EQ(rs.defaultMaterialValues.diffuse.a, c.alpha);
        EXPECT_FLOAT_EQ(rs.defaultMaterialValues.power, c.power);
        EXPECT_EQ(rs.materialChanged, c.read != 0);
    }
}

TEST(YViewEditing, ObjectLibraryGivesTheChildrenOfItsObjectsGroup) {
    struct Case {
        const char* name;
        const char* text;
        int objects;  // -1: no list
    } const cases[] = {
        {"objects group", "#VRML V2.0 utf8\nDEF Objects Group { children [ Shape {} Transform {} ] }\n", 2},
        {"objects transform", "#VRML V2.0 utf8\nDEF Objects Transform { children Shape {} }\n", 1},
        {"no objects", "#VRML V2.0 utf8\nDEF Other Group { children Shape {} }\n", -1},
        {"objects not a group", "#VRML V2.0 utf8\nDEF Objects Shape {}\n", -1},
    };
    // Each case gets a fresh folder, and the library is read from tovelLib.wrl in it. A group or
    // Transform named Objects gives its children; any other name, or an Objects node that is not a
    // group, gives no list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InFolder folder;
        folder.Write("tovelLib.wrl", c.text);
        View v;
        YvMFNode* objects = v.view->GetObjectLibrary();
        if (c.objects < 0) {
            EXPECT_EQ(objects, nullptr);
        } else {
            ASSERT_NE(objects, nullptr);
            EXPECT_EQ(objects->getNum(), c.objects);
        }
        // The scene is usable either way and is the one read.
        YvScene* library = v.view->GetObjectLibraryScene();
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(library->children.getNum(), 1);
        // The second call returns the same scene, so the library is read only once per view.
        EXPECT_EQ(v.view->GetObjectLibraryScene(), library);
    }
}

TEST(YViewEditing, AMissingLibraryIsNotLookedForAgain) {
    InFolder folder;
    View v;
    // The first lookup finds no file. Writing the file afterwards changes nothing: the list stays
    // null, and the scene now returned is an empty one with 0 children.
    EXPECT_EQ(v.view->GetObjectLibraryScene(), nullptr);
    folder.Write("tovelLib.wrl", "#VRML V2.0 utf8\nDEF Objects Group { children Shape {} }\n");
    EXPECT_EQ(v.view->GetObjectLibrary(), nullptr);
    YvScene* library = v.view->GetObjectLibraryScene();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->children.getNum(), 0);
}

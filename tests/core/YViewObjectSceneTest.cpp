// The scene a browser builds from the single object it shows, in both VRML
// versions: which nodes it holds, their names and values.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/Ymodel.h"
#include "geometry/YDeformer.h"
#include "geometry/YShellI.h"
#include "media/ReadVrmlFile.h"
#include "nodes/media/YvPixelTexture.h"
#include "nodes/media/YvTexture.h"
#include "render/RenderState.h"
#include "support/TempDir.h"
#include "vrml/YioTraversal.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvShapeHints.h"
#include "nodes/grouping/YvTextureTransform.h"
#include "nodes/grouping/YvViewpoint.h"

namespace {

// The unit square in the z = 0 plane, corners listed counterclockwise as seen from the camera at z
// = 5.
const Point3 kSquare[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// The face list handed whole, with its length 5, to every shell built below; its last four entries
// name the corners 0 to 3 in order.
const int32_t kFace[5] = {4, 0, 1, 2, 3};

// Gives each test a fresh view whose camera and render state hold distinct values, so the built
// scene can be checked against them: a background of 0.2, 0.4, 0.6, every material alpha 0.5, an
// ambient grey of 0.3 and a power of 64.
struct View {
    View() {
        YCamera& c = *view->camera;
        c.eye = {0, 0, 5};
        c.target = {0, 0, 0};
        c.up = {0, 1, 0};
        c.width = c.height = 2;
        RenderState& rs = *view->renderState;
        rs.backgroundColor[0] = 0.2f, rs.backgroundColor[1] = 0.4f, rs.backgroundColor[2] = 0.6f;
        D3DMATERIAL& m = rs.defaultMaterialValues;
        m.ambient = {0.3f, 0.3f, 0.3f, 0.5f};
        m.diffuse = {0.8f, 0.8f, 0.8f, 0.5f};
        m.specular = {0, 0, 0, 0.5f};
        m.emissive = {0, 0, 0, 0.5f};
        m.power = 64;
    }
    // Term runs before the YvRef member lets the view go.
    ~View() { view->Term(); }
    // Each call builds a new scene from the view's current object and settings. The flag chooses
    // the VRML version, true giving VRML 2.
    YvRef<YvScene> Build(bool vrml2) { return YvRef<YvScene>(view->BuildSceneFromObject(vrml2)); }
    YvRef<YView> view{new YView()};
};

// Counts only the scene's direct children of type T. Nodes nested under them are not counted.
template <class T>
int CountOf(YvScene& s) {
    int n = 0;
    for (int32_t i = 0; i < s.children.getNum(); ++i) n += s.children.get1Value(i)->IsA(&T::classType);
    return n;
}

// Returns null both for a missing name and for a node of another type, so a wrong type fails the
// caller's ASSERT_NE as well.
template <class T>
T* Find(YvScene& s, const char* name) {
    YvNode* n = s.findNode(YvAtom(name));
    return n && n->IsA(&T::classType) ? static_cast<T*>(n) : nullptr;
}

// The first direct child that is a shape, or null when there is none.
YvShape* FirstShape(YvScene& s) {
    for (int32_t i = 0; i < s.children.getNum(); ++i)
        if (s.children.get1Value(i)->IsA(&YvShape::classType)) return static_cast<YvShape*>(s.children.get1Value(i));
    return nullptr;
}

}  // namespace

TEST(YViewObjectScene, Vrml2WithoutAnObjectHoldsBackgroundStartViewAndAnEmptyShape) {
    View v;
    YvRef<YvScene> s = v.Build(true);
    EXPECT_TRUE(s->vrml2.getValue());
    auto* background = Find<YvBackground>(*s, "Background");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->skyColor.getNum(), 1);
    EXPECT_EQ(background->backUrl.getNum(), 0);
    // Relies on the Start viewpoint being the scene's second direct child.
    auto* start = static_cast<YvViewpoint*>(s->children.get1Value(1));
    ASSERT_TRUE(start->IsA(&YvViewpoint::classType));
    EXPECT_STREQ(start->description.getValue(), "Start");
    EXPECT_EQ(start->position.z, 5);
    YvShape* shape = FirstShape(*s);
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(shape->appearance.getValue(), nullptr);
    // No object was set, so the shape has an appearance but no geometry.
    EXPECT_EQ(shape->geometry.getValue(), nullptr);
    for (const char* name : {"Texture", "TextureTransform"}) EXPECT_EQ(s->findNode(YvAtom(name)), nullptr) << name;

    // The material: shininess from the power, transparency from the alpha,
    // values at their defaults marked so.
    auto* material = Find<Yv2Material>(*s, "Material");
    ASSERT_NE(material, nullptr);
    // The fixture's power of 64 comes out as shininess 0.5. Every alpha of 0.5 comes out as
    // transparency 0.5.
    EXPECT_FLOAT_EQ(material->shininess.getValue(), 0.5f);
    EXPECT_FLOAT_EQ(material->transparency.getValue(), 0.5f);
    EXPECT_FLOAT_EQ(material->ambientIntensity.getValue(), 0.3f);
    // A grey of 0.8 is the VRML default diffuse colour, so the field stays marked default.
    EXPECT_TRUE(material->diffuseColor.isDefault());
    EXPECT_FALSE(material->shininess.isDefault());
}

TEST(YViewObjectScene, TextureAndBackgroundImageInBothVersions) {
    View v;
    // These settings stay on the view, so both builds below read the same values.
    v.view->textureFile = "wood.bmp";
    v.view->backgroundImageUrl = "sky.png";
    v.view->renderState->textureTranslation = {0.25f, 0.5f, 0};
    v.view->renderState->textureScale = {2, 3, 1};
    v.view->renderState->textureRotation = {0, 0, 1.5f};
    {
        YvRef<YvScene> s = v.Build(true);
        EXPECT_EQ(CountOf<YvBackground>(*s), 1);
        auto* background = Find<YvBackground>(*s, "Background");
        ASSERT_NE(background, nullptr);
        ASSERT_EQ(background->backUrl.getNum(), 1);
        EXPECT_STREQ(background->backUrl.getString(0), "sky.png");
        auto* texture = Find<YvImageTexture>(*s, "Texture");
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->url.getString(0), "wood.bmp");
        auto* placement = Find<Yv2TextureTransform>(*s, "TextureTransform");
        ASSERT_NE(placement, nullptr);
        EXPECT_EQ(placement->translation.y, 0.5f);
        EXPECT_EQ(placement->scale.y, 3);
        EXPECT_EQ(placement->rotation.getValue(), 1.5f);
        // The shape's appearance points at the very node named Texture, not at a copy.
        EXPECT_EQ(static_cast<YvAppearance*>(FirstShape(*s)->appearance.getValue())->texture.getValue(), texture);
    }
    {
        YvRef<YvScene> s = v.Build(false);
        // VRML 1 has no Background node, so the image URL is carried as an Info string named
        // BackgroundImage.
        auto* image = Find<YvInfo>(*s, "BackgroundImage");
        ASSERT_NE(image, nullptr);
        EXPECT_STREQ(image->string.getValue(), "sky.png");
        auto* texture = Find<YvTexture2>(*s, "Texture");
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->filename.getValue(), "wood.bmp");
        auto* placement = Find<YvTexture2Transform>(*s, "TextureTransform");
        ASSERT_NE(placement, nullptr);
        EXPECT_EQ(placement->scaleFactor.x, 2);
    }
}

TEST(YViewObjectScene, Vrml1BackgroundColourIsWrittenInTheCLocale) {
    // A locale with a decimal comma where the system has one.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    View v;
    YvRef<YvScene> s = v.Build(false);
    // The locale is restored right after the build, so the checks and later tests run in the
    // previous locale.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_FALSE(s->vrml2.getValue());
    auto* colour = Find<YvInfo>(*s, "BackgroundColor");
    ASSERT_NE(colour, nullptr);
    // Six decimals with dots: the numbers are written the same whatever locale is set.
    EXPECT_STREQ(colour->string.getValue(), "0.200000 0.400000 0.600000");
    EXPECT_EQ(s->findNode(YvAtom("BackgroundImage")), nullptr);
    auto* material = Find<YvMaterial>(*s, "Material");
    ASSERT_NE(material, nullptr);
    EXPECT_FLOAT_EQ(material->shininess.values[0], 0.5f);
    EXPECT_EQ(CountOf<YvPerspectiveCamera>(*s), 1);
    // No object was set, so the scene holds no node shell.
    EXPECT_EQ(CountOf<YvNodeShell>(*s), 0);
}

TEST(YViewObjectScene, GeometryFollowsTheObjectAndTheCullingOptions) {
    struct Case {
        const char* name;
        bool indexed, culling, reversed;
    } const cases[] = {
        {"indexed, culled", true, true, false},
        {"indexed, both sides", true, false, false},
        {"indexed, clockwise", true, true, true},
        {"plain shell", false, true, false},
        {"plain shell, both sides, clockwise", false, false, true},
    };
    // Each case gets its own view, so no setting carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View v;
        YShell* shell = c.indexed ? new YShellI(4, kSquare, 5, kFace, false) : new YShell(4, kSquare, 5, kFace);
        v.view->SetObject(shell, false);
        v.view->renderState->cullWanted = c.culling;
        v.view->renderState->clockwiseFront = c.reversed;
        {
            YvRef<YvScene> s = v.Build(true);
            YvNode* geometry = FirstShape(*s)->geometry.getValue();
            ASSERT_NE(geometry, nullptr);
            auto* set = dynamic_cast<Yv2IndexedFaceSet*>(geometry);
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(set->solid.getValue(), c.culling);
            // The face's corners in order, or reversed for clockwise fronts.
            ASSERT_GE(set->coordIndex.getNum(), 2);
            // For corners 0, 1, 2, 3 the second index is 1 in order. With reversed fronts the test
            // expects 2 there.
            EXPECT_EQ(set->coordIndex.values[1], c.reversed ? 2 : 1);
        }
        YvRef<YvScene> s = v.Build(false);
        // Relies on the shape hints being the third direct child of the VRML 1 scene.
        auto* hints = static_cast<YvShapeHints*>(s->children.get1Value(2));
        ASSERT_TRUE(hints->IsA(&YvShapeHints::classType));
        // Culling gives shapeType 1, otherwise 0. Clockwise fronts give vertexOrdering 1,
        // otherwise 2.
        EXPECT_EQ(hints->shapeType.getValue(), c.culling ? 1 : 0);
        EXPECT_EQ(hints->vertexOrdering.getValue(), c.reversed ? 1 : 2);
        EXPECT_EQ(CountOf<YvNodeShell>(*s), 1);
    }
}

// Writes an object's VRML 1 scene to a file, reads it into a second view, and checks the
// background and material that come back.
TEST(YViewObjectScene, ASavedVrml1SceneRestoresBackgroundAndMaterialWhenRead) {
    TempDir dir;
    const std::string path = dir / "object.wrl";
    {
        View v;
        v.view->SetObject(new YShell(4, kSquare, 5, kFace), false);
        // The built scene becomes the view's scene, so the traversal below writes it.
        v.view->SetSceneNode(v.view->BuildSceneFromObject(false), false);
        YioTraversal writer(path.c_str(), "w");
        ASSERT_TRUE(writer.stream && writer.stream->IsWriting());
        // The version is set before the header, so the header is written for VRML 1.
        writer.vrml2 = 0;
        writer.WriteHeader();
        writer.InitElements();
        v.view->Traverse(&writer);
        writer.stream->Flush();
    }
    View back;
    YvRef<YvScene> read(new YvScene());
    // The read scene is tied to the second view before reading, and SetScene then hands it to that
    // view.
    read->setBrowser(back.view.get());
    ASSERT_GE(ReadVrmlFile(path.c_str(), nullptr, read.get(), 0), 0);
    back.view->SetScene(read.get(), true);
    const float* colour = back.view->renderState->backgroundColor;
    EXPECT_FLOAT_EQ(colour[0], 0.2f);
    EXPECT_FLOAT_EQ(colour[1], 0.4f);
    EXPECT_FLOAT_EQ(colour[2], 0.6f);
    auto* material = Find<YvMaterial>(*back.view->GetScene(), "Material");
    ASSERT_NE(material, nullptr);
    // The ambient grey of 0.3 and the alphas of 0.5 come back from the file in the VRML 1
    // material.
    EXPECT_FLOAT_EQ(material->ambientColor.get1Value(0).x, 0.3f);
    EXPECT_FLOAT_EQ(material->shininess.values[0], 0.5f);
    EXPECT_FLOAT_EQ(material->transparency.values[0], 0.5f);
}

// The deformer belongs to the object shown: any world change frees it, so
// it never pushes the points of the next object or world.
TEST(YViewObjectScene, AWorldChangeFreesTheObjectDeformer) {
    View v;
    v.view->SetObject(new YShell(4, kSquare, 5, kFace), false);
    // The deformer's arguments only need to give a valid sphere deformer; the test checks only
    // that it is freed.
    v.view->objectDeformer = std::make_unique<YSphereDeformer>(0.0f, 0.0f, 0.0f, 1.0f, 0.5f);
    // Showing another object frees the deformer.
    v.view->SetObject(new YShell(4, kSquare, 5, kFace), false);
    EXPECT_FALSE(v.view->objectDeformer) << "another object";
    v.view->objectDeformer = std::make_unique<YSphereDeformer>(0.0f, 0.0f, 0.0f, 1.0f, 0.5f);
    YvRef<YvScene> world(new YvScene());
    // Setting a scene frees it too.
    v.view->SetScene(world.get(), true);
    EXPECT_FALSE(v.view->objectDeformer) << "a scene";
}

// With triangle strips on, the object shown gets them even when it was made
// while they were off.
TEST(YViewObjectScene, TheObjectShownIsDrawnAsStripsWhenTheyAreOn) {
    View v;
    YvRef<YShell> before(new YShell(4, kSquare, 5, kFace));
    // The shell is updated while strips are still off.
    before->Update();
    v.view->SetTriStrips(1);
    v.view->SetObject(before.get(), false);
    // Strips are now on, so updating builds primitives.
    before->UpdateAndStrip();
    EXPECT_GT(before->primitives.count, 0) << "strips built";
    v.view->SetTriStrips(0);
    YvRef<YShell> after(new YShell(4, kSquare, 5, kFace));
    v.view->SetObject(after.get(), false);
    // With strips off, updating builds no primitives.
    after->UpdateAndStrip();
    EXPECT_EQ(after->primitives.count, 0) << "strips off";
}

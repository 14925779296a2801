/*
 * Builds scene content in code: image and movie squares on fixed corner tables, a toothed wheel
 * shell made of rotated copies of one tooth, path-point helpers and two animated start worlds. The
 * start scenes take every random choice from a StartRandom seeded by the caller, so one seed
 * always rebuilds the same world, while the free Random functions share one generator per thread.
 * Animated pieces are Transforms whose translation, scale and rotation are fed by interpolators,
 * each routed from one looping TimeSensor's fraction, with every route added to the scene passed
 * in.
 */
#include "core/YBuiltInScenes.h"

#include <cmath>
#include <random>

#include "base/Matrix4.h"
#include "base/PointArray.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShell.h"
#include "nodes/interaction/YvInterpolator.h"
#include "nodes/interaction/YvSensor.h"
#include "nodes/media/YvMovieTexture.h"
#include "nodes/media/YvTexture.h"
#include "vrml/YBaseNode.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvBox.h"
#include "nodes/geometry/YvCube.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/Yv2Transform.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Rows follow the QuadFace order, since QuadCorners indexes this table by the enum value; the six
// cube faces lie on the unit cube and the movie square in the plane z = 0.
const Point3 kCorners[7][4] = {
    {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}},  // front
    {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}},      // back
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},  // bottom
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},      // top
    {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}},  // left
    {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}},      // right
    {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},      // movie
};

// 511/512: the texture stops half a texel short of the far edges, so that a
// filtered panorama shows no seam of the opposite edge.
constexpr float kEdge = 0.998046875f;

// Shared by both quad kinds: the polygon's vertex parameters serve as texture coordinates, (0, 0)
// at corners[0] through (kEdge, kEdge) at corners[2]; pictureOnly is true for image faces and
// false for movies.
YvNode* QuadShape(const Point3 corners[4], YvNode* texture, bool pictureOnly) {
    YvRef<YPolygon> polygon(new YPolygon(4, corners));
    const Point3 parameters[4] = {{0, 0, 0}, {kEdge, 0, 0}, {kEdge, kEdge, 0}, {0, kEdge, 0}};
    polygon->SetVertexParameters(4, parameters);
    auto* geometry = new YvNodeShell();
    geometry->setShell(polygon.get());
    auto* appearance = new YvAppearance();
    appearance->texture.setValue(texture);
    appearance->pictureOnly = pictureOnly;
    auto* shape = new YvShape();
    shape->appearance.setValue(appearance);
    shape->geometry.setValue(geometry);
    return shape;
}

// The run-time library's rand() range, kept so that the start world's numbers
// follow the same formulas.
struct StartRandom {
    explicit StartRandom(uint32_t seed) : generator(seed) {}
    // Keeps each draw to 0..32767, so Unit maps 16384 to about 0.50002 and Signed to about
    // 0.00003.
    int Next() { return int(generator() % 32768u); }
    int Int(int n) { return Next() % n; }
    float Unit() { return float(Next()) / 32767.0f; }
    float Signed() { return Unit() * 2 - 1; }
    std::mt19937 generator;
};

// The generator of the free random functions: the run-time library's starts
// from seed 1 when nobody seeds it.
StartRandom& ThreadRandom() {
    // Each thread gets its own sequence, starting from seed 1 and independent of any StartRandom
    // the scene builders create.
    thread_local StartRandom random(1);
    return random;
}

}  // namespace

const Point3* QuadCorners(QuadFace face) { return kCorners[int(face)]; }

YvNode* BuildTexturedQuadShape(const Point3 corners[4], const YvMFString& urls) {
    auto* texture = new YvImageTexture();
    texture->url = urls;
    texture->repeatS.setValue(false);
    texture->repeatT.setValue(false);
    // A face whose image is missing shows the sky and ground behind it.
    return QuadShape(corners, texture, true);
}

YvNode* BuildMovieQuadShape(const Point3 corners[4], const YvMFString& urls) {
    auto* texture = new YvMovieTexture();
    texture->url = urls;
    texture->loop.setValue(true);
    return QuadShape(corners, texture, false);
}

YShell* BuildToothedWheelShell(int n, float radius, float height, float inner) {
    // Fewer than three teeth would not close round the axis, so n is raised to 3.
    if (n < 3) n = 3;
    const float a = radius, k = inner;
    // c lets neighbouring bases meet: for n = 4, a = 1, k = 0.5, c = 2 × 0.5 × tan(π/4) = 1, so
    // the base corners sit at (0.5, ±0.5, 0).
    const float c = 2 * k * a * std::tan(kPi / float(n));
    const Point3 points[5] = {{0, 0, 0}, {k * a, 0, height}, {a, 0, 0}, {k * a, -c / 2, 0}, {k * a, c / 2, 0}};
    // Four triangles, each led by its vertex count 3: (0,3,1), (0,1,4), (4,1,2), (2,1,3), all
    // sharing the raised point 1.
    const int32_t faces[16] = {3, 0, 3, 1, 3, 0, 1, 4, 3, 4, 1, 2, 3, 2, 1, 3};
    YvRef<YShell> tooth(new YShell(5, points, 16, faces));
    const Point3 colours[4] = {{1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}};
    tooth->SetFaceColors(4, colours);
    auto* wheel = new YShell();
    for (int i = 0; i < n; ++i) {
        Matrix4 turn;
        turn.SetRotationZ(float(i) * 2 * kPi / float(n));
        // The first tooth goes in with no matrix; tooth i is turned by i/n of a full turn about z.
        wheel->AddShell(*tooth, false, i == 0 ? nullptr : &turn);
    }
    return wheel;
}

Point3 SquarePathPoint(float t, float s) {
    // Shifting t by 1/8 puts u = 0 at the corner (s, -s); the unit ranges of u then walk the
    // right, top, left and bottom edges. For t = 0, u = -0.5, raised to 3.5, giving (0, -s, 0).
    float u = std::fmod(4 * (t - 0.125f), 4.0f);
    if (u < 0) u += 4;
    if (u < 1) return {s, s * (2 * u - 1), 0};
    if (u < 2) return {-s * (2 * (u - 1) - 1), s, 0};
    if (u < 3) return {-s, -s * (2 * (u - 2) - 1), 0};
    return {s * (2 * (u - 3) - 1), -s, 0};
}

Point3 PolarPoint(float a, float b, float r) {
    // Subtracting a quarter turn puts a = 0 at angle -π/2; b = 0 is the +y pole (y = r) and b = 1
    // the -y pole.
    const float around = 2 * kPi * (a - 0.25f), down = kPi * b;
    return {r * std::cos(around) * std::sin(down), r * std::cos(down), r * std::sin(around) * std::sin(down)};
}

Point3 CirclePoint(float a, float r, float z) {
    const float around = 2 * kPi * (a - 0.25f);
    return {r * std::cos(around), r * std::sin(around), z};
}

Point3 UnitCirclePoint(float a, float r) {
    // Normalising keeps only the direction, so a negative r mirrors the point through the origin;
    // r = 0 leaves the origin.
    Point3 p(r * std::cos(2 * kPi * a), r * std::sin(2 * kPi * a), 0);
    if (p.Length() > 0) p.Normalize();
    return p;
}

int RandomInt(int n) { return n > 0 ? ThreadRandom().Int(n) : 0; }
float RandomUnit() { return ThreadRandom().Unit(); }
float RandomSigned() { return ThreadRandom().Signed(); }
Point3 RandomScalePoint(const Point3& p) {
    const float x = RandomSigned(), y = RandomSigned(), z = RandomSigned();
    return {p.x * x, p.y * y, p.z * z};
}

namespace {

// The three appearances of the built-in scenes: a colour each with white
// highlights, all with texture when one is given.
void MakeStartAppearances(YvNodeRef (&appearances)[3], YvNode* texture) {
    const Point3 diffuse[3] = {{0.9f, 0.4f, 0.3f}, {0.372549f, 0.247059f, 0.878431f}, {0.882353f, 0.439216f, 0}};
    for (int i = 0; i < 3; ++i) {
        auto* material = new Yv2Material();
        material->diffuseColor.setValue(diffuse[i].x, diffuse[i].y, diffuse[i].z);
        material->specularColor.setValue(1, 1, 1);
        auto* appearance = new YvAppearance();
        appearance->material.setValue(material);
        if (texture) appearance->texture.setValue(texture);
        appearances[i] = appearance;
    }
}

}  // namespace

YvScene* BuildDefaultStartScene(uint32_t seed) {
    StartRandom random(seed);
    auto* scene = new YvScene();
    scene->vrml2.setValue(true);
    YvRef<YvSphere> sphere(new YvSphere());
    sphere->radius.setValue(0.24f);
    YvRef<YvTimeSensor> clock(new YvTimeSensor());
    clock->loop.setValue(true);
    clock->cycleInterval.setValue(25);
    clock->startTime.setValue(1);
    YvNodeRef appearances[3];
    MakeStartAppearances(appearances, nullptr);
    const int32_t fractionOut = clock->getFieldIndex(&clock->fraction);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            const Point3 b(0.4f * float(c) - 1, 0.4f * float(r) - 1, 0);
            // p runs from 0 at the first ball to 20/16 = 1.25 at the last and staggers each ball's
            // ring and square positions.
            const float p = float(4 * r + c) / 16;
            auto* transform = new Yv2Transform();
            transform->translation.setValue(b.x, b.y, b.z);
            auto* shape = new YvShape();
            shape->geometry.setValue(sphere.get());
            // The appearance choice is each ball's first draw, before its path offsets, so
            // reordering draws changes the world a seed gives.
            shape->appearance.setValue(appearances[random.Int(3)].get());
            transform->children.add(shape);

            YvRef<YvPositionInterpolator> path(new YvPositionInterpolator());
            PointArray values;
            std::vector<float> keys;
            // 41 keys from 0 to 1 in steps of 1/40; m = k % 20 repeats one 20-step pattern twice,
            // and key 40 returns the ball to its grid point b.
            for (int k = 0; k <= 40; ++k) {
                keys.push_back(float(k) / 40);
                const int m = k % 20;
                Point3 v = b;
                if (k == 40) {
                    v = b;
                } else if (m == 0 || m == 1 || m == 7 || m == 11) {
                    // Keys with m = 0, 1, 7, 11 take a fresh offset of up to 0.2 in x and y and
                    // 0.8 in z; s1 goes to y, s2 to x.
                    const float s1 = random.Signed(), s2 = random.Signed(), s3 = random.Signed();
                    v = b + Point3(0.2f * s2, 0.2f * s1, 0.8f * s3);
                } else if (m == 2) {
                    v = b * 1.5f;
                } else if (m == 3) {
                    v = b * 0.5f;
                } else if (m == 4 || m == 5) {
                    v = SquarePathPoint(p, m == 4 ? 0.8f : 1.2f);
                } else if (m == 6) {
                    v = PolarPoint(float(c) / 4, float(r) / 4, 1.3f);
                } else if (m == 8 || m == 9 || m == 10 || m == 12) {
                    const float d = m == 8 ? 0 : m == 9 ? 0.2f : m == 10 ? 0.4f : 0.8f;
                    v = CirclePoint(p + d, 1.1f, 0);
                } else {
                    // For m = 13..19 the circle shrinks and sinks: m = 14 gives radius 1.1, height
                    // -0.3, angle 0.4 p; m = 19 radius 0.6, height -1.8.
                    const float q = 1.2f - 0.1f * float(m - 13);
                    v = CirclePoint(float(m - 12) * 0.2f * p, q, 0.3f * float(13 - m));
                }
                values.Append(v);
            }
            path->key.setValues(int32_t(keys.size()), keys.data());
            path->keyValue.setValues(values);
            scene->addChild(transform);
            scene->addRoute(clock.get(), fractionOut, path.get(), path->getFieldIndex(&path->fraction));
            scene->addRoute(path.get(), path->getFieldIndex(&path->value), transform,
                            transform->getFieldIndex(&transform->translation));
        }
    }
    scene->addChild(clock.get());
    return scene;
}

// n of 0 or less starts at angle 0. 23 steps of 15° cover 330°: item 3 of 12 starts at 90°, (0, 5,
// 0), and ends at 420°.
PointArray CarouselKeyValues(int i, int n) {
    PointArray values;
    const float start = n > 0 ? 2 * kPi * float(i) / float(n) : 0.0f;
    const float step = 15 * kPi / 180;
    for (int k = 0; k < 23; ++k) {
        const float a = start + step * float(k);
        values.Append(Point3(5 * std::cos(a), 5 * std::sin(a), 0));
    }
    return values;
}

std::vector<float> EvenKeys(int count) {
    std::vector<float> keys;
    // count = 5 gives 0, 0.25, 0.5, 0.75, 1; count 1 gives the single key 0 and count 0 or less an
    // empty list.
    for (int k = 0; k < count; ++k) keys.push_back(count > 1 ? float(k) / float(count - 1) : 0.0f);
    return keys;
}

namespace {

// An interpolator with its keys spread evenly over values, driven by clock.
template <class Interpolator>
YvRef<Interpolator> Driven(YvScene& scene, YvNode* clock, int count) {
    YvRef<Interpolator> interpolator(new Interpolator());
    const std::vector<float> keys = EvenKeys(count);
    interpolator->key.setValues(int32_t(keys.size()), keys.data());
    // Only a YvTimeSensor clock gets a route; any other node, or null, leaves the interpolator
    // with keys but nothing driving its fraction.
    if (auto* sensor = dynamic_cast<YvTimeSensor*>(clock))
        scene.addRoute(sensor, sensor->getFieldIndex(&sensor->fraction), interpolator.get(),
                       interpolator->getFieldIndex(&interpolator->fraction));
    return interpolator;
}

}  // namespace

YvNode* BuildAnimatedItem(YvScene& scene, YvNode* shape, YvNode* clock, const PointArray& positions,
                          const PointArray* scales, const std::vector<Float4>& orientations) {
    auto* transform = new Yv2Transform();
    YvNodeHold hold(transform);
    if (shape) transform->children.add(shape);
    auto move = Driven<YvPositionInterpolator>(scene, clock, positions.count);
    move->keyValue.setValues(positions);
    scene.addRoute(move.get(), move->getFieldIndex(&move->value), transform,
                   transform->getFieldIndex(&transform->translation));
    if (scales) {
        auto grow = Driven<YvPositionInterpolator>(scene, clock, scales->count);
        grow->keyValue.setValues(*scales);
        scene.addRoute(grow.get(), grow->getFieldIndex(&grow->value), transform,
                       transform->getFieldIndex(&transform->scale));
    }
    auto turn = Driven<YvOrientationInterpolator>(scene, clock, int(orientations.size()));
    turn->keyValue.setValues(int32_t(orientations.size()), orientations.data());
    scene.addRoute(turn.get(), turn->getFieldIndex(&turn->value), transform,
                   transform->getFieldIndex(&transform->rotation));
    return transform;
}

YvNode* BuildCarouselGroup(YvScene& scene, YvNode* const* shapes, int n, YvNode* clock) {
    auto* group = new Yv2Group();
    YvNodeHold hold(group);
    // Keys 0, 0.5 and 1: no turn, half a turn about y, no turn again.
    const std::vector<Float4> orientations = {{0, 0, 1, 0}, {0, 1, 0, kPi}, {0, 0, 1, 0}};
    for (int i = 0; i < n; ++i)
        group->children.add(BuildAnimatedItem(scene, shapes[i], clock, CarouselKeyValues(i, n), nullptr, orientations));
    return group;
}

YvScene* BuildCarouselScene(uint32_t seed) {
    StartRandom random(seed);
    auto* scene = new YvScene();
    YvNodeHold hold(scene);
    scene->vrml2.setValue(true);
    YvRef<YvBox> box(new YvBox());
    YvNodeRef textures[3], appearances[3];
    for (int i = 0; i < 3; ++i) textures[i] = new YvImageTexture();
    MakeStartAppearances(appearances, textures[1].get());
    YvRef<YvTimeSensor> clock(new YvTimeSensor());
    clock->loop.setValue(true);
    clock->cycleInterval.setValue(20);
    clock->startTime.setValue(1);
    std::vector<YvNodeRef> shapes;
    std::vector<YvNode*> items;
    for (int i = 0; i < 12; ++i) {
        auto* shape = new YvShape();
        shape->geometry.setValue(box.get());
        shape->appearance.setValue(appearances[random.Int(3)].get());
        shapes.emplace_back(shape);
        items.push_back(shape);
    }
    scene->addChild(BuildCarouselGroup(*scene, items.data(), int(items.size()), clock.get()));
    scene->addChild(clock.get());
    return scene;
}

YGroup* BuildNestedGroups(int depth, YGroup* b, float x, float s) {
    auto* group = new YGroup();
    auto* instance = new YInstance();
    instance->instanced = b;
    group->AddGeometry(instance);
    // Every inner level uses x = 1 and s = 0.5, so only the outermost matrix depends on the
    // caller's x and s; depth 2 gives three groups, each instancing b.
    if (depth > 0) {
        YGroup* inner = BuildNestedGroups(depth - 1, b, 1, 0.5f);
        auto* place = new YMatrix();
        place->matrix.SetIdentity();
        // Elements 0, 5 and 10 are the diagonal scale and element 12 the x move, written straight
        // into an identity matrix.
        place->matrix.m[0] = place->matrix.m[5] = place->matrix.m[10] = s;
        place->matrix.m[12] = -x / 2;
        place->matrix.ClassifyFlags();
        inner->AddAttribute(place);
        group->AddChild(inner);
    }
    return group;
}

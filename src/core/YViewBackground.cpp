// The background scene: the bound Background turned into a layer of its own
// (sky and ground domes and the panorama squares around the viewer), drawn
// before the world with no depth test and turned against the viewer.
#include <algorithm>
#include <cmath>

#include "core/YBuiltInScenes.h"
#include "core/Ymodel.h"
#include "geometry/YShellI.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"
#include "render/YYvglRenderTraversal.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvLayer.h"
#include "nodes/grouping/YvShapeHints.h"
#include "nodes/grouping/YvTransform.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// The domes use radius 2. The background camera's far plane at 10 encloses them.
constexpr int kDomeSegments = 12;
constexpr float kDomeRadius = 2.0f;

// A URL field counts when it holds any value at all.
bool HasUrl(const YvMFString& urls) { return urls.getNum() > 0; }

YvNode* DomeShape(YShell* shell) {
    auto* geometry = new YvNodeShell();
    geometry->setShell(shell);
    auto* shape = new YvShape();
    shape->geometry.setValue(geometry);
    return shape;
}

}  // namespace

// Builds an (n+1) by (m+1) grid. Each column is an azimuth, and row j is a ring at polar angle
// angles[j-1], with row 0 at the pole. angles needs m values and colours needs k. n and m default
// to 12 and n/2.
YShell* YView::BuildDome(bool sky, int n, float cx, float cz, float r, int m, const float* angles, int k,
                         const Point3* colours, YShell* shell) {
    if (n <= 0) n = kDomeSegments;
    if (m <= 0) m = n / 2;
    const int rows = m + 1;
    PointArray vertices, normals, parameters, colourList;
    YArray<VertexRecord> records;
    for (int i = 0; i <= n; ++i) {
        // Columns run from -pi/2 to 3pi/2. The first and last columns coincide, with u at 1 and 0,
        // so the texture seam closes.
        const float a = float(i) * 2 * kPi / float(n) - kPi / 2;
        const float u = 1 - float(i) / float(n);
        for (int j = 0; j <= m; ++j) {
            float t = j == 0 || !angles ? 0 : angles[j - 1];
            // The ground mirrors the polar angle, so its pole lies at the bottom (y = -r).
            if (!sky) t = kPi - t;
            const Point3 d(std::sin(t) * std::cos(a), std::cos(t), std::sin(t) * std::sin(a));
            const int index = vertices.count;
            vertices.Append(Point3(r * d.x + cx, r * d.y, r * d.z + cz));
            normals.Append(d);
            parameters.Append(Point3(u, float(j) / float(m), 0));
            VertexRecord record;
            record.position = record.normal = record.parameter = index;
            // Ring j takes colour j, clamped to the last one. With k = 3 and m = 4, rings 2, 3 and
            // 4 all use colour 2.
            record.color = std::max(0, std::min(k - 1, j));
            records.Append(record);
        }
    }
    for (int c = 0; c < k; ++c) colourList.Append(colours[c]);
    IntArray faces;
    for (int i = 0; i < n; ++i) {
        // c is the first vertex of column i, and e is the first of the next column. Each face is
        // written with its corner count of 4. The ground order reverses the winding to make up for
        // its mirrored angle.
        const int c = i * rows, e = c + rows;
        for (int j = 0; j < m; ++j) {
            const int32_t skyFace[5] = {4, c + j + 1, e + j + 1, e + j, c + j};
            const int32_t groundFace[5] = {4, c + j + 1, c + j, e + j, e + j + 1};
            faces.AppendRange(5, sky ? skyFace : groundFace);
        }
    }
    // A shell passed in is refilled when it is a YShellI. Otherwise a new one is made.
    YShellI* target = shell && shell->IsA(&YShellI::classType) ? static_cast<YShellI*>(shell) : nullptr;
    if (!target) target = new YShellI();
    target->SetVertices(vertices);
    target->SetVertexNormals(normals, false);
    target->SetVertexParameters(parameters);
    target->SetVertexColors(colourList);
    target->SetVertexRecords(records);
    target->SetFaceList(faces);
    target->Update();
    // The faceted flag is cleared after Update, so the dome shades smoothly.
    target->props &= ~YShell::kFaceted;
    return target;
}

int YView::ClearBackgroundScene() {
    backgroundScene = YvNodeRef();
    backgroundTransform = YvNodeRef();
    backgroundImageUrl.clear();
    return 0;
}

bool YView::SetBackgroundScene(YvNode* node) {
    // A scene set here has no rotation node, so UpdateBackgroundCamera leaves it alone.
    backgroundScene = node;
    backgroundTransform = YvNodeRef();
    backgroundImageUrl.clear();
    MarkRedraw();
    return node != nullptr;
}

int YView::BuildBackgroundScene(YvNode* node) {
    // Cleared first, so anything that is not a Background leaves no background scene and returns
    // 0.
    ClearBackgroundScene();
    if (!node || !node->IsA(&YvBackground::classType)) return 0;
    auto& b = *static_cast<YvBackground*>(node);
    int S = b.skyColor.getNum(), G = b.groundColor.getNum();
    // A ramp device shades in one colour: the first sky colour, no ground.
    if (device && device->currentDriverRecord.desc.dcmColorModel == D3DCOLOR_MONO) {
        G = 0;
        S = std::min(S, 1);
    }
    YvRef<YShell> skyDome, groundDome;
    // A sky dome needs two colours and at least one angle, and it gets one ring per angle.
    if (S > 1 && b.skyAngle.getNum() > 0)
        skyDome = BuildDome(true, kDomeSegments, 0, 0, kDomeRadius, b.skyAngle.getNum(), b.skyAngle.getValues(), S,
                            b.skyColor.getValues());
    // The last sky colour becomes the clear colour, matching the sky beyond the dome's last ring.
    // A single colour therefore gives a plain sky with no dome.
    if (S > 0 && renderState) {
        const Point3 c = b.skyColor.get1Value(S - 1);
        const float colour[4] = {c.x, c.y, c.z, 1};
        std::copy(colour, colour + 4, renderState->backgroundColor);
        renderState->UpdateBackgroundMaterial();
    }
    if (G > 1 && b.groundAngle.getNum() > 0)
        groundDome = BuildDome(false, kDomeSegments, 0, 0, kDomeRadius, b.groundAngle.getNum(),
                               b.groundAngle.getValues(), G, b.groundColor.getValues());
    // faces[i] and faceOf[i] belong together.
    const YvMFString* faces[6] = {&b.backUrl, &b.frontUrl, &b.bottomUrl, &b.topUrl, &b.leftUrl, &b.rightUrl};
    const QuadFace faceOf[6] = {QuadFace::kBack,  QuadFace::kFront, QuadFace::kBottom,
                                QuadFace::kTop,   QuadFace::kLeft,  QuadFace::kRight};
    int urlFields = 0;
    for (const YvMFString* f : faces) urlFields += HasUrl(*f) ? 1 : 0;
    // With nothing to draw, the result is 0 and the background scene stays cleared.
    if (!skyDome && !groundDome && urlFields == 0) return 0;
    // A front picture alone stays in front of the viewer.
    const bool frontFixed = urlFields == 1 && HasUrl(b.frontUrl);

    YvRef<YvLayer> layer(new YvLayer());
    layer->setBrowser(this);
    layer->fog.setValue(false);
    layer->pick.setValue(false);
    // Nothing is cleared and depth is neither written nor tested, so the world drawn afterwards
    // covers the background everywhere.
    layer->clear.setValue(YvLayer::kClearNone);
    layer->depthWrite.setValue(false);
    layer->depthFunc.setValue(YvLayer::kAlways);
    layer->lighted.setValue(false);
    auto* hints = new YvShapeHints();
    hints->shapeType.setValue(YvShapeHints::kSolid);
    hints->vertexOrdering.setValue(YvShapeHints::kCounterClockwise);
    hints->faceType.setValue(YvShapeHints::kConvex);
    layer->children.add(hints);
    // The fixed front quad is added before the rotation node, so only the domes and quads after it
    // are turned with the view.
    if (frontFixed) layer->children.add(BuildTexturedQuadShape(QuadCorners(QuadFace::kFront), b.frontUrl));
    YvRef<YvRotation> rotation(new YvRotation());
    layer->children.add(rotation.get());
    if (skyDome) layer->children.add(DomeShape(skyDome.get()));
    if (groundDome) layer->children.add(DomeShape(groundDome.get()));
    for (int i = 0; i < 6; ++i) {
        if (!HasUrl(*faces[i]) || (frontFixed && faces[i] == &b.frontUrl)) continue;
        layer->children.add(BuildTexturedQuadShape(QuadCorners(faceOf[i]), *faces[i]));
    }
    backgroundScene = layer.get();
    // UpdateBackgroundCamera turns the scene through this rotation node.
    backgroundTransform = rotation.get();
    MarkRedraw();
    return 1;
}

int YView::SetBackgroundImage(const char* path) {
    ClearBackgroundScene();
    // An empty or null path just clears the background and returns 0.
    if (!path || !*path) {
        MarkRedraw();
        return 0;
    }
    // The picture as a Background with only a front picture: fixed behind the
    // world whichever way the viewer turns.
    YvRef<YvBackground> picture(new YvBackground());
    picture->skyColor.allocValues(0);  // the clear colour stays
    // A path of this computer is named as a file URL: a bare absolute path
    // would be taken as one on the server of a world from the net.
    const std::string url = path[0] == '/' ? std::string("file://") + path : std::string(path);
    const char* name = url.c_str();
    picture->frontUrl.setValues(1, &name);
    const int made = BuildBackgroundScene(picture.get());
    // Set after BuildBackgroundScene, because its ClearBackgroundScene empties this field. The
    // path is stored as given, not as the file URL.
    backgroundImageUrl = path;
    return made;
}

void YView::UpdateBackgroundCamera(Point3 axis, float angle) {
    // Only a layer built by BuildBackgroundScene, with its rotation node, is updated.
    if (!backgroundTransform || !backgroundScene || !backgroundScene->IsA(&YvLayer::classType)) return;
    YCamera* viewer = thirdPersonActive && thirdPersonCamera ? thirdPersonCamera.get() : displayCamera.get();
    if (!viewer) return;
    // The background turns by the inverse of the given rotation.
    static_cast<YvRotation*>(backgroundTransform.get())->rotation.setValue(axis.x, axis.y, axis.z, -angle);
    YCamera& c = static_cast<YvLayer*>(backgroundScene.get())->camera;
    // A viewer reporting no field of view gets pi/4.
    const float f = viewer->GetFieldOfView() > 0 ? viewer->GetFieldOfView() : 0.785398f;
    c.SetWindow(-1, 1, -1, 1);
    c.eye = Point3(0, 0, 0);
    // At distance 1/tan(f/2), the window from -1 to 1 spans field of view f. For f = pi/2 the
    // distance is 1.
    c.target = Point3(0, 0, -1 / std::tan(f / 2));
    c.up = Point3(0, 1, 0);
    // Everything of the scene lies within the unit cube and the domes of radius 2.
    c.znear = 0.01f;
    c.zfar = 10;
    // Aspect and pixel size follow the viewer and the window, so the background matches the
    // world's projection.
    c.aspect = viewer->aspect;
    c.pixelWidth = windowSize.x;
    c.pixelHeight = windowSize.y;
    c.Changed();
}

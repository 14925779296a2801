// A single object shown as the world, turned into a VRML scene that shows it
// the same way: background, default texture and material, the camera as the
// start viewpoint and the object's geometry; VRML 2.0 or VRML 1.0.
#include <cstdio>

#include "base/CLocale.h"
#include "core/Ymodel.h"
#include "geometry/YShellI.h"
#include "nodes/geometry/ShellToVrml.h"
#include "nodes/media/YvPixelTexture.h"
#include "nodes/media/YvTexture.h"
#include "render/RenderState.h"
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

// Gives the node its name and hands the same pointer back, so a node can be named inside the
// expression that creates, stores or adds it.
template <class Node>
Node* Named(Node* node, const char* name) {
    node->setName(YvAtom(name), true);
    return node;
}

// A node below the top level, named and known to the scene's name scope as
// a read scene's would be.
template <class Node>
Node* NamedIn(YvScene& scene, Node* node, const char* name) {
    Named(node, name);
    // The scope gets the name just set by Named, so naming must come first.
    scene.getNameScope().addNode(node->getName(), node);
    return node;
}

// Only red, green and blue are taken; the alpha of the Direct3D colour is dropped, and both
// branches write transparency separately from the diffuse alpha.
void SetColor(YvSFColor& field, const D3DCOLORVALUE& c) { field.setValue(c.r, c.g, c.b); }

void SetColor(YvMFColor& field, const D3DCOLORVALUE& c) { field.setValue(c.r, c.g, c.b); }

// The background colour as the VRML 1.0 Info string, "C" numbers whatever
// the process locale.
std::string FormatColor(const float rgb[3]) {
    CNumericScope numbers;
    char text[96];
    std::snprintf(text, sizeof text, "%f %f %f", double(rgb[0]), double(rgb[1]), double(rgb[2]));
    return text;
}

// In the VRML 1.0 branch the background travels as these named top-level Info nodes.
YvInfo* MakeInfo(const char* name, const std::string& text) {
    auto* info = Named(new YvInfo(), name);
    info->string.setValue(text.c_str());
    return info;
}

}  // namespace

// Both renderState and camera are dereferenced without a check, so they must be set. The return
// value is a newly allocated scene, and only `vrml2` picks which branch builds it.
YvScene* YView::BuildSceneFromObject(bool vrml2) {
    const RenderState& rs = *renderState;
    const D3DMATERIAL& m = rs.defaultMaterialValues;
    const bool culling = rs.cullWanted;
    const bool reversed = rs.clockwiseFront;
    YCamera& c = *camera;
    Point3 axis;
    float angle = 0;
    // Turns the camera's eye, target and up into an axis and an angle. Both branches use them for
    // the start camera's orientation.
    CameraFrameToOrientation(c.eye, c.target, c.up, axis, angle);
    auto* made = new YvScene();
    YvScene& s = *made;
    s.vrml2.setValue(vrml2);

    if (vrml2) {
        auto* background = Named(new YvBackground(), "Background");
        // Only the first three background components are used; the sky gets one colour.
        background->skyColor.setValue(rs.backgroundColor[0], rs.backgroundColor[1], rs.backgroundColor[2]);
        if (!backgroundImageUrl.empty()) {
            const char* url = backgroundImageUrl.c_str();
            // A one-element URL list made from the stored string.
            background->backUrl.setValues(1, &url);
        }
        s.addChild(background);

        // Children are added in this order: background, start viewpoint, shape, then the extra
        // viewpoints at the end. The shape is built first and added last.
        YvRef<YvShape> shape(new YvShape());
        auto* appearance = new YvAppearance();
        shape->appearance.setValue(appearance);
        if (!textureFile.empty()) {
            auto* texture = NamedIn(s, new YvImageTexture(), "Texture");
            const char* url = textureFile.c_str();
            texture->url.setValues(1, &url);
            appearance->texture.setValue(texture);
            auto* placement = NamedIn(s, new Yv2TextureTransform(), "TextureTransform");
            placement->translation.setValue(rs.textureTranslation.x, rs.textureTranslation.y);
            placement->scale.setValue(rs.textureScale.x, rs.textureScale.y);
            // Only the z component of the stored rotation is used, because the texture transform
            // takes a single angle in the texture plane.
            placement->rotation.setValue(rs.textureRotation.z);
            appearance->textureTransform.setValue(placement);
        }
        // Fields equal to the VRML defaults are marked default, so that they
        // are not written.
        YvRef<Yv2Material> values(new Yv2Material());
        // VRML 2.0 material has a scalar ambient intensity, so only the red channel of the ambient
        // colour is kept.
        values->ambientIntensity.setValue(m.ambient.r);
        SetColor(values->diffuseColor, m.diffuse);
        SetColor(values->specularColor, m.specular);
        SetColor(values->emissiveColor, m.emissive);
        // Direct3D power maps to shininess by /128; for example, power 32 gives 0.25 and power 128
        // gives 1.
        values->shininess.setValue(m.power / 128);
        // Diffuse alpha 1 gives transparency 0 (opaque); alpha 0.25 gives 0.75.
        values->transparency.setValue(1 - m.diffuse.a);
        // The appearance holds the named copy, not the scratch material built above.
        appearance->material.setValue(NamedIn(s, CopyMaterial(values.get()), "Material"));

        auto* start = new YvViewpoint();
        start->position.setValue(c.eye.x, c.eye.y, c.eye.z);
        start->orientation.setValue(axis.x, axis.y, axis.z, angle);
        start->fieldOfView.setValue(c.GetFieldOfView());
        start->description.setValue("Start");
        s.addChild(start);

        // The shell becomes an IndexedFaceSet, solid only while back faces
        // are culled.
        Yv2IndexedFaceSet* set = nullptr;
        // The indexed kind is tested first, so an object that casts to both types goes through
        // ShellIToIndexedFaceSet. If neither cast matches, set stays null and the shape is added
        // without geometry.
        if (auto* indexed = dynamic_cast<YShellI*>(object.get()))
            set = ShellIToIndexedFaceSet(*indexed, reversed, nullptr, nullptr, culling, false);
        else if (auto* shell = dynamic_cast<YShell*>(object.get()))
            set = ShellToIndexedFaceSet(*shell, reversed, nullptr, nullptr, true);
        // With culling off, solid is forced false on either path; with culling on, the converter's
        // value is kept.
        if (set && !culling) set->solid.setValue(false);
        shape->geometry.setValue(set);
        s.addChild(shape.get());
    } else {
        // The image Info appears only when a URL is set; the colour Info is always written.
        if (!backgroundImageUrl.empty()) s.addChild(MakeInfo("BackgroundImage", backgroundImageUrl));
        s.addChild(MakeInfo("BackgroundColor", FormatColor(rs.backgroundColor)));
        if (!textureFile.empty()) {
            // In VRML 1.0, property nodes apply to the shapes that follow them. That is why
            // texture, texture transform, material and hints are all added before the geometry.
            auto* texture = Named(new YvTexture2(), "Texture");
            texture->filename.setValue(textureFile.c_str());
            s.addChild(texture);
            auto* placement = Named(new YvTexture2Transform(), "TextureTransform");
            placement->translation.setValue(rs.textureTranslation.x, rs.textureTranslation.y);
            placement->scaleFactor.setValue(rs.textureScale.x, rs.textureScale.y);
            placement->rotation.setValue(rs.textureRotation.z);
            s.addChild(placement);
        }
        auto* material = Named(new YvMaterial(), "Material");
        // VRML 1.0 keeps the full ambient colour, unlike the scalar intensity in the 2.0 branch.
        SetColor(material->ambientColor, m.ambient);
        SetColor(material->diffuseColor, m.diffuse);
        SetColor(material->specularColor, m.specular);
        SetColor(material->emissiveColor, m.emissive);
        material->shininess.setValue(m.power / 128);
        material->transparency.setValue(1 - m.diffuse.a);
        s.addChild(material);

        auto* hints = new YvShapeHints();
        // These hints carry the same two switches, culling and reversed order, that the 2.0 branch
        // passes to the face-set converter; faceType is fixed.
        hints->shapeType.setValue(culling ? 1 : 0);
        hints->vertexOrdering.setValue(reversed ? 1 : 2);
        hints->faceType.setValue(1);
        s.addChild(hints);

        auto* start = new YvPerspectiveCamera();
        start->position.setValue(c.eye.x, c.eye.y, c.eye.z);
        start->orientation.setValue(axis.x, axis.y, axis.z, angle);
        // The distance from eye to target; for example, eye (0,0,10) and target at the origin give
        // 10.
        start->focalDistance.setValue((c.target - c.eye).Length());
        start->heightAngle.setValue(c.GetFieldOfView());
        s.addChild(start);

        // Only an object that casts to YShell gets geometry here, and the node is handed the shell
        // pointer rather than a converted face set.
        if (auto* shell = dynamic_cast<YShell*>(object.get())) {
            auto* geometry = new YvNodeShell();
            geometry->setShell(shell);
            s.addChild(geometry);
        }
    }
    // The view's extra viewpoints follow everything else in both versions, and null entries are
    // skipped. In VRML 2.0 this keeps "Start" as the first viewpoint, the one bound when the file
    // loads.
    for (int32_t i = 0; i < viewpoints.getNum(); ++i)
        if (YvNode* node = viewpoints.get1Value(i)) s.addChild(node);
    return made;
}

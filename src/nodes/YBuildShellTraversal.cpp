#include "nodes/YBuildShellTraversal.h"

#include "geometry/YShell.h"
#include "nodes/YNodeBrowser.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YvNodeRef.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Transform.h"

RT_DEFINE_TYPE(YBuildShellTraversal, YRenderTraversal);

YBuildShellTraversal::~YBuildShellTraversal() {
    if (shell) {
        shell->ref();
        shell->unref();
        shell = nullptr;
    }
}

int YBuildShellTraversal::Dispatch(YNode* node) { return node->DoBuildShell(*this); }

YShell* CombineShell(YvNode& root, YNodeBrowser* browser, bool shareVertices) {
    YBuildShellTraversal t;
    t.shareVertices = shareVertices ? 1 : 0;
    t.InitElements();
    t.browser = browser;
    t.PushDefaultVrmlElements();
    root.Traverse(&t);
    YShell* shell = t.shell;
    t.shell = nullptr;
    return shell;
}

int YBuildShellTraversal::AddShell(YShell* other, const Point3* color) {
    if (!other) return 0;
    if (!shell) shell = new YShell();
    auto* m = static_cast<YMatrixStack*>(GetElement(YMatrixStack::Kind()));
    const Matrix4 matrix = m ? m->matrix : Matrix4();
    Point3 faceColor(0.5f, 0.5f, 0.5f);
    if (color) faceColor = *color;
    else if (auto* fc = static_cast<YFaceColorStack*>(GetElement(YFaceColorStack::Kind()))) faceColor = fc->color;
    const int before = shell->GetFaceCount();
    shell->AddShell(*other, shareVertices != 0, &matrix);
    const int after = shell->GetFaceCount();
    if (other->faceColors.count > 0) return 1;
    PointArray& colors = shell->faceColors;
    colors.MakeOwned();
    const int old = colors.count;
    colors.GrowLength(after);
    for (int i = old; i < before && i < after; ++i) colors[i] = faceColor;  // padding of a shorter list
    for (int i = before; i < after; ++i) colors[i] = faceColor;
    shell->changed |= YShell::kChangedFaceAttributes;
    return 1;
}

namespace {

// Makes `color` the current face colour for the rest of the level.
void InstallFaceColor(YTraversal& t, const Point3& color) {
    YFaceColorStack* e = YFaceColorStack::New();
    e->color = color;
    t.ReplaceElement(YFaceColorStack::Kind(), e);
}

}  // namespace

// Shells hand a plain copy of themselves to the result; materials set the face
// colour of what follows; VRML 2.0 groups and shapes walk their content in a
// level of their own, so that what a material set ends with them, and
// transforms multiply the model matrix for their children; every other node
// takes its generic slot (geometry nodes build their shells and traverse them).
int YBuildShellTraversal::DefaultSlot(YNode& node) {
    YBuildShellTraversal& t = *this;
    if (node.IsA(&YShell::classType)) {
        auto* self = static_cast<YShell*>(&node);
        YvNode* plain = self->convertTo(&YShell::classType, 1);
        YvRef<YvNode> temporary(plain != self ? plain : nullptr);
        return t.AddShell(static_cast<YShell*>(plain), nullptr);
    }
    if (node.IsA(&YvMaterial::classType)) {
        auto* material = static_cast<YvMaterial*>(&node);
        InstallFaceColor(t, material->diffuseColor.getNum() > 0 ? material->diffuseColor.get1Value(0)
                                                                 : Point3(0.8f, 0.8f, 0.8f));
        node.Do(static_cast<YTraversal&>(t));
        return 1;
    }
    if (node.IsA(&Yv2Group::classType) || node.IsA(&YvShape::classType)) {
        Matrix4 m;
        const bool transform = (node.IsA(&Yv2Transform::classType) || node.IsA(&Yv2MatrixTransform::classType)) &&
                               static_cast<YvNode*>(&node)->getMatrix(m);
        t.Push(&node);
        if (transform) t.PushTransform(m);
        const int result = node.Do(static_cast<YTraversal&>(t));
        t.Pop(&node);
        return result;
    }
    if (node.IsA(&Yv2Material::classType)) {
        const YvSFColor& c = static_cast<Yv2Material*>(&node)->diffuseColor;
        InstallFaceColor(t, Point3(c.red, c.green, c.blue));
        return 1;
    }
    return node.Do(static_cast<YTraversal&>(t));
}

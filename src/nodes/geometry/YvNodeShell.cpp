/*
 * Lazily builds a YShell into shell_ and routes each traversal kind to it: VRML 2.0 rendering
 * through the current appearance (with transparent shapes queued for later), VRML 1.0 rendering
 * through the texture and material state elements, transparency passes, bounding boxes, VRML
 * writing and ray picks. BuildShell here builds nothing and answers 0, so shell_ stays null until
 * setShell stores one. modified_ is a scratch copy that a shell modifier may change. Field changes
 * and setShell drop it, and field changes drop shell_ too. The appearance is applied before
 * anything is drawn, and UnlitLinesAndPoints restores the render state when it goes out of scope.
 */
#include "nodes/geometry/YvNodeShell.h"

#include <algorithm>
#include <new>

#include "base/Plane3.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShell.h"
#include "render/RenderBlend.h"
#include "interaction/YRaySelectTraversal.h"
#include "nodes/media/YvTexture.h"
#include "render/RenderState.h"
#include "vrml/YYvBBoxTraversal.h"
#include "render/YYvglRenderTraversal.h"
#include "render/YglTransparencyRenderTraversal.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YioTraversal.h"
#include "vrml/YvElement.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/YvColorGradient.h"
#include "nodes/grouping/YvShapeHints.h"

RT_DEFINE_TYPE(YvNodeShell, YvNode);

YvClassFields YvNodeShell::fields(nullptr);

// partShapes starts with no values, so the render paths draw shell_ and not parts until parts are
// added.
YvNodeShell::YvNodeShell() {
    fields.attach(this);
    setFlag(kStandardNode, true);
    partShapes.allocValues(0);
}

YvNodeShell::~YvNodeShell() {
    modified_.release();
    shell_.release();
}

YvFieldData* YvNodeShell::getFieldData() { return fields.data(); }


// With both shells dropped, the next traversal that builds rebuilds from the changed fields; a
// kept scratch copy would still show the old geometry.
int YvNodeShell::OnFieldChanged(YvField* field) {
    modified_.release();
    shell_.release();
    touchBrowser();
    return YvNode::OnFieldChanged(field);
}

// Without a shell, a bounding-box traversal with culling off and visitAll set walks the node; an
// empty box answers false.
bool YvNodeShell::getBBox(Box3& box) {
    if (shell_) return shell_->getBBox(box);
    YYvBBoxTraversal t;
    t.InitElements();
    t.cull = 0;
    t.visitAll = 1;
    Traverse(&t);
    box = t.box;
    return !box.IsEmpty();
}

namespace {

// Lines and points without normals have nothing to light, and VRML draws
// unlit geometry in the emissive colour of its material: while the render
// state lights, such a shell is drawn unlit in that colour, or in the
// material's diffuse colour when its emissive colour is black. The render
// state gets its colour and lighting back afterwards.
class UnlitLinesAndPoints {
public:
    // A null rs_ disarms both this constructor's changes and the destructor, so the render state
    // is left untouched.
    UnlitLinesAndPoints(YglRenderTraversal& t, const YShell& shell) : rs_(RenderStateOf(t)) {
        // A shell of vertices without faces (a VRML 1.0 PointSet) is drawn as points.
        const bool linesOrPoints = shell.IsA(&YPolyline::classType) || shell.IsA(&YPolylineI::classType) ||
                                   shell.IsA(&YPoints::classType) || shell.faces.count == 0;
        if (!rs_ || !rs_->lit || !linesOrPoints || shell.vertexNormals.count > 0) {
            rs_ = nullptr;
            return;
        }
        // All four components are saved; the alpha is kept when the emissive colour replaces the
        // current colour.
        std::copy_n(rs_->currentColor, 4, saved_);
        Point3 emissive;
        // With no emissive colour, or a black one, the current colour is left as it is and only
        // lighting is switched off.
        if (Emissive(t, emissive) && (emissive.x > 0 || emissive.y > 0 || emissive.z > 0))
            SetCurrentColor(*rs_, emissive.x, emissive.y, emissive.z, saved_[3]);
        rs_->lit = false;
    }
    // Setting lit back to true is correct because the constructor arms only while lit is true.
    ~UnlitLinesAndPoints() {
        if (!rs_) return;
        SetCurrentColor(*rs_, saved_[0], saved_[1], saved_[2], saved_[3]);
        rs_->lit = true;
    }
    UnlitLinesAndPoints(const UnlitLinesAndPoints&) = delete;
    UnlitLinesAndPoints& operator=(const UnlitLinesAndPoints&) = delete;

private:
    // The emissive colour of the material in effect: the appearance's
    // (VRML 2.0), else the current VRML 1.0 Material's first.
    static bool Emissive(YglRenderTraversal& t, Point3& out) {
        // The current material is consulted only under an appearance.
        YvNode* m = t.currentAppearance ? t.currentMaterial : nullptr;
        if (m && m != kYvNotApplied && m->IsA(&Yv2Material::classType)) {
            const YvSFColor& e = static_cast<Yv2Material*>(m)->emissiveColor;
            out = Point3(e.red, e.green, e.blue);
            return true;
        }
        // An appearance whose material is not a VRML 2.0 Material gives no emissive colour; the
        // VRML 1.0 element is read only without an appearance.
        if (t.currentAppearance) return false;
        auto* element = static_cast<YvMaterialElement*>(t.GetElement(YvMaterialElement::Kind()));
        // A base colour in effect leaves the current colour in place.
        if (!element || element->baseColor || !element->node || !element->node->IsA(&YvMaterial::classType))
            return false;
        const YvMFColor& e = static_cast<YvMaterial*>(element->node)->emissiveColor;
        if (e.getNum() == 0) return false;
        out = e.get1Value(0);
        return true;
    }

    RenderState* rs_;
    float saved_[4] = {};
};

}  // namespace

// Answers 0 without a shell. The unlit guard lives until the return, so its restore follows the
// draw.
int YvNodeShell::DrawShell(YglRenderTraversal& t) {
    if (!shell_) return 0;
    const UnlitLinesAndPoints unlit(t, *shell_);
    // A current shell modifier (ColorGradient) changes a scratch copy, so that
    // the shell keeps its own colours wherever it is drawn without one.
    auto* modifier = static_cast<YvModifierElement*>(t.GetElement(YvModifierElement::Kind()));
    if (modifier && modifier->modifier) {
        // If no copy can be made, or Modify answers null, the unmodified shell is drawn.
        if (YShell* scratch = ModifiableShell()) {
            if (YShell* changed = modifier->modifier->Modify(t, scratch)) return changed->Traverse(&t);
        }
    }
    return shell_->Traverse(&t);
}

// Needs shell_ to be set. The copy is made once and reused until a field change or setShell
// releases it.
YShell* YvNodeShell::ModifiableShell() {
    if (modified_) return modified_.get();
    YvRef<YShell> copy(shell_->Copy(nullptr));
    if (!copy) return nullptr;
    // Edges are not copied; the copy finds its own when it needs them.
    copy->props = shell_->props & ~YShell::kEdgesPresent;
    copy->faceColorIndices = shell_->faceColorIndices;
    copy->UpdateAndStrip();
    // The copied normals are as current as the shell's: the update above would
    // otherwise have them computed again from the positions.
    constexpr uint32_t kNormals = YShell::kStaleVertexNormals | YShell::kStaleFaceNormals;
    // For example, if shell_ has neither stale-normal bit set, both are cleared on the copy, and
    // its other stale bits are kept.
    copy->stale = (copy->stale & ~kNormals) | (shell_->stale & kNormals);
    modified_ = copy;
    return modified_.get();
}

// Only a YYvglRenderTraversal can queue a shape. The record keeps the appearance, node, bounding
// box and model matrix (identity without a matrix element) so the shape can be drawn later.
bool YvNodeShell::DeferShape(YglRenderTraversal& t) {
    if (!t.IsA(&YYvglRenderTraversal::classType)) return false;
    Matrix4 matrix;
    matrix.SetIdentity();
    if (YMatrixStack* m = t.GetModelMatrixElement()) matrix = m->matrix;
    auto* record = new (std::nothrow) TransparentShape(t.currentAppearance, this, shell_->GetBoundingBox(), matrix);
    if (!record) return false;
    static_cast<YYvglRenderTraversal&>(t).QueueTransparentShape(record);
    return true;
}

namespace {
YvAppearance* CurrentAppearance(YTraversal& t) {
    YvNode* a = t.currentAppearance;
    return a && a->IsA(&YvAppearance::classType) ? static_cast<YvAppearance*>(a) : nullptr;
}

bool WantsDeferral(const YTraversal& t, int deferral) {
    // The positive test matters: textureFlags of -2 has bit 2 set but wants no deferral.
    const bool textureAlpha = t.textureFlags > 0 && (t.textureFlags & 2);
    return deferral > 0 && ((t.appearanceFlags & YvAppearanceFlags::kTransparent) || textureAlpha);
}

YvNode* ElementNode(YTraversal& t, int kind) {
    auto* e = static_cast<YvElement*>(t.GetElement(kind));
    return e ? e->node : nullptr;
}
}  // namespace

// Answers -1 without a shell, -4 when outside the view or invisible, and -3 when deferred. Part
// shapes are drawn before the view test and any appearance apply.
int YvNodeShell::Do(YglRenderTraversal& t) {
    if (!shell_) BuildShell(t);
    if (partShapes.getNum() > 0) return DrawPartShapes(t);
    if (!shell_) return -1;
    if (t.IsOutsideView(shell_->GetBoundingBox())) return -4;

    if (t.currentAppearance) {
        // The appearance is applied once per traversal, so its flags are current before the
        // invisible and deferral tests.
        if (!t.appearanceApplied) {
            if (YvAppearance* a = CurrentAppearance(t)) a->apply(t);
        }
        if (t.appearanceFlags & YvAppearanceFlags::kInvisible) return -4;
        // A record that cannot be made leaves the shape to be drawn now.
        if (WantsDeferral(t, t.deferTransparent) && DeferShape(t)) return -3;
        return DrawShell(t);
    }

    // VRML 1.0: the texture and material of the state elements.
    RenderState* state = RenderStateOf(t);
    // Without a render state, no VRML 1.0 texture or material is applied.
    if (!state) return DrawShell(t);
    RenderState& rs = *state;
    ApplyVrml1Appearance(t);
    int32_t& faces = rs.drawKinds[RenderState::kFaces];
    const int32_t smoothLit = RenderState::kDraw | RenderState::kLit | RenderState::kSmooth;
    // Only when faces are drawn, lit and smooth together is smoothing switched off for this one
    // draw, then set back.
    if ((shell_->props & YShell::kFaceted) && (faces & smoothLit) == smoothLit) {
        // Shells with face normals are drawn flat.
        faces &= ~RenderState::kSmooth;
        const int result = DrawShell(t);
        faces |= RenderState::kSmooth;
        return result;
    }
    return DrawShell(t);
}

// The texture goes first because its result decides whiteDiffuse and is passed to the material
// apply. A result of 1 or more also sets the base colour to kYvNotApplied. whiteDiffuse is 4 only
// when texturing is on and textures replace the diffuse colour.
void YvNodeShell::ApplyVrml1Appearance(YglRenderTraversal& t) {
    RenderState* state = RenderStateOf(t);
    if (!state) return;
    RenderState& rs = *state;
    YvNode* textureNode = ElementNode(t, YvTexture2Element::Kind());
    YvNode* materialNode = ElementNode(t, YvMaterialElement::Kind());
    int32_t textureResult = 0;
    int32_t whiteDiffuse = 0;
    if (textureNode && textureNode->IsA(&YvTexture::classType)) textureResult = static_cast<YvTexture*>(textureNode)->Apply(t);
    if (textureResult >= 1) {
        rs.vrml1BaseColor = kYvNotApplied;
        whiteDiffuse = rs.texturingOn && rs.texturesReplaceDiffuse ? YvAppearanceFlags::kWhiteDiffuse : 0;
    }
    if (materialNode && materialNode->IsA(&YvMaterial::classType))
        static_cast<YvMaterial*>(materialNode)->apply(t, whiteDiffuse, textureResult);
}

// Null parts are skipped. The result is that of the last part drawn, or 0 when none is drawn.
int YvNodeShell::DrawPartShapes(YglRenderTraversal& t) {
    int result = 0;
    for (int i = 0; i < partShapes.getNum(); ++i)
        if (YvNode* part = partShapes.get1Value(i)) result = part->Traverse(&t);
    return result;
}

// For example, solid with ccw gives kCullCounterClockwise with clockwiseFront false; when not
// solid, culling is kCullNone whatever ccw is.
void YvNodeShell::SetFacing(YglRenderTraversal& t, bool solid, bool ccw) {
    RenderState* rs = RenderStateOf(t);
    if (!rs) return;
    rs->cullWanted = solid;
    rs->clockwiseFront = !ccw;
    rs->SetCullMode(!solid ? RenderState::kCullNone
                           : ccw ? RenderState::kCullCounterClockwise : RenderState::kCullClockwise);
}

// The members of how not set here keep their defaults.
int YvNodeShell::RenderVrml2(YglRenderTraversal& t, bool solid, int invisibleResult) {
    Vrml2Render how;
    how.solid = solid;
    how.invisibleResult = invisibleResult;
    return RenderVrml2(t, how);
}

// Unlike Do, parts are drawn only after the view test, the appearance apply, the deferral test and
// the facing.
int YvNodeShell::RenderVrml2(YglRenderTraversal& t, const Vrml2Render& how) {
    if (!shell_) BuildShell(t);
    if (!shell_) return -1;
    if (t.IsOutsideView(shell_->GetBoundingBox())) return -4;
    if (!t.appearanceApplied) {
        if (YvAppearance* a = CurrentAppearance(t)) a->apply(t);
    }
    if (t.appearanceFlags & YvAppearanceFlags::kInvisible) return how.invisibleResult;
    if (how.defer && WantsDeferral(t, t.deferTransparent) && DeferShape(t)) return -3;
    if (how.setFacing) SetFacing(t, how.solid, how.ccw);
    if (partShapes.getNum() > 0) return DrawPartShapes(t);
    return DrawShell(t);
}

int YvNodeShell::RenderInShape(YglRenderTraversal& t, bool solid, bool ccw) {
    // Outside a Shape (none, or kYvNotApplied), this takes the generic render path.
    if (!t.currentShape || t.currentShape == kYvNotApplied) return YvNodeShell::Do(t);
    Vrml2Render how;
    how.solid = solid;
    how.ccw = ccw;
    how.invisibleResult = 0;
    return RenderVrml2(t, how);
}

// For a VRML 2.0 material, either its own transparency counts or, in the transparent pass only,
// the appearance flag does. Otherwise the VRML 1.0 material element decides. In both cases a
// current texture with alpha also counts.
bool YvNodeShell::IsTransparentForPass(YglRenderTraversal& t, int passMode) {
    YvNode* m = t.currentMaterial;
    if (m && m != kYvNotApplied && m->IsA(&Yv2Material::classType)) {
        if (static_cast<Yv2Material*>(m)->isTransparent()) return true;
        if (passMode == YglTransparencyRenderTraversal::kTransparentPass &&
            (t.appearanceFlags & YvAppearanceFlags::kTransparent))
            return true;
    } else if (YvNode* m1 = ElementNode(t, YvMaterialElement::Kind()); m1 && m1->IsA(&YvMaterial::classType)) {
        if (static_cast<YvMaterial*>(m1)->isTransparent()) return true;
    }
    YvNode* tex = t.currentTexture;
    return tex && tex != kYvNotApplied && tex->IsA(&YvTexture::classType) &&
           (static_cast<YvTexture*>(tex)->textureFlags & YvTexture::kHasAlpha);
}

// The appearance is applied first so that the flags read by IsTransparentForPass are current. The
// opaque pass counts what it skips, the transparent pass draws only transparent shapes, and any
// other mode draws nothing.
int YvNodeShell::DoTransparency(YglRenderTraversal& base) {
    auto& t = static_cast<YglTransparencyRenderTraversal&>(base);
    if (!t.appearanceApplied) {
        if (YvAppearance* a = CurrentAppearance(t)) a->apply(t);
    }
    YglRenderTraversal& render = t;
    switch (t.passMode) {
        case YglTransparencyRenderTraversal::kDrawAll:
            return Do(render);
        case YglTransparencyRenderTraversal::kOpaquePass:
            if (IsTransparentForPass(t, t.passMode)) {
                ++t.skippedCount;
                return 0;
            }
            return Do(render);
        case YglTransparencyRenderTraversal::kTransparentPass:
            return IsTransparentForPass(t, t.passMode) ? Do(render) : 0;
        default:
            return 0;
    }
}

int YvNodeShell::Do(YBBoxTraversal& t) {
    if (!shell_) BuildShell(t);
    // Without a shell, the generic Do runs, which builds only if the traversal asks for shells.
    return shell_ ? shell_->Traverse(&t) : Do(static_cast<YTraversal&>(t));
}

int YvNodeShell::Do(YTraversal& t) {
    if (!shell_ && t.buildShells) BuildShell(t);
    return shell_ ? shell_->Traverse(&t) : YNode::Do(t);
}

int YvNodeShell::Do(YioTraversal& t) {
    // Only this exact class writes its shell, and only to a stream that is writing; subclasses and
    // other cases take the generic path.
    if (GetType() != &classType || !shell_ || !t.stream || !t.stream->IsWriting()) return YvNode::Do(t);
    if (t.WriteNodeName(this, false) == 2) return 2;
    // Answers -1 when the write fails, else 1; vrml2 selects mode 1.
    return shell_->WriteVrml(*t.stream, t.vrml2 ? 1 : 0) < 0 ? -1 : 1;
}

// Picks and collisions meet only shells already built: geometry that was
// never drawn builds none here (nor through the generic walk, which would).
int YvNodeShell::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    if (!shell_) return YNode::Do(static_cast<YTraversal&>(t));
    YPathScope path(t, this);
    if (YvNode* hints = ElementNode(t, YvShapeHintsElement::Kind()); hints && hints->IsA(&YvShapeHints::classType)) {
        auto* h = static_cast<YvShapeHints*>(hints);
        // Solid needs a known vertex ordering as well as a solid shape type.
        t.solid = h->vertexOrdering.getValue() != YvShapeHints::kUnknownOrdering &&
                  h->shapeType.getValue() == YvShapeHints::kSolid;
        t.clockwise = h->vertexOrdering.getValue() == YvShapeHints::kClockwise;
    }
    return shell_->Traverse(&t);
}

// Picks are always tested with counterclockwise faces.
int YvNodeShell::PickPrimitive(YRaySelectTraversal& t, bool solid) { return PickShell(t, solid, true); }

int YvNodeShell::PickShell(YRaySelectTraversal& t, bool solid, bool ccw) {
    if (!shell_) BuildShell(t);
    if (!shell_) return 0;
    t.solid = solid;
    t.clockwise = !ccw;
    YPathScope path(t, this);
    return shell_->Traverse(&t);
}

// No conversion is offered for any type.
YvNode* YvNodeShell::convertTo(const RtType*, int) { return nullptr; }

bool YvNodeShell::isOutsideBBox(const Point3& point) { return shell_ && shell_->IsOutsideBBox(point) != 0; }

// Planar only when GetPlane answers 1.
bool YvNodeShell::isPlanar() {
    Plane3 plane;
    return shell_ && shell_->GetPlane(plane) == 1;
}

bool YvNodeShell::isClosed() { return shell_ && (shell_->props & YShell::kClosed) != 0; }

bool YvNodeShell::isConvex() { return shell_ && shell_->IsConvex(); }

int YvNodeShell::BuildShell(YTraversal&) { return 0; }

// released is taken before the assign and is returned only when the new shell is null. For
// example, clearing an old shell whose count is 3 answers 2, and setting the same shell again
// counts 0.
int YvNodeShell::setShell(YShell* shell) {
    modified_.release();
    const int released = shell != shell_.get() && shell_ ? shell_->getRefCount() - 1 : 0;
    shell_.assign(shell);
    return shell_ ? shell_->UpdateAndStrip() : released;
}

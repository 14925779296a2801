/*
 * Implements the traversal hierarchy: the per-level state-element machinery of YTraversal, the
 * culling view volume a geometry traversal builds from its camera, the render culling tests, box
 * accumulation and a printing trace walk. Elements enter through RegisterElement at level 0. They
 * are stacked by ReplaceElement at the current level and taken back by Unwind on Pop, LeaveLevel
 * or destruction. Each kind overrides Dispatch only so that the node's Do overload for that kind's
 * static type is chosen.
 */
#include "vrml/YTraversal.h"

#include <cstdio>

#include "vrml/YCamera.h"
#include "vrml/YvElement.h"
#include "vrml/YvNode.h"
#include "vrml/YBaseNode.h"
#include "vrml/YBrowserServices.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YvSFields.h"

RT_DEFINE_TYPE(YTraversal, RtRoot);
RT_DEFINE_TYPE(YGeometryTraversal, YTraversal);
RT_DEFINE_TYPE(YRenderTraversal, YGeometryTraversal);
RT_DEFINE_TYPE(YPathTraversal, YGeometryTraversal);
RT_DEFINE_TYPE(YBBoxTraversal, YGeometryTraversal);

namespace {
// A render traversal made by its factory loads everything.
RtRoot* CreateGlRenderTraversal() {
    auto* t = new YglRenderTraversal();
    // A policy of 2 is above the threshold of 1 at which nodes start loading their URLs.
    t->loadInlines = t->loadImages = t->loadMovies = t->loadSounds = t->loadScripts = 2;
    return t;
}
// This is the null-terminated parent list of the runtime type below.
const RtType* const YglRenderTraversal_rtParents[] = {&YRenderTraversal::classType, nullptr};

// Kinds are numbered from 1 in the order of first registration in the process.
int lastElementKind = 0;
}  // namespace

// Registering the factory with the type means a render traversal created by type name loads
// everything.
RtType YglRenderTraversal::classType("YglRenderTraversal", 0, YglRenderTraversal_rtParents,
                                     int32_t(sizeof(YglRenderTraversal)), &CreateGlRenderTraversal);

// ---------------------------------------------------------------- YTraversal

YPathScope::YPathScope(YTraversal& t, YNode* node) : t_(t) {
    frame.node = node;
    frame.previous = t.pathFrame;
    // The frame becomes the head of the chain, and the destructor restores the previous head, so
    // scopes must end in the reverse order of their creation.
    t.pathFrame = &frame;
}

YPathScope::~YPathScope() { t_.pathFrame = frame.previous; }

YTraversal::~YTraversal() {
    // Unwinding first re-applies and recycles every replaced element. The loop then recycles the
    // elements still current, which are the registered initial ones.
    Unwind(true);
    for (int k = 0; k < elements.count; ++k) {
        if (YStackableAttribute* e = elements[k]) {
            elements[k] = nullptr;
            e->Recycle();
        }
    }
}

void YTraversal::Unwind(bool wholeList) {
    // The list is newest first. In the partial case the loop stops at the first entry from a level
    // shallower than the current one.
    while (undoHead && (wholeList || undoHead->level >= level)) {
        YStackableAttribute* e = undoHead;
        undoHead = e->next;
        int k = e->getIndex();
        // For a kind beyond the array, the slot is left alone, but the element is still recycled.
        if (k < elements.count) elements[k] = e->previous;
        // Re-applying the element that becomes current again is what makes device state follow the
        // walk back up.
        if (e->previous) e->previous->Apply(*this);
        e->Recycle();
    }
}

// The inline, scene or EXTERNPROTO the walk is inside: the innermost one
// recorded in the inline element.
static YvNode* CurrentScope(const YTraversal& t) {
    // A family never registered still has Kind() 0. Slot 0 stays null, so the scope is null.
    auto* e = static_cast<YvElement*>(t.GetElement(YvWWWInlineElement::Kind()));
    return e ? e->node : nullptr;
}

const char* YTraversal::GetWorldUrl(int64_t* loadTime) {
    YvNode* node = CurrentScope(*this);
    // If the scope node declines, the browser's URL is used instead, and loadTime is left
    // untouched on that path.
    if (const char* url = nullptr; node && node->getScopeWorldUrl(url, loadTime)) return url;
    return browser ? browser->GetWorldUrl() : nullptr;
}

const char* YTraversal::GetBaseUrl() {
    YvNode* node = CurrentScope(*this);
    if (const char* url = nullptr; node && node->getScopeBaseUrl(url)) return url;
    return browser ? browser->GetBaseUrl() : nullptr;
}

int YTraversal::Do(YAttribute* attribute) { return attribute->Do(*this); }

int YTraversal::Push(YNode*) {
    // Push only opens a level. Elements that the node installs are taken back by Pop.
    ++level;
    return 1;
}

int YTraversal::Do(YGeometry* geometry) { return geometry->Do(*this); }

int YTraversal::Dispatch(YNode* node) { return node->Do(*this); }

int YTraversal::LeftAlone(YNode*) { return 0; }

int YTraversal::EndDo(YNode*) { return 1; }

int YTraversal::Pop(YNode*) {
    // Restoring must come before lowering the level. Unwind compares entry levels with the current
    // one, so lowering first would also take back the parent's entries.
    RestoreLevel();
    --level;
    return 1;
}

void YTraversal::InitElements() { initialised = 1; }

int YTraversal::DefaultSlot(YNode& node) { return node.Do(*this); }

void YTraversal::RegisterElement(YStackableAttribute* e) {
    int k = e->getIndex();
    // Initial elements sit at level 0 and never go on the undo list. Unwind therefore never takes
    // them back; only the destructor recycles them.
    e->level = 0;
    e->next = nullptr;
    e->previous = nullptr;
    if (k == 0) {
        // The number is stored in the family's static. For example, the first family registered in
        // the process gets 1 and the next gets 2, and every traversal indexes its array by these
        // numbers.
        k = ++lastElementKind;
        e->setIndex(k);
    }
    if (k >= elements.count) {
        int old = elements.count;
        elements.SetLength(k + 1);
        // New slots are nulled. On the first growth this includes the unused slot 0.
        for (int i = old; i < elements.count; ++i) elements[i] = nullptr;
    }
    // If the kind is registered twice, the first element stays and the newcomer goes back to its
    // pool.
    if (elements[k]) e->Recycle();
    else elements[k] = e;
}

YStackableAttribute* YTraversal::GetElement(int kind) const {
    // A negative kind or a kind beyond the array yields null rather than an out-of-range read.
    return kind >= 0 && kind < elements.count ? elements[kind] : nullptr;
}

void YTraversal::ReplaceElement(int kind, YStackableAttribute* e) {
    e->next = undoHead;
    YStackableAttribute* p = kind < elements.count ? elements[kind] : nullptr;
    e->level = level;
    e->previous = p;
    // When there is no current element of the kind, there is nothing to restore later, so the
    // element is given back instead of installed and undoHead stays as it was.
    if (!p) {
        e->Recycle();
        return;
    }
    undoHead = e;
    elements[kind] = e;
    // Apply runs after the element is installed, so a device-applying element writes the value now
    // current.
    e->Apply(*this);
}

void YTraversal::UndoElement(YStackableAttribute* e) {
    // Any element other than the current head is ignored, and the call does nothing.
    if (!e || e != undoHead) return;
    undoHead = e->next;
    int k = e->getIndex();
    if (k < elements.count) elements[k] = e->previous;
    if (e->previous) e->previous->Apply(*this);
    e->Recycle();
}

void YTraversal::RestoreLevel() { Unwind(false); }

int YTraversal::PushTransform(const Matrix4& m) {
    // Before any YMatrixStack is registered, Kind() is 0, so this lookup finds nothing and the
    // function returns 0.
    auto* c = static_cast<YMatrixStack*>(GetElement(YMatrixStack::Kind()));
    if (!c) return 0;
    auto* n = static_cast<YMatrixStack*>(c->NewInstance());
    // A point is transformed by m first and then by the inherited matrix.
    n->matrix = MatrixProduct(m, c->matrix);
    ReplaceElement(YMatrixStack::Kind(), n);
    return 1;
}

int YTraversal::EnterLevel() {
    // A refusal leaves the level unchanged, so the caller must not call LeaveLevel after it.
    if (level >= maxLevel) return -1;
    ++level;
    return 1;
}

void YTraversal::LeaveLevel() {
    RestoreLevel();
    --level;
}

// ---------------------------------------------------------------- YGeometryTraversal

void YGeometryTraversal::InitElements() {
    // Both matrix elements start as the identity and are registered before the base call, which
    // only sets initialised.
    YMatrixStack* m = YMatrixStack::New();
    m->matrix.SetIdentity();
    RegisterElement(m);
    YTextureMatrixStack* tm = YTextureMatrixStack::New();
    tm->matrix.SetIdentity();
    RegisterElement(tm);
    YTraversal::InitElements();
}

YMatrixStack* YGeometryTraversal::GetModelMatrixElement() {
    lastMatrix = static_cast<YMatrixStack*>(GetElement(YMatrixStack::Kind()));
    return lastMatrix;
}

void YGeometryTraversal::UpdateLocalView(YMatrixStack& m) {
    // The local eye and corners are cached on the element. Every shape under one matrix therefore
    // shares a single transform of the view volume, and the transform is redone only after the
    // cache bits are cleared.
    if (!(m.valid & YMatrixStack::kLocalEyeValid)) m.ToLocalPoint(eye);
    if (!(m.valid & YMatrixStack::kLocalCornersValid)) m.ToLocalPoints(corners);
}

void YGeometryTraversal::SetViewerCamera(YCamera* c) {
    viewerCamera = c;
    if (c) SetupViewVolume(*c);
}

void YGeometryTraversal::SetCamera(YCamera* c) {
    camera = c;
    // Each setter rebuilds the same eye, corners and planes, so culling follows whichever camera
    // was set last.
    if (c) SetupViewVolume(*c);
}

// The view volume is the pyramid from the eye to the rectangle of the view window,
// as fitted to the target's aspect for drawing, at the far distance. The planes
// come from the same points in the order and with the orientation of the frustum
// tests of Box3 (inside is the negative side of all five), so the corners span the
// far rectangle: with corners in the near plane the fifth plane would face into
// the view and cull every box beyond it.
void YGeometryTraversal::SetupViewVolume(const YCamera& c) {
    // The eye is kept even for a parallel camera.
    eye = c.eye;
    if (!c.perspective) {
        // A parallel view's volume is a box, which no pyramid from the eye
        // holds: nothing is culled against it.
        corners.SetLength(0);
        planes.SetLength(0);
        return;
    }
    Point3 dir = c.target - c.eye;
    float dist = dir.Length();
    float n = c.zfar;
    Point3 right = c.GetXAxis();
    right.Normalize();
    Point3 upv = c.up;
    float w, h;
    c.FittedWindow(w, h);
    // Take a target 10 units from the eye, zfar 100, a fitted window of 4 x 3 and a unit up. Then
    // dir grows to length 100, right to 100*4*0.5/10 = 20 and up to 15, which gives a far
    // rectangle of 40 x 30.
    if (dist > 0) {
        dir.Scale(n / dist);
        right.Scale(n * w * 0.5f / dist);
        upv.Scale(n * h * 0.5f / dist);
    }
    Point3 centre = eye + dir;
    corners.SetLength(4);
    // As seen from the eye, the corners run top-right, bottom-right, bottom-left and top-left. The
    // plane construction below depends on this winding.
    corners[0] = centre + right + upv;
    corners[1] = centre + right - upv;
    corners[2] = centre - right - upv;
    corners[3] = centre - right + upv;
    planes.SetLength(5);
    planes[0] = PlaneFromPoints(eye, corners[1], corners[0]);
    planes[1] = PlaneFromPoints(eye, corners[2], corners[1]);
    planes[2] = PlaneFromPoints(eye, corners[3], corners[2]);
    planes[3] = PlaneFromPoints(eye, corners[0], corners[3]);
    // This is the far plane, through three of the far corners.
    planes[4] = PlaneFromPoints(corners[0], corners[1], corners[2]);
}

// ---------------------------------------------------------------- YRenderTraversal

YRenderTraversal::YRenderTraversal() {
    // A render walk starts in pass 1 with culling on, while the geometry base leaves culling off.
    renderPass = 1;
    cull = 1;
}

void YRenderTraversal::InitElements() {
    YGeometryTraversal::InitElements();
    YFaceColorStack* fc = YFaceColorStack::New();
    // The default face colour is mid grey.
    fc->color.Set(0.5f, 0.5f, 0.5f);
    RegisterElement(fc);
}

int YRenderTraversal::EndTraversal() { return -1; }

bool YRenderTraversal::IsOutsideView(const Box3& localBox) {
    if (!cull) return false;
    YMatrixStack* m = GetModelMatrixElement();
    if (!m || corners.count < 4) return false;
    // A mirroring matrix makes the local test invalid, so the test is skipped and the shape is
    // marked for clipping.
    if (m->matrix.flags & Matrix4::kNegativeScale) {
        needsClip = 1;
        return false;
    }
    UpdateLocalView(*m);
    // The previous needsClip is handed in, and the test's result replaces it.
    int clip = needsClip;
    const bool outside = IsBoxOutsideFrustum(localBox, m->localEye, m->localCorners.data, clip);
    needsClip = clip;
    return outside;
}

bool YRenderTraversal::IsBoxVisible(const Box3& localBox) {
    if (!cull) return true;
    YMatrixStack* m = GetModelMatrixElement();
    if (!m || corners.count < 4) return true;
    if (m->matrix.flags & Matrix4::kNegativeScale) {
        needsClip = 1;
        return true;
    }
    UpdateLocalView(*m);
    // The quick test leaves needsClip as it was.
    return !IsBoxOutsideFrustumQuick(localBox, m->localEye, m->localCorners.data);
}

void YRenderTraversal::ResetAppearanceCache() {
    appearanceApplied = 0;
    // currentAppearance is not touched. The node slots go back to the not-applied marker, which no
    // real node pointer equals, so the next apply never matches the cache.
    currentShape = kYvNotApplied;
    currentMaterial = kYvNotApplied;
    appearanceFlags = 0;
    currentTexture = kYvNotApplied;
    currentTextureTransform = kYvNotApplied;
    textureFlags = 0;
}

YBrowserServices* YRenderTraversal::Services() const { return browser; }

// ---------------------------------------------------------------- kinds

int YPathTraversal::Dispatch(YNode* node) { return node->Do(*this); }
int YBBoxTraversal::Dispatch(YNode* node) { return node->Do(*this); }

// The first box is taken as it is: extending the empty box (whose max is the
// smallest positive float) would keep the origin inside a box that lies wholly
// on the negative side of an axis.
void YBBoxTraversal::AddBox(const Box3& local) {
    if (local.IsEmpty()) return;
    YMatrixStack* m = GetModelMatrixElement();
    // Without a model matrix, the box is taken as already in world space.
    Box3 b = m ? TransformBox(m->matrix, local) : local;
    if (box.IsEmpty()) box = b;
    else box.ExtendBy(b);
}

int YglRenderTraversal::Dispatch(YNode* node) { return node->Do(*this); }

void YglRenderTraversal::InitElements() {
    // Device elements are registered first so that they win their kinds. The plain elements the
    // base registers later for the same kinds are recycled.
    if (deviceElements) deviceElements(*this);
    YRenderTraversal::InitElements();
}

// ---------------------------------------------------------------- culling

bool IsBBoxVisible(YRenderTraversal& t, const Point3& center, const Point3& size) {
    // An x below 0 marks that no box was given.
    if (size.x < 0) return true;
    // For example, centre (0,0,0) and size (2,4,6) give the box from (-1,-2,-3) to (1,2,3).
    Box3 box(center - size * 0.5f, center + size * 0.5f);
    YMatrixStack* m = t.GetModelMatrixElement();
    // With fewer than four corners, as with a parallel camera or none set, nothing is culled.
    if (!m || t.corners.count < 4) return true;
    if (m->matrix.flags & Matrix4::kNegativeScale) {
        t.needsClip = 1;
        return true;
    }
    t.UpdateLocalView(*m);
    return !IsBoxOutsideFrustumQuick(box, m->localEye, m->localCorners.data);
}

bool IsBBoxVisible(YRenderTraversal& t, const YvSFVec3f& center, const YvSFVec3f& size) {
    return IsBBoxVisible(t, Point3(center.x, center.y, center.z), Point3(size.x, size.y, size.z));
}

// ---------------------------------------------------------------- trace

int YTraceTraversal::Do(YAttribute* a) {
    // Each trace slot only prints and answers 1, changing no state.
    std::printf("Attribute %p %s \n", static_cast<void*>(a), a->GetTypeName());
    return 1;
}

int YTraceTraversal::Push(YNode* node) {
    std::printf("(Group ");
    // Only YGroup nodes have a name to print, but the pointer is printed for every node.
    if (node && node->IsA(&YGroup::classType)) {
        if (const char* name = static_cast<YGroup*>(node)->Name()) std::printf("%s", name);
    }
    std::printf("(%p) \n", static_cast<void*>(node));
    return 1;
}

int YTraceTraversal::Do(YGeometry* g) {
    std::printf("Geometry %p Class = %s \n", static_cast<void*>(g), g->GetTypeName());
    return 1;
}

int YTraceTraversal::EndDo(YNode* node) {
    std::printf("Attribute pop %p %s \n", static_cast<void*>(node), node->GetTypeName());
    return 1;
}

int YTraceTraversal::Pop(YNode*) {
    // This closes the parenthesis that Push opened.
    std::printf(")\n");
    return 1;
}

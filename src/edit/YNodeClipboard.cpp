/*
 * Keeps the node clipboard of one view. Add replaces the content with one node and also records
 * the last Appearance, VRML 2.0 Material or texture that passed through. PasteInto puts a node
 * into the field or child list that the target's type provides for it, and RemoveFromGroup takes a
 * node out of a VRML 2.0 group. MakeBoxProxy builds a box Shape, placed by a Transform, inside a
 * group, and wraps that group in a MatrixTransform. The nodes are held as values of SFNode and
 * MFNode fields.
 */
#include "edit/YNodeClipboard.h"

#include "base/Box3.h"
#include "base/Matrix4.h"
#include "nodes/media/YvTexture.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvBox.h"
#include "nodes/geometry/YvElevationGrid.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvGroup.h"
#include "nodes/grouping/YvTextureTransform.h"

// spareList starts with one entry, and content starts empty, so Count is 0 until the first Add.
YNodeClipboard::YNodeClipboard(YView* owner) : view(owner) {
    spareList.setNum(1);
    content.setNum(0);
}

// setValue replaces every entry with node, so even a null node leaves one entry. The three slots
// change only for a non-null node of their type; any other node leaves them as they were.
void YNodeClipboard::Add(YvNode* node) {
    content.setValue(node);
    if (!node) return;
    if (node->IsA(&YvAppearance::classType)) appearanceSlot.setValue(node);
    if (node->IsA(&Yv2Material::classType)) materialSlot.setValue(node);
    if (node->IsA(&YvTexture::classType)) textureSlot.setValue(node);
}

namespace {

// A null node matches no type.
bool IsA(YvNode* node, const RtType* type) { return node && node->IsA(type); }

// The Material, texture or TextureTransform of an Appearance.
YvSFNode* AppearanceSlotFor(YvAppearance& appearance, YvNode* node) {
    if (IsA(node, &Yv2Material::classType)) return &appearance.material;
    if (IsA(node, &YvTexture::classType)) return &appearance.texture;
    if (IsA(node, &Yv2TextureTransform::classType)) return &appearance.textureTransform;
    return nullptr;
}

// A null slot means the target has no place for the node.
bool SetSlot(YvSFNode* slot, YvNode* node) {
    if (!slot) return false;
    slot->setValue(node);
    return true;
}

}  // namespace

// The target's type is tested in order: VRML 1.0 group, VRML 2.0 group, Appearance, Shape, then
// the geometry nodes. A node pasted into itself is refused. Groups append the node as a child.
bool YNodeClipboard::PasteInto(YvNode* target, YvNode* node) {
    if (!target || !node || target == node) return false;
    if (auto* group = dynamic_cast<YvGroup*>(target)) {
        group->addChild(node);
        return true;
    }
    if (auto* group = dynamic_cast<Yv2Group*>(target)) {
        group->addChild(node);
        return true;
    }
    if (auto* appearance = dynamic_cast<YvAppearance*>(target)) {
        // A node that is not a Material, texture or TextureTransform leaves the Appearance
        // unchanged, and setChanged is not called.
        if (!SetSlot(AppearanceSlotFor(*appearance, node), node)) return false;
        appearance->setChanged();
        return true;
    }
    // A Shape takes an Appearance as its appearance and any shell geometry node as its geometry.
    // Appearance parts go into the Shape's Appearance, and a new one is made when the field is
    // empty. If the field holds some other node, the paste is refused.
    if (auto* shape = dynamic_cast<YvShape*>(target)) {
        if (IsA(node, &YvAppearance::classType)) return SetSlot(&shape->appearance, node);
        if (IsA(node, &YvNodeShell::classType)) return SetSlot(&shape->geometry, node);
        const bool appearancePart = IsA(node, &Yv2Material::classType) || IsA(node, &YvTexture::classType) ||
                                    IsA(node, &Yv2TextureTransform::classType);
        if (!appearancePart) return false;
        YvNode* held = shape->appearance.getValue();
        if (held && !held->IsA(&YvAppearance::classType)) return false;
        if (!held) {
            held = new YvAppearance;
            shape->appearance.setValue(held);
        }
        auto* appearance = static_cast<YvAppearance*>(held);
        SetSlot(AppearanceSlotFor(*appearance, node), node);
        appearance->setChanged();
        return true;
    }
    // For geometry targets the node's role picks the field. Example: a Normal pasted into an
    // IndexedLineSet finds no field (only color and coord exist there) and gives false.
    const bool color = IsA(node, &YvColor::classType);
    const bool coord = IsA(node, &YvCoordinate::classType);
    const bool normal = IsA(node, &Yv2Normal::classType);
    const bool texCoord = IsA(node, &YvTextureCoordinate::classType);
    if (auto* lines = dynamic_cast<Yv2IndexedLineSet*>(target))
        return SetSlot(color ? &lines->color : coord ? &lines->coord : nullptr, node);
    if (auto* faces = dynamic_cast<Yv2IndexedFaceSet*>(target))
        return SetSlot(color      ? &faces->color
                       : coord    ? &faces->coord
                       : normal   ? &faces->normal
                       : texCoord ? &faces->texCoord
                                  : nullptr,
                       node);
    if (auto* points = dynamic_cast<Yv2PointSet*>(target))
        return SetSlot(color ? &points->color : coord ? &points->coord : nullptr, node);
    if (auto* grid = dynamic_cast<YvElevationGrid*>(target))
        return SetSlot(color ? &grid->color : normal ? &grid->normal : texCoord ? &grid->texCoord : nullptr, node);
    return false;
}

// Only VRML 2.0 groups are handled; a VRML 1.0 group gives false. find locates the first
// occurrence only, and sendChanged lets whatever watches the list see the removal.
bool YNodeClipboard::RemoveFromGroup(YvNode* group, YvNode* node) {
    auto* g = dynamic_cast<Yv2Group*>(group);
    if (!g || !node || node == group) return false;
    const int32_t index = g->children.find(node);
    if (index < 0) return false;
    g->children.removeAt(index);
    g->children.sendChanged();
    return true;
}

// Example: a box from (0,0,0) to (2,4,6) gives a Box of size 2,4,6; the centre is (1,2,3), and the
// Transform's translation is set to (-1,-2,-3). The Shape's appearance is whatever spareSlot[1]
// holds. Only a VRML 2.0 or 1.0 group receives the Transform, and the returned MatrixTransform
// holds group only when group is not null.
YvNode* YNodeClipboard::MakeBoxProxy(const Matrix4& matrix, YvNode* group, const Box3& box) {
    const Point3 extent = box.max - box.min;
    auto* cube = new YvBox;
    cube->size.setValue(extent.x, extent.y, extent.z);
    auto* shape = new YvShape;
    shape->geometry.setValue(cube);
    shape->appearance.setValue(spareSlot[1].getValue());
    auto* moved = new Yv2Transform;
    moved->addChild(shape);
    const Point3 centre = box.min + extent * 0.5f;
    moved->translation.setValue(-centre.x, -centre.y, -centre.z);
    if (auto* g = dynamic_cast<Yv2Group*>(group)) g->addChild(moved);
    else if (auto* g1 = dynamic_cast<YvGroup*>(group)) g1->addChild(moved);
    auto* result = new Yv2MatrixTransform;
    result->matrix.setValue(matrix);
    if (group) result->children.append(group);
    return result;
}

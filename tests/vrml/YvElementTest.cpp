/*
 * Tests the traversal elements that hold VRML 1.0 property state. A setter pushes a new element
 * the first time it runs in a pushed group and changes that element in place after that. This
 * leaves one undo entry, which Pop uses to bring back the outer element. Setters for kinds that a
 * traversal never registered return 0 and leave it untouched. Pooled elements come back from New
 * with their fields reset. In the render traversals, device-applying variants pass material,
 * texture and matrix state to a RenderState, which RecordingRenderState captures for checking.
 */
#include "vrml/YvElement.h"

#include <gtest/gtest.h>

#include "render/RecordingRenderState.h"
#include "render/YRenderStateTraversal.h"
#include "render/YvglElements.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YTraversal.h"

namespace {

// Stand-ins for the property nodes: only their addresses are used.
YvNode* Node(int i) { return reinterpret_cast<YvNode*>(0x1000 * i); }

// Looks up the current material element by its kind number.
YvMaterialElement* Material(YTraversal& t) {
    return static_cast<YvMaterialElement*>(t.GetElement(YvMaterialElement::Kind()));
}

}  // namespace

TEST(YvElement, TwoMaterialsInOneGroupReplaceInPlaceAndTheExitRestores) {
    YGeometryTraversal t;
    // PushDefaultVrmlElements registers the VRML element families, and InitElements installs their
    // first elements.
    t.PushDefaultVrmlElements();
    t.InitElements();
    YvSetMaterial(t, Node(1));  // the outer material, at level 0
    YvMaterialElement* outer = Material(t);

    t.Push(nullptr);
    // A setter returns 1 when the traversal carries the kind. The first set inside a pushed group
    // gives a new element, distinct from the outer one.
    EXPECT_EQ(YvSetMaterial(t, Node(2)), 1);
    YvMaterialElement* inner = Material(t);
    EXPECT_NE(inner, outer);
    // The undo head is kept so the next check can show that a second set in the same group adds no
    // entry.
    YStackableAttribute* head = t.UndoHead();
    EXPECT_EQ(YvSetMaterial(t, Node(3)), 1);
    EXPECT_EQ(Material(t), inner);  // changed in place
    EXPECT_EQ(t.UndoHead(), head);  // no second undo entry
    EXPECT_EQ(inner->node, Node(3));
    // Pop follows the single undo entry back to the outer element, which still holds Node(1).
    t.Pop(nullptr);

    EXPECT_EQ(Material(t), outer);
    EXPECT_EQ(outer->node, Node(1));
}

TEST(YvElement, BaseColorKeepsTheMaterialAndAMaterialClearsIt) {
    YGeometryTraversal t;
    t.PushDefaultVrmlElements();
    t.Push(nullptr);
    YvSetMaterial(t, Node(1));
    // Setting a base colour keeps the current material. A later material clears the base colour.
    EXPECT_EQ(YvSetBaseColor(t, Node(7)), 1);
    EXPECT_EQ(Material(t)->node, Node(1));
    EXPECT_EQ(Material(t)->baseColor, Node(7));
    YvSetMaterial(t, Node(2));
    EXPECT_EQ(Material(t)->baseColor, nullptr);

    // A base colour in a nested group takes the material from outside.
    YvSetBaseColor(t, Node(7));
    t.Push(nullptr);
    // The new element in the nested group starts from the outer material Node(2) and replaces only
    // the base colour. Pop brings back 7.
    YvSetBaseColor(t, Node(8));
    EXPECT_EQ(Material(t)->node, Node(2));
    EXPECT_EQ(Material(t)->baseColor, Node(8));
    t.Pop(nullptr);
    EXPECT_EQ(Material(t)->baseColor, Node(7));
}

TEST(YvElement, PushesOfKindsTheTraversalDoesNotCarryAreDropped) {
    YGeometryTraversal t;
    t.InitElements();  // no VRML elements at all
    YvNormalElement* probe = YvNormalElement::New();
    {
        YTraversal other;  // gives the VRML families their kind numbers
        other.PushDefaultVrmlElements();
    }
    probe->Recycle();
    int count = t.ElementCount();
    // The traversal never registered these kinds, so all three setters return 0, add no element
    // and record no undo entry.
    EXPECT_EQ(YvSetElement(t, YvNormalElement::Kind(), Node(1)), 0);
    EXPECT_EQ(YvSetElementInPlace(t, YvCoordinate3Element::Kind(), Node(1)), 0);
    EXPECT_EQ(YvSetMaterial(t, Node(1)), 0);
    EXPECT_EQ(t.ElementCount(), count);
    EXPECT_EQ(t.UndoHead(), nullptr);
}

TEST(YvElement, PooledElementsComeBackReset) {
    YvMaterialElement* m = YvMaterialElement::New();
    m->node = Node(1);
    m->baseColor = Node(2);
    m->Recycle();
    YvMaterialElement* m2 = YvMaterialElement::New();
    // After Recycle, New gives a material element with both node pointers null.
    EXPECT_EQ(m2->node, nullptr);
    EXPECT_EQ(m2->baseColor, nullptr);
    m2->Recycle();

    YvLightElement* l = YvLightElement::New();
    l->lightIndex = 4;
    l->node = Node(1);
    l->Recycle();
    YvLightElement* l2 = YvLightElement::New();
    // A recycled light element comes back with lightIndex -1 and no node.
    EXPECT_EQ(l2->lightIndex, -1);
    EXPECT_EQ(l2->node, nullptr);
    l2->Recycle();

    YvWWWAnchorElement* a = YvWWWAnchorElement::New();
    a->group = Node(3);
    a->Recycle();
    YvWWWAnchorElement* a2 = YvWWWAnchorElement::New();
    EXPECT_EQ(a2->group, nullptr);
    a2->Recycle();
}

TEST(YvElement, DeviceApplyingElementsWinInTheVrmlRenderTraversal) {
    RecordingRenderState rs;
    YYvglRenderTraversal t;
    t.renderState = &rs;
    t.InitElements();
    // In this traversal, InitElements installs the Yvgl variants for texture, shape hints and
    // light model. Material stays a plain element and is only replaced when one is registered
    // explicitly, as in the next test.
    EXPECT_TRUE(t.GetElement(YvTexture2Element::Kind())->IsA(&YvglTexture2Element::classType));
    EXPECT_TRUE(t.GetElement(YvShapeHintsElement::Kind())->IsA(&YvglShapeHintsElement::classType));
    EXPECT_TRUE(t.GetElement(YvLightModelElement::Kind())->IsA(&YvglLightModelElement::classType));
    // Plain elements for the kinds without a device-applying element here.
    EXPECT_TRUE(t.GetElement(YvMaterialElement::Kind())->IsA(&YvMaterialElement::classType));
    EXPECT_FALSE(t.GetElement(YvMaterialElement::Kind())->IsA(&YvglMaterialElement::classType));
    EXPECT_NE(t.GetElement(YvComplexityElement::Kind()), nullptr);
    EXPECT_EQ(t.GetElement(YvLightElement::Kind()), nullptr);  // no browser, no lights
}

TEST(YvElement, MaterialElementSetsTheRenderStatesVrml1Material) {
    RecordingRenderState rs;
    YRenderStateTraversal t;
    t.renderState = &rs;
    // The device material element is registered before InitElements.
    t.RegisterElement(YvglMaterialElement::New());
    t.InitElements();
    // materialApplied is set to 1 first, so reading 0 afterwards shows that applying the element
    // reset it.
    rs.materialApplied = 1;
    t.Push(nullptr);
    YvSetMaterial(t, Node(1));
    YvSetBaseColor(t, Node(2));
    EXPECT_EQ(rs.vrml1Material, Node(1));
    EXPECT_EQ(rs.vrml1BaseColor, Node(2));
    EXPECT_EQ(rs.materialApplied, 0);
    t.Pop(nullptr);
    EXPECT_EQ(rs.vrml1Material, nullptr);  // the outer element applied again
    EXPECT_EQ(rs.vrml1BaseColor, nullptr);
}

TEST(YvElement, TextureElementWithoutNodeSwitchesTexturingOff) {
    RecordingRenderState rs;
    YRenderStateTraversal t;
    t.renderState = &rs;
    t.RegisterElement(YvglTexture2Element::New());
    t.Push(nullptr);
    // Only the pushed element has a node. The render state is then set up as if texturing were
    // active, so the Pop can be seen undoing it.
    YvSetElementInPlace(t, YvTexture2Element::Kind(), Node(5));
    rs.texturingOn = true;
    rs.texturesEnabled = true;
    rs.currentTextureHandle = 42;
    t.appearanceApplied = 1;
    t.currentTexture = Node(9);
    t.Pop(nullptr);  // back to the element without texture
    EXPECT_EQ(t.appearanceApplied, 0);
    EXPECT_EQ(t.currentTexture, nullptr);
    EXPECT_FALSE(rs.texturingOn);
    EXPECT_FALSE(rs.texturesEnabled);
    EXPECT_EQ(rs.currentTextureHandle, 0u);
    // Restoring the node-less element clears the texture flags and the current texture. It sends
    // exactly one state: the texture handle 0.
    ASSERT_EQ(rs.states.size(), 1u);
    EXPECT_EQ(rs.states[0].state, RenderState::kTextureHandle);
    EXPECT_EQ(rs.states[0].value, 0);
}

TEST(YvElement, TransformsInOneGroupComposeInPlaceAndTheExitRestores) {
    RecordingRenderState rs;
    YRenderStateTraversal t;
    t.renderState = &rs;
    t.InitElements();
    Matrix4 shift, scale;
    shift.SetTranslationXYZ(1, 0, 0);
    scale.SetScale(2, 2, 2);
    t.Push(nullptr);
    EXPECT_EQ(YvTransformInPlace(t, shift), 1);
    auto* m = static_cast<YMatrixStack*>(t.GetElement(YMatrixStack::Kind()));
    // GetInverse makes the inverse valid first, so the check below shows that composing in place
    // clears kInverseValid.
    m->GetInverse();
    EXPECT_EQ(YvTransformInPlace(t, scale), 1);  // the VRML 1.0 order: scale, then shift
    EXPECT_EQ(t.GetElement(YMatrixStack::Kind()), m);
    EXPECT_EQ(m->valid & YMatrixStack::kInverseValid, 0);
    // Shift then scale within one group: the point x=1 is scaled to 2 and then shifted by 1,
    // giving 3. The translation entry m[12] stays 1.
    EXPECT_FLOAT_EQ(TransformPoint(m->matrix, {1, 0, 0}).x, 3);
    EXPECT_FLOAT_EQ(rs.worlds.back().m[12], 1);
    t.Pop(nullptr);
    // Pop sends the outer world matrix back to the render state, with flags 0.
    EXPECT_EQ(rs.worlds.back().flags, 0);

    t.Push(nullptr);
    EXPECT_EQ(YvTextureTransformInPlace(t, scale), 1);
    EXPECT_EQ(YvTextureTransformInPlace(t, scale), 1);
    // Composing scale 2 twice gives 4 in m[0]. Pop brings back 1.
    EXPECT_FLOAT_EQ(rs.textureMatrix.m[0], 4);
    t.Pop(nullptr);
    EXPECT_FLOAT_EQ(rs.textureMatrix.m[0], 1);

    YTraversal bare;  // no matrix elements
    // A bare YTraversal has no matrix element, so both transform setters return 0.
    EXPECT_EQ(YvTransformInPlace(bare, shift), 0);
    EXPECT_EQ(YvTextureTransformInPlace(bare, shift), 0);
}

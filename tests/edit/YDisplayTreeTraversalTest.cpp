// The display-tree traversal over worlds given as text, into a tree in
// memory: item texts, DEF/USE and generated names, the three display modes,
// inline name scopes, lazy filling; and reading items back.
#include <gtest/gtest.h>

#include <string>

#include "edit/MemoryTree.h"
#include "edit/YDisplayTreeTraversal.h"
#include "interaction/PickWorld.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/grouping/YvAnchor.h"
#include "vrml/YvPtrDict.h"
#include "nodes/grouping/Yv2Group.h"

namespace {

// The world's top-level nodes and ROUTEs listed the way the editor lists the
// nodes of an MFNode field: one traversal sharing one dictionary.
std::string Listing(PickWorld& w, MemoryTree& tree, int mode = 0) {
    // One name dictionary is shared by both passes, so the ROUTE listing sees the names given
    // while the children were listed.
    YvPtrDict names(YDisplayTreeTraversal::kNameBuckets);
    YDisplayTreeTraversal t(&names);
    t.editor = &tree;
    // Mode 0 lists everything. Mode 1 lists named nodes. Mode 2 lists anchors with a URL, inlines
    // and textures with a file.
    t.mode = mode;
    t.TraverseFieldUnder(kTreeRoot, &w.world->children);
    t.TraverseFieldUnder(kTreeRoot, &w.world->routes);
    return tree.Dump();
}

}  // namespace

TEST(YDisplayTreeTraversal, ItemTextsByModeAndClass) {
    struct Case {
        const char* name;
        bool vrml2;
        int mode;
        const char* world;
        const char* listing;
    };
    // A second DEF of one name is listed as box_1. A VRML 2.0 group shows only its own item, while
    // VRML 1.0 groups list their children indented, and a USE item has no children. Mode 1
    // flattens VRML 2.0 groups but keeps VRML 1.0 ones. Mode 2 flattens both.
    const Case cases[] = {
        {"DEF and USE", true, 0, "DEF door Transform { } USE door Shape { }", "door Transform\nUSE door\nShape\n"},
        {"VRML 2.0 groups hide their children", true, 0,
         "Group { children [ DEF a Shape { } Transform { } ] }", "Group\n"},
        {"two nodes of one name: the second is renamed", true, 0, "DEF box Shape { } DEF box Shape { }",
         "box Shape\nbox_1 Shape\n"},
        {"a ROUTE names both ends", true, 0,
         "DEF a Transform { } DEF b Transform { } ROUTE a.translation_changed TO b.set_translation",
         "a Transform\nb Transform\nROUTE a.translation_changed TO b.set_translation\n"},
        {"mode 1: named nodes, VRML 2.0 groups flattened", true, 1,
         "Transform { children [ DEF n Shape { } Shape { } Group { children DEF m Shape { } } ] } Shape { }",
         "n Shape\nm Shape\n"},
        {"mode 2: anchors with a URL and inlines only", true, 2,
         "Transform { children [ Anchor { url \"x.wrl\" children Shape { } } Anchor { children DEF s Shape { } } "
         "Inline { url \"y.wrl\" } DEF t Shape { } ] }",
         "Anchor\nInline\n"},
        {"VRML 1.0 groups list their children; a USE has none", false, 0,
         "#VRML V1.0 ascii\nSeparator { DEF c Cube { } USE c Texture2 { } }", "Separator\n  c Cube\n  USE c\n  Texture2\n"},
        {"mode 1 keeps VRML 1.0 groups", false, 1, "#VRML V1.0 ascii\nSeparator { Cube { } DEF k Cube { } }",
         "Separator\n  k Cube\n"},
        {"mode 2 flattens VRML 1.0 groups; Texture2 with a file only", false, 2,
         "#VRML V1.0 ascii\nSeparator { Texture2 { } Texture2 { filename \"a.png\" } Cube { } }", "Texture2\n"},
    };
    for (const Case& c : cases) {
        // With vrml2 false the text is read as VRML 1.0.
        PickWorld w(c.world, c.vrml2);
        MemoryTree tree;
        EXPECT_EQ(Listing(w, tree, c.mode), c.listing) << c.name;
    }
}

TEST(YDisplayTreeTraversal, SharedUnnamedNodeGetsANameThatStays) {
    PickWorld w("DEF q Shape { } USE q Transform { } Viewpoint { } Inline { url \"in.wrl\" }");
    YvNode* shared = w.Find("q");
    ASSERT_NE(shared, nullptr);
    // Clearing q's name leaves an unnamed node used twice, and its USE item needs a name.
    shared->setName(YvAtom(""), true);
    w.browser->UpdateSceneInfo(true);
    MemoryTree tree;
    // The browser's inventory and the tree's own items hold references too:
    // they do not make a node shared.
    EXPECT_EQ(Listing(w, tree), "_1 Shape\nUSE _1\nTransform\nViewpoint\nInline\n");
    // The generated name is written onto the node itself.
    EXPECT_STREQ(shared->getName().getString(), "_1");
    MemoryTree again;
    // A fresh tree gives the same listing: the name _1 is reused rather than a new one being
    // generated.
    EXPECT_EQ(Listing(w, again), "_1 Shape\nUSE _1\nTransform\nViewpoint\nInline\n");
}

TEST(YDisplayTreeTraversal, InlineContentHasItsOwnNameScope) {
    PickWorld w("DEF door Transform { } Inline { url \"in.wrl\" }");
    auto* inl = dynamic_cast<Yv2Inline*>(w.world->children.get1Value(1));
    ASSERT_NE(inl, nullptr);
    // An inner group named door, the same as the outer Transform, is placed inside the Inline's
    // content.
    YvNodeRef inner = new Yv2Group;
    inner->setName(YvAtom("door"), true);
    inl->addChild(inner.get());
    MemoryTree tree;
    EXPECT_EQ(Listing(w, tree), "door Transform\nInline\n  door Group\n");
    // The Inline's content has its own scope, so the inner door is not renamed to door_1.
    EXPECT_STREQ(inner->getName().getString(), "door");
}

TEST(YDisplayTreeTraversal, TenThousandShapesUnderOneTransformMakeOneItem) {
    std::string world = "Transform { children [";
    for (int i = 0; i < 10000; ++i) world += " Shape { }";
    world += " ] }";
    PickWorld w(world);
    MemoryTree tree;
    // The Transform's children are not listed until its item is opened, so ten thousand shapes add
    // no items beyond the Transform's own.
    Listing(w, tree);
    EXPECT_EQ(tree.Count(), 1u);
}

TEST(TreeItemInfo, ReadsItemsBackByKindHolderAndIndex) {
    PickWorld w("Group { children [ Shape { } DEF s Shape { } ] } DEF a Anchor { url [ \"x\" \"y\" ] }");
    auto* group = dynamic_cast<Yv2Group*>(w.world->children.get1Value(0));
    ASSERT_NE(group, nullptr);
    YvNode* second = w.Find("s");
    MemoryTree tree;
    // Builds items by hand: a group item, its children field under it and the second Shape under
    // the field.
    TreeItem groupItem = tree.AddItem(kTreeRoot, "Group", TreeItemData::Node(group, kItemGroup), kTreeLast, false,
                                      kItemGroup);
    TreeItem field = tree.AddItem(groupItem, "children", TreeItemData::Field(group, &group->children), kTreeLast,
                                  false, kItemField);
    TreeItem shape = tree.AddItem(field, "s Shape", TreeItemData::Node(second, kItemNode), kTreeLast, false, kItemNode);

    TreeItemInfo item(&tree), parent;
    ASSERT_TRUE(item.Read(groupItem));
    EXPECT_EQ(item.kind, kItemNode) << "a VRML 2.0 group reads as a plain node";
    EXPECT_EQ(item.node, group);

    ASSERT_TRUE(item.Read(shape));
    // ReadParent reads the field item above the Shape and sets the Shape's holder to children and
    // its index to its place there, 1.
    EXPECT_TRUE(parent.ReadParent(item));
    EXPECT_EQ(parent.kind, kItemField);
    EXPECT_EQ(item.holder, &group->children);
    EXPECT_EQ(item.index, 1);

    // An element never reads back as an object; its parent makes it one.
    auto* anchor = dynamic_cast<Yv2Anchor*>(w.Find("a"));
    ASSERT_NE(anchor, nullptr);
    TreeItem urls = tree.AddItem(kTreeRoot, "url", TreeItemData::Field(anchor, &anchor->url), kTreeLast, false,
                                 kItemField);
    TreeItem element = tree.AddItem(urls, "\"y\" #2", TreeItemData::Element(anchor, &anchor->url, 1), kTreeLast,
                                    false, kItemElement);
    ASSERT_TRUE(item.Read(element));
    EXPECT_EQ(item.kind, kItemText);
    EXPECT_EQ(item.node, nullptr);
    EXPECT_EQ(item.field, nullptr);
    // An element's parent gives no object, so ReadParent returns false. It still turns the item
    // into the element, with holder the url field and index 1.
    EXPECT_FALSE(parent.ReadParent(item));
    EXPECT_EQ(item.kind, kItemElement);
    EXPECT_EQ(item.holder, &anchor->url);
    EXPECT_EQ(item.index, 1);

    // A node item under its group's node item finds its place in `children`.
    TreeItem direct = tree.AddItem(groupItem, "s Shape", TreeItemData::Node(second, kItemNode), kTreeLast, false,
                                   kItemNode);
    ASSERT_TRUE(item.Read(direct));
    EXPECT_TRUE(parent.ReadParent(item));
    EXPECT_EQ(parent.holder, &group->children);
    // The Shape is found at position 1 of children, even without a field item between them.
    EXPECT_EQ(item.index, 1);

    // A null item fails to read and is left as text.
    EXPECT_FALSE(item.Read(nullptr));
    EXPECT_EQ(item.kind, kItemText);
}

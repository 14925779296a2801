#include "vrml/YvSFNode.h"

#include <cstring>

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeCycles.h"
#include "vrml/YvScene.h"
#include "vrml/YvNodeReader.h"
#include "vrml/YvTokenReader.h"

RT_DEFINE_TYPE(YvSFNode, YvSField);

YvSFNode::YvSFNode(YvNode* node) : value(node) {
    if (value) value->ref();
}

YvSFNode::~YvSFNode() {
    YvNode* node = value;
    value = nullptr;
    if (!node) return;
    if (getContainer()) node->removeParent(getContainer());
    node->unref();
}

void YvSFNode::setValue(YvNode* node) {
    YvNode* container = getContainer();
    if (value && container) value->removeParent(container);
    if (node != value) {
        // The new node is held before the old one is released, in case the old
        // one is all that keeps the new one alive.
        YvNode* old = value;
        value = node;
        if (node) node->ref();
        if (old) old->unref();
    }
    if (value && container) {
        value->addParent(container);
        if (!value->getBrowser()) value->setBrowser(container->getBrowser());
    }
    valueChanged();
}

int YvSFNode::copyFrom(const YvField& other) {
    YvNode* node = static_cast<const YvSFNode&>(other).value;
    if (node != value && YvNodeCycles::refuse(*this, &node, 1)) return 0;
    setValue(node);
    return 1;
}

bool YvSFNode::readValue(YvTokenReader& reader) {
    if (!yvReaderHooks.readNodeValue) return false;
    YvNode* node = nullptr;
    bool ok = yvReaderHooks.readNodeValue(reader, node);
    if (ok) setValue(node);
    else YvNodeReader::releaseFailedNode(reader, node);  // a node whose reading failed is not kept
    return ok;
}

int YvSFNode::get(YvString& text) const {
    if (!value) {
        text = "NULL";
        return 1;
    }
    text = value->getTypeName();
    text += "{ }";
    return 0;  // the text does not carry the node
}

int YvSFNode::set(const char* text) {
    if (text && std::strcmp(text, "NULL") == 0) {
        setValue(nullptr);
        return 1;
    }
    // The text is read as a small scene of its own: its nodes get the
    // container's browser and its DEF names stay in the temporary scene.
    YvRef<YvScene> scene(new YvScene());
    if (YvNode* container = getContainer()) scene->setBrowser(container->getBrowser());
    YvTokenReader reader;
    reader.setBuffer(text ? text : "", false);
    reader.setVrml2(true);
    reader.setVersion(2.0f);
    reader.setScene(scene.get());
    reader.pushScope(&scene->getNameScope());
    YvNode* node = nullptr;
    bool ok = yvReaderHooks.readNodeValue && yvReaderHooks.readNodeValue(reader, node);
    if (!ok) YvNodeReader::releaseFailedNode(reader, node);
    reader.popScope();
    reader.setScene(nullptr);
    if (ok) {
        setValue(node);
        return 1;
    }
    valueChanged();
    return 0;
}

int YvSFNode::Traverse(YTraversal* traversal) { return value ? value->Traverse(traversal) : 0; }

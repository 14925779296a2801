#include "script/YvScript.h"

#include "vrml/YvMFNode.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvTokenReader.h"

RT_DEFINE_TYPE(YvScript, YvNode);

namespace {
const YvFieldDecl kScriptFields[] = {
    {"url", kYvExposedField, yvFieldOf<&YvScript::url>},
    {"directOutput", kYvExposedField, yvFieldOf<&YvScript::directOutput>},
    {"mustEvaluate", kYvExposedField, yvFieldOf<&YvScript::mustEvaluate>},
};

// Severity of the message about an unreadable interface.
constexpr int kBadInterfaceSeverity = 4;
constexpr char kBadInterface[] = "Bad interface specification for Script %s";

// Marks every node held in an SFNode or MFNode field of node for a copy.
void markHeldNodes(YvNode& node) {
    for (int i = 0; i < node.getNumFields(); ++i) {
        YvField* field = node.getField(i);
        if (!field) continue;
        if (field->getType() == kYvSFNode) {
            if (YvNode* held = static_cast<YvSFNode*>(field)->getValue()) held->setFlag(YvNode::kInstanceCopy, true);
        } else if (field->getType() == kYvMFNode) {
            auto* list = static_cast<YvMFNode*>(field);
            for (int32_t j = 0; j < list->getNum(); ++j)
                if (YvNode* held = list->get1Value(j)) held->setFlag(YvNode::kInstanceCopy, true);
        }
    }
}
}  // namespace

YvClassFields YvScript::fields(kScriptFields);

YvScript::YvScript() {
    url.setNum(0);
    fields.attach(this);
    data_.registerField(this, "url", &url, kYvExposedField, nullptr);
    data_.registerField(this, "directOutput", &directOutput, kYvExposedField, nullptr);
    data_.registerField(this, "mustEvaluate", &mustEvaluate, kYvExposedField, nullptr);
}

YvScript::~YvScript() = default;

YvField* YvScript::getField(int index) {
    if (index < 0 || index >= data_.getNumFields()) return nullptr;
    if (index < kFirstDeclared) return YvNode::getField(index);
    return index < dynamic_.getLength() ? dynamic_.get(index) : nullptr;
}

bool YvScript::readInstance(YvTokenReader& reader) {
    const bool bodyRead = data_.readInterfaceBody(reader, this);
    return checkInterface(reader, bodyRead);
}

bool YvScript::checkInterface(YvTokenReader& reader, bool bodyRead) {
    createInterfaceFields();
    if (!bodyRead) {
        reader.reportError(kBadInterfaceSeverity, kBadInterface, getName().getString());
        return false;
    }
    return true;
}

void YvScript::createInterfaceFields() {
    dynamic_.truncate();
    for (int32_t i = 0; i < data_.getNumFields(); ++i) {
        if (i < kFirstDeclared) {
            dynamic_.append(nullptr);
            continue;
        }
        YvFieldEntry* entry = data_.getEntry(i);
        YvField* field = entry->defaultValue;
        if (field)
            entry->defaultValue = nullptr;  // taken over
        else
            field = entry->newFieldInstance();
        field->setContainer(this);
        field->setDefault(false);
        dynamic_.append(field);
    }
}

int YvScript::OnFieldChanged(YvField* field) {
    if (field == &url) {
        loadState_ = 0;
        urlIndex_ = 0;
        return 1;
    }
    return OnChanged();
}

bool YvScript::needsInstanceCopy(YvPtrDict& visited) {
    if (visited.contains(this)) return hasFlag(kInstanceCopy);
    visited.insert(this);
    if (directOutput.getValue()) {
        setFlag(kInstanceCopy, true);
        markHeldNodes(*this);
        return true;
    }
    if (hasFlag(kInstanceCopy)) return true;
    const bool copy = data_.needsInstanceCopy(this, visited);
    setFlag(kInstanceCopy, copy);
    return copy;
}

YvNode* YvScript::newInstance() {
    YvNode* node = YvNode::newInstance();
    if (!node) return nullptr;
    auto* copy = static_cast<YvScript*>(node);
    for (int32_t i = kFirstDeclared; i < data_.getNumFields(); ++i) {
        auto* entry = new YvFieldEntry;
        entry->copyFrom(*data_.getEntry(i));
        copy->data_.appendEntry(entry);
    }
    copy->createInterfaceFields();
    return copy;
}

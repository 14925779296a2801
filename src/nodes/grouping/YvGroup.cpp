/*
 * Implements the VRML 1.0 Group and Separator nodes. A group reads an optional field specification
 * and its fields, then its children up to the closing brace. The children sit in a counted list
 * holding one reference each, and the list helpers keep those counts balanced. A walk visits the
 * children in order and returns the last result; the path form records each child's index in the
 * frame. A Separator wraps the same visit in EnterLevel and LeaveLevel and stops once the walk's
 * stop flag is set; rendering goes through that same form.
 */
#include "nodes/grouping/YvGroup.h"

#include "base/Matrix4.h"
#include "vrml/YTraversal.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvNodeReader.h"
#include "vrml/YvTokenReader.h"

RT_DEFINE_TYPE(YvGroup, YvNode);
RT_DEFINE_TYPE(YvSeparator, YvGroup);

// Group declares no fields of its own; Separator's table chains to it.
YvClassFields YvGroup::fields(nullptr);

namespace {
const YvFieldDecl kSeparatorFields[] = {
    {"renderCulling", kYvExposedField, yvFieldOf<&YvSeparator::renderCulling>, "CullEnabled"},
};
// Spellings for renderCulling; AUTO is its default.
const YvEnumDecl kSeparatorEnums[] = {
    {"CullEnabled", "ON", YvSeparator::kOn},
    {"CullEnabled", "OFF", YvSeparator::kOff},
    {"CullEnabled", "AUTO", YvSeparator::kAuto},
};

}  // namespace

YvClassFields YvSeparator::fields(kSeparatorFields, kSeparatorEnums, &YvGroup::fields);

// ---------------------------------------------------------------- YvGroup

YvGroup::YvGroup() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}

YvGroup::~YvGroup() { removeAllChildren(); }

YvFieldData* YvGroup::getFieldData() { return fields.data(); }

void YvGroup::addChild(YvNode* child) {
    if (!child) return;
    child->ref();
    children_.append(child);
}

int YvGroup::insertChild(int index, YvNode* child) {
    if (!child) return -1;
    child->ref();
    int n = children_.getLength();
    // Example with 3 children: index 1 inserts at 1 and returns 1; index 3 or -1 appends and
    // returns 3.
    if (index >= 0 && index < n) {
        children_.insert(index, child);
        return index;
    }
    children_.append(child);
    return n;
}

int YvGroup::removeChild(int index) {
    if (index < 0 || index >= children_.getLength()) return -1;
    auto* child = static_cast<YvNode*>(children_[index]);
    // The child leaves the list before its reference is dropped, so the list never holds a
    // released pointer.
    children_.remove(index);
    child->unref();
    return index;
}

int YvGroup::removeAllChildren() {
    while (children_.getLength() > 0) removeChild(children_.getLength() - 1);
    return 0;
}

int YvGroup::moveChild(int targetIndex, YvNode* source, int sourceIndex) {
    if (!source || !source->IsA(&YvGroup::classType)) return -1;
    auto* from = static_cast<YvGroup*>(source);
    YvNode* child = from->getChild(sourceIndex);
    if (!child) return -1;
    // Within one group the child only changes place and keeps its reference. Example: 4 children,
    // moving 0 to 10; after removal n is 3, so the target clamps to 3 and the child is appended.
    if (from == this) {
        children_.remove(sourceIndex);
        const int n = children_.getLength();
        const int at = targetIndex < 0 ? 0 : targetIndex > n ? n : targetIndex;
        if (at == n) children_.append(child);
        else children_.insert(at, child);
        return 0;
    }
    // Inserting first takes this group's reference before the source drops its own, so the child
    // is never left unreferenced.
    insertChild(targetIndex, child);
    from->removeChild(sourceIndex);
    return 0;
}

YvNode* YvGroup::getChild(int index) const {
    if (index < 0 || index >= children_.getLength()) return nullptr;
    return static_cast<YvNode*>(children_[index]);
}

int YvGroup::findChild(const YvNode* child) const { return children_.find(child); }

YvNode* YvGroup::findChildByName(const YvAtom& name) const {
    for (int i = 0; i < children_.getLength(); ++i) {
        auto* c = static_cast<YvNode*>(children_[i]);
        if (c && c->getName() == name) return c;
    }
    return nullptr;
}

YvNode* YvGroup::findChildOfType(const RtType* type) const {
    for (int i = 0; i < children_.getLength(); ++i) {
        auto* c = static_cast<YvNode*>(children_[i]);
        if (c && c->IsA(type)) return c;
    }
    return nullptr;
}

bool YvGroup::readInstance(YvTokenReader& reader) {
    YvFieldData* data = getFieldData();
    YvDeclaredFields declared;
    YvAtom word;
    if (reader.readName(word, true)) {
        // An optional fields keyword reads declared field types, used for the fields that follow;
        // any other word is put back.
        if (word == YvKeyFields) {
            if (!data->readFieldTypes(reader, this, &declared)) {
                reader.reportError(YvNodeMsg::kSyntaxError, "%s", YvNodeMsg::kBadFieldSpecifications);
                return false;
            }
        } else {
            reader.putBack(word.getString());
        }
    }
    if (!data->readFields(reader, this, true, &declared)) return false;
    return readChildren(reader);
}

bool YvGroup::readChildren(YvTokenReader& reader) {
    for (;;) {
        char c;
        // Peeks one character; a closing brace ends the list and is left for the caller.
        if (!reader.readChar(c)) return false;
        reader.putBack(c);
        if (c == '}') return true;
        // Without an installed node-reading hook no child can be read.
        if (!yvReaderHooks.readNodeValue) return false;
        YvNode* child = nullptr;
        if (!yvReaderHooks.readNodeValue(reader, child)) {
            // A child that failed to read is nobody's: release it and drop its DEF name.
            YvNodeReader::releaseFailedNode(reader, child);
            return false;
        }
        if (!child) return true;  // NULL ends the list
        addChild(child);
    }
}

int YvGroup::traverseChildren(YTraversal& t, bool stopAtStop) {
    int result = 1;
    for (int i = 0; i < children_.getLength(); ++i) {
        // Checked before each child, so a stop set by one child skips the rest.
        if (stopAtStop && t.stop) break;
        // Held while it is walked: routes run by the walk may remove it.
        YvNodeRef c(static_cast<YvNode*>(children_[i]));
        if (c) result = c->Traverse(&t);
    }
    return result;
}

int YvGroup::traverseChildrenIndexed(YTraversal& t) {
    int result = 1;
    for (int i = 0; i < children_.getLength(); ++i) {
        // Set before each visit so the path frame names the child being walked.
        if (t.pathFrame) t.pathFrame->index = i;
        YvNodeRef c(static_cast<YvNode*>(children_[i]));
        if (c) result = c->Traverse(&t);
    }
    return result;
}

int YvGroup::Do(YTraversal& t) { return traverseChildren(t); }

int YvGroup::Do(YPathTraversal& t) {
    YPathScope scope(t, this);
    return traverseChildrenIndexed(t);
}

bool YvGroup::getChildMatrix(Matrix4& matrix, int index) {
    bool any = false;
    // Example: index 2 with children T1, Shape, T2 looks only at T1 and Shape; Shape has no
    // matrix, so the result is T1's.
    int n = index < children_.getLength() ? index : children_.getLength();
    Matrix4 product;
    for (int i = 0; i < n; ++i) {
        auto* c = static_cast<YvNode*>(children_[i]);
        Matrix4 m;
        if (!c || !c->getMatrix(m)) continue;
        if (any) product.PreMultiply(m);
        else product = m;
        any = true;
    }
    if (any) matrix = product;
    return any;
}

// ---------------------------------------------------------------- YvSeparator

YvSeparator::YvSeparator() { fields.attach(this); }

YvFieldData* YvSeparator::getFieldData() { return fields.data(); }

int YvSeparator::Do(YTraversal& t) {
    // A refused level returns -1 without visiting children or calling LeaveLevel.
    if (t.EnterLevel() < 0) return -1;
    int result = traverseChildren(t, true);
    t.LeaveLevel();
    return result;
}

// Rendering takes the plain form, so the render walk also gets the level and stop handling.
int YvSeparator::Do(YglRenderTraversal& t) { return Do(static_cast<YTraversal&>(t)); }

int YvSeparator::Do(YPathTraversal& t) {
    if (t.EnterLevel() < 0) return -1;
    int result;
    {
        // The path frame is closed before the level is left.
        YPathScope scope(t, this);
        result = traverseChildrenIndexed(t);
    }
    t.LeaveLevel();
    return result;
}

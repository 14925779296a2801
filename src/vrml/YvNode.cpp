#include "vrml/YvNode.h"

#include <algorithm>
#include <utility>
#include <vector>


#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Box3.h"
#include "base/Reporter.h"
#include "vrml/YBrowserServices.h"
#include "vrml/YTraversal.h"
#include "vrml/YYvBBoxTraversal.h"
#include "vrml/YvConnection.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNameScope.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvNodeCycles.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvTokenReader.h"

RT_DEFINE_ABSTRACT_TYPE(YvNode, YNode);

int postReadError(const char* function, const char* format, ...) {
    char message[10000];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (length < 0) return 0;
    return ReportWarning(theReporter, YvNodeMsg::kNodeError, function, message);
}

YvNode::YvNode() = default;

YvNode::~YvNode() {
    if (flags_ & kRouteTarget) removeIncomingRoutes();
    deleteIncoming();
    if (!name_.isEmpty()) removeName(this, name_);
}

// Takes every route that ends here out of its source field. The list is
// detached while it is walked: deleting a route connection drops its
// back-reference from this list, which must not change under the walk.
void YvNode::removeIncomingRoutes() {
    YvConnection* list = connectionsIn_;
    connectionsIn_ = nullptr;
    for (YvConnection* c = list; c; c = c->next) {
        if (!c->IsA(&YvRouteFromConnection::classType)) continue;
        auto* back = static_cast<YvRouteFromConnection*>(c);
        YvRouteToConnection* route = back->route;
        back->route = nullptr;
        if (!route) continue;
        if (!route->IsA(&YvSetFieldConnection::classType) && !route->IsA(&YvNodeMethodConnection::classType))
            continue;
        YvField* source = route->fromNode ? route->fromNode->getField(route->fromIndex) : nullptr;
        if (source && source->removeConnection(route)) continue;
        // Not found where it should live: leave it inert rather than pointing here.
        route->toNode = nullptr;
        if (route->IsA(&YvSetFieldConnection::classType)) static_cast<YvSetFieldConnection*>(route)->target = nullptr;
    }
    connectionsIn_ = list;
}

namespace {
// Deletions nest: a node's destructor releases the nodes it holds. Past
// kNestedDeletes, a node whose last reference goes waits on gToDelete, and the
// deletion at that depth deletes the waiting nodes after its own, one after
// the other. A chain of nodes each holding the next, however long, is then
// deleted without running out of stack, and a tree of ordinary depth in the
// order it always was.
constexpr int32_t kNestedDeletes = 64;
thread_local int32_t gDeleteDepth = 0;
thread_local std::vector<YvNode*> gToDelete;
}  // namespace

int YvNode::unref() {
    if (refCount_-- != 1) return refCount_;
    if (gDeleteDepth >= kNestedDeletes) {
        gToDelete.push_back(this);
        return 0;
    }
    const size_t waiting = gToDelete.size();
    ++gDeleteDepth;
    delete this;
    while (gToDelete.size() > waiting) {
        YvNode* next = gToDelete.back();
        gToDelete.pop_back();
        delete next;
    }
    --gDeleteDepth;
    return 0;
}

bool YvNode::refUnref() {
    ref();
    unref();
    return false;
}

void YvNode::clearParents() {
    while (parents_.getLength() > 0) parents_.remove(parents_.getLength() - 1);
}

void YvNode::setBrowser(YBrowserServices* browser) {
    browser_ = browser;
    if (browser) onBrowserSet();
}

YBrowserServices* YvNode::touchBrowser() {
    if (browser_) browser_->MarkRedraw();
    return browser_;
}

bool YvNode::isBrowserChanged() const { return browser_ && browser_->IsRedrawMarked(); }

double YvNode::getBrowserTime() const {
    const double* time = getBrowserTimeRef();
    return time ? *time : 0;
}

const double* YvNode::getBrowserTimeRef() const { return browser_ ? browser_->WorldTime() : nullptr; }

// ---------------------------------------------------------------------------
// Names.

YvAtom YvNode::makeValidName(const YvAtom& name, bool vrml2) {
    const char* text = name.getString();
    if (!*text) return name;
    bool valid = IsNameFirstChar(text[0], vrml2);
    for (const char* p = text + 1; valid && *p; ++p) valid = IsNameChar(*p, vrml2);
    if (valid) return name;
    std::string rewritten;
    if (!IsNameFirstChar(text[0], vrml2)) rewritten += '_';
    for (const char* p = text; *p; ++p) rewritten += IsNameChar(*p, vrml2) ? *p : '_';
    return YvAtom(rewritten.c_str());
}

void YvNode::setName(const YvAtom& name, bool vrml2) {
    if (!name_.isEmpty()) removeName(this, name_);
    name_ = makeValidName(name, vrml2);
    if (!name_.isEmpty()) addName(this, name_);
}

void YvNode::addName(YvNode* node, const YvAtom& name) { YvNameDictionary::add(node, name); }

void YvNode::removeName(YvNode* node, const YvAtom& name) {
    if (!YvNameDictionary::exists()) return;
    if (!YvNameDictionary::remove(node, name)) {
        // The message shows the node as a 32-bit number, as it always has.
        auto address = static_cast<unsigned>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node)));
        postReadError(YvNodeMsg::kRemoveNameFunction, YvNodeMsg::kNameNotInDictionary, name.getString(),
                      address);
    }
}

// ---------------------------------------------------------------------------
// Field access.

int YvNode::getNumFields() {
    YvFieldData* data = getFieldData();
    return data ? data->getNumFields() : 0;
}

YvFieldEntry* YvNode::getFieldEntry(int index) {
    YvFieldData* data = getFieldData();
    return data && index >= 0 && index < data->getNumFields() ? data->getEntry(index) : nullptr;
}

YvField* YvNode::getField(int index) {
    YvFieldEntry* entry = getFieldEntry(index);
    int32_t offset = entry ? entry->offset : 0;
    if (offset <= 0) return nullptr;  // method eventIns have no field object
    return reinterpret_cast<YvField*>(reinterpret_cast<char*>(this) + offset);
}

YvField* YvNode::getField(const char* name) {
    YvFieldData* data = getFieldData();
    int index = data ? data->findField(name) : -1;
    return index >= 0 ? getField(index) : nullptr;
}

YvField* YvNode::getEventIn(const char* name) {
    YvFieldData* data = getFieldData();
    int index = data ? data->findEventIn(name) : -1;
    return index >= 0 ? getField(index) : nullptr;
}

YvField* YvNode::getEventOut(const char* name) {
    YvFieldData* data = getFieldData();
    int index = data ? data->findEventOut(name) : -1;
    return index >= 0 ? getField(index) : nullptr;
}

int YvNode::getFieldIndex(const YvField* field) {
    int count = getNumFields();
    for (int i = 0; i < count; ++i)
        if (getField(i) == field) return i;
    return -1;
}

YvAtom YvNode::getEventInName(int index) { return getFieldData()->getEventInName(index); }

YvAtom YvNode::getEventOutName(int index) { return getFieldData()->getEventOutName(index); }

// ---------------------------------------------------------------------------
// Incoming connections.

bool YvNode::addIncoming(YvConnection* connection) {
    connection->next = connectionsIn_;
    connectionsIn_ = connection;
    return true;
}

bool YvNode::removeIncoming(YvConnection* connection) {
    for (YvConnection** link = &connectionsIn_; *link; link = &(*link)->next) {
        if (*link == connection) {
            *link = connection->next;
            delete connection;
            return true;
        }
    }
    return false;
}

bool YvNode::removeIncomingIf(YvField::Predicate predicate, const void* userData) {
    for (YvConnection** link = &connectionsIn_; *link; link = &(*link)->next) {
        if (predicate(*link, userData)) {
            YvConnection* found = *link;
            *link = found->next;
            delete found;
            return true;
        }
    }
    return false;
}

YvConnection* YvNode::findIncoming(YvField::Predicate predicate, const void* userData) const {
    for (YvConnection* c = connectionsIn_; c; c = c->next)
        if (predicate(c, userData)) return c;
    return nullptr;
}

void YvNode::deleteIncoming() {
    YvConnection* c = connectionsIn_;
    connectionsIn_ = nullptr;
    while (c) {
        YvConnection* next = c->next;
        delete c;
        c = next;
    }
}

// ---------------------------------------------------------------------------
// Routes.

namespace {

bool isRouteBackReference(const YvConnection* connection, const void*) {
    return connection->IsA(&YvRouteFromConnection::classType);
}

// Whether a route from `source` (field `fromIndex` of `from`) into `to` that
// `same` matches is listed already. Every route between two nodes is listed
// both in its source field's connections and, as a back-reference, in its
// target's incoming list, so the two lists are walked side by side and the
// check costs the shorter one: a field routed to many nodes, or a node many
// fields route into, is routed in linear time. A route inside one node has no
// back-reference and is looked for in the source's list alone.
bool RouteListed(YvField* source, YvField::Predicate same, const void* data, YvNode* from, int fromIndex,
                 YvNode* to) {
    const YvConnection* out = source->getConnections();
    const YvConnection* in = from != to ? to->getIncoming() : nullptr;
    for (;;) {
        if (!out) return false;
        if (same(out, data)) return true;
        out = out->next;
        if (from == to) continue;
        if (!in) return false;
        if (auto* back = dynamic_cast<const YvRouteFromConnection*>(in)) {
            const YvRouteToConnection* route = back->route;
            if (route && route->fromNode == from && from->getField(route->fromIndex) == source && same(route, data))
                return true;
        }
        in = in->next;
    }
}

}  // namespace

bool YvNode::connectEvent(YvNode* from, int fromIndex, YvNode* to, int toIndex) {
    YvField* source = from->getField(fromIndex);
    if (!source || (from == to && fromIndex == toIndex)) return false;
    YvFieldEntry* entry = to->getFieldEntry(toIndex);
    if (!entry) return false;
    YvRouteToConnection* connection;
    if (entry->kind == kYvMethodEventIn) {
        auto* method = new YvNodeMethodConnection(from, fromIndex, to, toIndex, entry->handler);
        if (RouteListed(source, &YvNodeMethodConnection::sameTargetMethod, method, from, fromIndex, to)) {
            delete method;
            return false;
        }
        connection = method;
    } else {
        YvField* target = to->getField(toIndex);
        if (!target || RouteListed(source, &YvSetFieldConnection::sameTargetField, target, from, fromIndex, to))
            return false;
        connection = new YvSetFieldConnection(from, fromIndex, to, toIndex, target);
    }
    source->addConnection(connection, false);
    connection->addBackReference();
    return true;
}

bool YvNode::isEventConnected(YvNode* from, int fromIndex, YvNode* to, int toIndex) {
    YvField* source = from ? from->getField(fromIndex) : nullptr;
    YvFieldEntry* entry = to ? to->getFieldEntry(toIndex) : nullptr;
    if (!source || !entry) return false;
    if (entry->kind == kYvMethodEventIn) {
        YvNodeMethodConnection probe(from, fromIndex, nullptr, toIndex, entry->handler);
        probe.toNode = to;
        const bool listed =
            RouteListed(source, &YvNodeMethodConnection::sameTargetMethod, &probe, from, fromIndex, to);
        probe.toNode = nullptr;  // the probe was never listed anywhere
        return listed;
    }
    YvField* target = to->getField(toIndex);
    return target && RouteListed(source, &YvSetFieldConnection::sameTargetField, target, from, fromIndex, to);
}

bool YvNode::disconnectEvent(YvNode* from, int fromIndex, YvNode* to, int toIndex) {
    YvField* source = from->getField(fromIndex);
    if (!source) return false;
    YvFieldEntry* entry = to->getFieldEntry(toIndex);
    if (!entry) return false;
    if (entry->kind == kYvMethodEventIn) {
        YvNodeMethodConnection probe(from, fromIndex, nullptr, toIndex, entry->handler);
        probe.toNode = to;
        source->removeConnectionIf(&YvNodeMethodConnection::sameTargetMethod, &probe);
        probe.toNode = nullptr;  // the probe was never listed anywhere
    } else {
        YvField* target = to->getField(toIndex);
        if (!target) return false;
        source->removeConnectionIf(&YvSetFieldConnection::sameTargetField, target);
    }
    if (to->hasFlag(kRouteTarget)) to->setFlag(kRouteTarget, to->findIncoming(&isRouteBackReference, nullptr));
    return true;
}

bool YvNode::sendEventIn(const YvField* value, YvNode* node, int index) {
    if (!value || index < 0 || index >= node->getNumFields()) return false;
    YvFieldEntry* entry = node->getFieldEntry(index);
    if (entry->kind == kYvMethodEventIn) {
        if (entry->handler) (node->*(entry->handler))(const_cast<YvField*>(value));
        return true;
    }
    YvField* field = node->getField(index);
    if (!field) return false;
    field->assign(*value);
    return true;
}

bool YvNode::sendEventInByName(const YvField* value, YvNode* node, const char* name) {
    YvFieldData* data = node->getFieldData();
    int index = data ? data->findEventIn(name) : -1;
    return index >= 0 && sendEventIn(value, node, index);
}

// ---------------------------------------------------------------------------
// Node-valued fields.

namespace {
// The nodes whose node-valued fields a walk is inside, innermost last, with the
// walk. A field may hold the node itself or one of its ancestors (a Script that
// holds its own group): a node met again while the same walk is inside its
// fields does not walk them a second time, so that every walk ends. Another
// walk started meanwhile (a box asked for during a frame) walks them anew.
thread_local std::vector<std::pair<const YTraversal*, const YvNode*>> gFieldWalks;

class FieldWalkScope {
public:
    FieldWalkScope(const YTraversal* t, const YvNode* node) {
        const std::pair<const YTraversal*, const YvNode*> entry(t, node);
        entered = std::find(gFieldWalks.begin(), gFieldWalks.end(), entry) == gFieldWalks.end();
        if (entered) gFieldWalks.push_back(entry);
    }
    ~FieldWalkScope() {
        if (entered) gFieldWalks.pop_back();
    }
    FieldWalkScope(const FieldWalkScope&) = delete;
    FieldWalkScope& operator=(const FieldWalkScope&) = delete;
    bool entered;
};
}  // namespace

int YvNode::traverseNodeFields(YTraversal* traversal) {
    FieldWalkScope scope(traversal, this);
    if (!scope.entered) return 0;
    int result = 0;
    int count = getNumFields();
    for (int i = 0; i < count; ++i) {
        YvField* field = getField(i);
        if (field && field->getType() == kYvMFNode) {
            result = static_cast<YvMField*>(field)->Traverse(traversal);
            continue;
        }
        if (!field || field->getType() != kYvSFNode) continue;
        YvNode* node = static_cast<YvSFNode*>(field)->getValue();
        if (node == this) continue;
        result = node ? node->Traverse(traversal) : 0;
    }
    return result;
}

int YvNode::traverseNodeFieldsWithPath(YTraversal* traversal) {
    FieldWalkScope scope(traversal, this);
    if (!scope.entered) return 0;
    int result = 0;
    int count = getNumFields();
    // Each node is held while it is visited: a route run by the walk may take
    // it out of its field.
    auto visit = [&](YvField* field, int index, YvNode* node) {
        if (YPathFrame* frame = traversal->pathFrame) {
            frame->field = field;
            frame->index = index;
        }
        YvNodeRef held(node);
        ++traversal->level;
        const int visited = node->Traverse(traversal);
        --traversal->level;
        return visited;
    };
    for (int i = 0; i < count; ++i) {
        YvField* field = getField(i);
        if (field && field->getType() == kYvMFNode) {
            auto* list = static_cast<YvMFNode*>(field);
            result = 0;
            for (int32_t k = 0; k < list->getNum(); ++k)
                if (YvNode* node = list->get1Value(k)) result = visit(field, k, node);
            continue;
        }
        if (!field || field->getType() != kYvSFNode) continue;
        YvNode* node = static_cast<YvSFNode*>(field)->getValue();
        if (node == this) continue;
        result = node ? visit(field, -1, node) : 0;
    }
    return result;
}

int YvNode::clearNodeFields() {
    int count = getNumFields();
    for (int i = 0; i < count; ++i) {
        YvField* field = getField(i);
        if (field && field->getType() == kYvSFNode) static_cast<YvSFNode*>(field)->setValue(nullptr);
        if (field && field->getType() == kYvMFNode) static_cast<YvMField*>(field)->setNum(0);
    }
    return count;
}

// ---------------------------------------------------------------------------
// Virtual operations.

const char* YvNode::getTypeName() const {
    const char* name = GetType()->name;
    if (std::strncmp(name, "Yv2", 3) == 0) return name + 3;
    if (std::strncmp(name, "Yv", 2) == 0) return name + 2;
    if (name[0] == 'Y') return name + 1;
    return name;
}

int YvNode::setChanged() {
    flags_ |= kChanged;
    return notifyParents();
}

bool YvNode::needsInstanceCopy(YvPtrDict& visited) {
    if (visited.contains(this)) return hasFlag(kInstanceCopy);
    visited.insert(this);
    YvFieldData* data = getFieldData();
    bool result = (data && data->needsInstanceCopy(this, visited)) || hasFlag(kInstanceCopy);
    setFlag(kInstanceCopy, result);
    return result;
}

// The default box: a bounding-box walk over the node that visits every child of
// switches and levels of detail and skips the nodes held in the fields of PROTO
// instances and Script nodes.
bool YvNode::getBBox(Box3& box) { return computeBBoxByTraversal(box); }

bool YvNode::computeBBoxByTraversal(Box3& box) {
    YYvBBoxTraversal walk;
    walk.InitElements();
    walk.cull = 0;
    walk.visitAll = 1;
    walk.skipFieldNodes = 1;
    Traverse(&walk);
    box = walk.box;
    return box.max.x >= box.min.x;
}

bool YvNode::getEffectBBox(Box3& box) { return getBBox(box); }

bool YvNode::getMatrix(Matrix4&) { return false; }

bool YvNode::readInstance(YvTokenReader& reader) {
    YvFieldData* data = getFieldData();
    if (!data) return true;
    YvDeclaredFields declared;
    if (!reader.isVrml2()) {
        YvAtom word;
        if (reader.readName(word, true)) {
            if (word == YvKeyFields) {
                if (!data->readFieldTypes(reader, this, &declared)) {
                    reader.reportError(YvNodeMsg::kSyntaxError, "%s", YvNodeMsg::kBadFieldSpecifications);
                    return false;
                }
            } else {
                reader.putBack(word.getString());
            }
        }
    }
    return data->readFields(reader, this, false, &declared);
}

int YvNode::Traverse(YTraversal* traversal) {
    YvNodeCycles::OpenWalk open(traversal, this);
    return open.cycle ? traversal->LeftAlone(this) : traversal->Dispatch(this);
}

YvNode* YvNode::newInstance() {
    RtRoot* object = GetType()->CreateInstance();
    if (object && !object->IsA(&YvNode::classType)) {
        delete object;
        return nullptr;
    }
    return static_cast<YvNode*>(object);
}

bool YvNode::copyFieldsFrom(YvNode* other) {
    if (!other || !other->IsA(GetType())) return false;
    int count = getNumFields();
    for (int i = 0; i < count; ++i) {
        YvField* mine = getField(i);
        if (!mine) continue;
        YvField* theirs = other->getField(i);
        if (!theirs || theirs->GetType().Get() != mine->GetType().Get()) return false;
        mine->assign(*theirs);
    }
    return true;
}

YvNode* YvNode::copy(YvNode* target) {
    if (!target)
        target = newInstance();
    else if (target->GetType().Get() != GetType().Get())
        return nullptr;
    if (!target) return nullptr;
    target->copyFieldsFrom(this);
    return target;
}

int YvNode::markDefaultFields(int) { return 0; }

YvNode* YvNode::effectiveNode() { return this; }

YvNode* YvNode::effectiveNode(YTraversal*) { return this; }

int YvNode::OnFieldChanged(YvField*) { return OnChanged(); }

int YvNode::OnChanged() {
    flags_ |= kChanged;
    notifyParents();
    return 0;
}

YvNode* YvNode::convertTo(const RtType* type, int) { return GetType().Get() == type ? this : nullptr; }

int YvNode::OnChildChanged(YvNode*) { return 0; }

int YvNode::notifyParents() {
    int result = -1;
    for (int i = parents_.getLength() - 1; i >= 0; --i) {
        if (i >= parents_.getLength()) continue;  // a callback removed parents
        result = getParent(i)->OnChildChanged(this);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Operations of node kinds defined above the scene-graph core: the defaults.

int YvNode::getNumChildren() const { return 0; }

YvNode* YvNode::getChild(int) const { return nullptr; }

int YvNode::insertChild(int, YvNode*) { return -1; }

int YvNode::removeChild(int) { return -1; }

bool YvNode::getChildMatrix(Matrix4&, int) { return false; }

YvMFNode* YvNode::getChildrenField() { return nullptr; }

bool YvNode::isSubsceneRoot() const { return false; }

bool YvNode::childrenAreLoaded() const { return false; }

bool YvNode::isWrittenWithoutNodeBlock() const { return false; }

bool YvNode::getScopeWorldUrl(const char*&, int64_t*) { return false; }

bool YvNode::getScopeBaseUrl(const char*&) { return false; }

int YvNode::pushSensorElement(YTraversal&, YvNode*) { return 0; }

int YvNode::pushSensorsOf(YTraversal& t, const YvMFNode& list, YvNode* group) {
    int result = 0;
    for (int32_t i = 0; i < list.getNum(); ++i) {
        YvNode* child = list.get1Value(i);
        YvNode* effective = child ? child->effectiveNode(&t) : nullptr;
        if (effective && effective->pushSensorElement(t, group)) result = 1;
    }
    return result;
}

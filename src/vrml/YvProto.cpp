/*
 * Implements PROTO definitions and their instances, and connects them to the reader through hooks
 * set when this file's statics are initialised. YvProto::read takes the name and the interface,
 * then reads the body while the reader's current PROTO is set, so that IS links go through
 * addIsLink and ROUTEs through addRoute; two flagging passes then mark which body nodes need a
 * copy per instance. A YvProtoInstance gets one field per interface entry when it is built, and
 * builds its body lazily in instantiate, on first traversal or on effectiveNode with a traversal.
 * instantiate copies the flagged body nodes through copyNode, with one dictionary shared by the
 * body and the routes, wires their IS links to the instance, and reconnects the routes between the
 * copies.
 */
#include "vrml/YvProto.h"

#include <algorithm>

#include "base/Reporter.h"
#include "vrml/YBrowserServices.h"
#include "vrml/YTraversal.h"
#include "vrml/YvConnection.h"
#include "vrml/YvField.h"
#include "vrml/YvFieldMessages.h"
#include "vrml/YvNodeCycles.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvNodeReader.h"
#include "vrml/YvProtoMessages.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvRoute.h"
#include "vrml/YvRouteReader.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvScene.h"
#include "vrml/YvTokenReader.h"
#include "vrml/YioTraversal.h"

RT_DEFINE_TYPE(YvProto, YvNode);
RT_DEFINE_TYPE(YvProtoInstance, YvNode);

// ---------------------------------------------------------------------------
// The reader and the field layer reach the PROTO code through these entry points.

namespace {

// Reader hook for the PROTO keyword: reads the rest of the statement.
YvNode* readProtoStatement(YvTokenReader& reader) { return YvProto::read(reader); }

// The cast takes proto to be a YvProto; the token reader argument is not used.
YvNode* newInstanceOf(YvNode* proto, YvTokenReader&) { return static_cast<YvProto*>(proto)->newProtoInstance(); }

// Records a body ROUTE on the PROTO; the result is always true.
bool addBodyRoute(YvProto* proto, YvNode* from, int32_t fromIndex, YvNode* to, int32_t toIndex) {
    return proto->addRoute(from, fromIndex, to, toIndex);
}

// Nodes that are not instances keep the index unchanged. For an instance with fieldMap_ {2, -1},
// index 0 gives 2, and 1 or 5 give -1.
int32_t instanceFieldIndex(YvNode* instance, int32_t interfaceIndex) {
    auto* i = dynamic_cast<YvProtoInstance*>(instance);
    return i ? i->mapFieldIndex(interfaceIndex) : interfaceIndex;
}

// The lambda runs once while this file's statics are initialised; the bool exists only to give it
// a place to run.
const bool installed = [] {
    YvNodeReader::readProtoStatement = &readProtoStatement;
    YvNodeReader::newProtoInstance = &newInstanceOf;
    yvProtoAddRoute = &addBodyRoute;
    yvProtoFieldIndex = &instanceFieldIndex;
    // Lets the reader look up interface entries by name while it reads IS links in a body.
    yvReaderHooks.protoInterface = [](YvProto* proto) -> YvFieldData* { return &proto->interface; };
    yvReaderHooks.registerIsLink = &YvProto::addIsLink;
    return true;
}();

// Inward kinds can receive events (exposedField, eventIn, methodEventIn); outward kinds can send
// them (exposedField, eventOut); field kinds hold a value (field, exposedField).
bool isInward(int32_t kind) { return kind == kYvExposedField || kind == kYvEventIn || kind == kYvMethodEventIn; }
bool isOutward(int32_t kind) { return kind == kYvExposedField || kind == kYvEventOut; }
bool isFieldKind(int32_t kind) { return kind == kYvField || kind == kYvExposedField; }

// Assigns source to target without sending target's event.
void assignQuietly(YvField* target, const YvField& source) {
    // enableNotify returns the previous setting, so restoring it keeps an outer disable in force.
    bool notify = target->enableNotify(false);
    target->assign(source);
    target->enableNotify(notify);
}

// Predicate for findConnection that matches any PROTO IS link; the second argument is ignored.
bool isProtoIsLink(const YvConnection* connection, const void*) {
    return dynamic_cast<const YvProtoIsConnection*>(connection) != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// YvProto.

YvProto::YvProto() {
    // The body and route lists start empty and are owned by the definition node.
    setFlag(kStandardNode, false);
    body.allocValues(0);
    routes.allocValues(0);
    body.setContainer(this);
    routes.setContainer(this);
    // ROUTEs are added one at a time as they are read: the list doubles.
    routes.setGrowing(true);
}

// Empties both lists before the members are destroyed, so the nodes they hold are released first.
YvProto::~YvProto() {
    routes.setNum(0);
    body.setNum(0);
}

// A definition has no field objects; instances hold the field values.
YvField* YvProto::getField(int) { return nullptr; }

YvNode* YvProto::newProtoInstance() { return new YvProtoInstance(this); }

// Copies the name and interface, then gives each entry that has a default its own field made by
// newFieldInstance. Body and routes stay empty.
YvNode* YvProto::newInstance() {
    auto* copy = dynamic_cast<YvProto*>(YvNode::newInstance());
    if (!copy) return nullptr;
    copy->protoName = protoName;
    copy->interface.copyEntries(interface);
    for (int32_t i = 0; i < interface.getNumFields(); ++i)
        if (const YvFieldEntry* entry = interface.getEntry(i); entry->defaultValue)
            copy->interface.getEntry(i)->setDefaultValue(entry->newFieldInstance());
    return copy;
}

YvProto* YvProto::getProto(YTraversal*) { return this; }
YvProto* YvProto::getProto() { return this; }

// The local hold keeps the new route referenced until routes.append takes it. The route is not
// connected here; instantiate connects copies of its ends through copyRoute.
bool YvProto::addRoute(YvNode* from, int32_t fromIndex, YvNode* to, int32_t toIndex) {
    auto* route = new YvRoute();
    YvNodeRef hold(route);
    route->set(from, fromIndex, to, toIndex);
    routes.append(route);
    return true;
}

// Reads the name, then the interface in a scope that sees outer names, then the body in the
// PROTO's own scope. On a syntax error it reports and returns null.
YvProto* YvProto::read(YvTokenReader& reader) {
    YvAtom name;
    if (!reader.readName(name, true)) {
        reader.reportError(YvNodeMsg::kSyntaxError, "%s", YvProtoMsg::kNameExpected);
        return nullptr;
    }
    auto* proto = new YvProto();
    proto->protoName = name;
    if (YvScene* scene = reader.getScene()) proto->setBrowser(scene->getBrowser());
    // The default values may USE the names around the statement, while the
    // DEF names they give are the interface's own: no other part of the file
    // may USE them.
    bool interfaceRead;
    {
        YvNameScope defaults;
        defaults.setSeesOuter(true);
        reader.pushScope(&defaults);
        interfaceRead = proto->interface.readInterfaceList(reader, proto, false);
        reader.popScope();
    }
    // A bad interface gives the PROTO up before any body is read.
    if (!interfaceRead) {
        reader.reportError(YvNodeMsg::kSyntaxError, YvProtoMsg::kBadInterface, name.getString());
        proto->refUnref();
        return nullptr;
    }

    // Saved so that a nested PROTO restores the outer one. A null previous also marks a top-level
    // PROTO, the only kind entered in the scene below.
    YvProto* previous = reader.getProto();
    reader.pushScope(&proto->scope);
    reader.setProto(proto);
    bool ok = false;
    char c = 0;
    {
        // Holds a reference on the proto while its body is read.
        YvNodeHold hold(proto);
        if (!reader.readChar(c) || c != '{') {
            reader.reportError(YvNodeMsg::kSyntaxError, YvProtoMsg::kExpectedOpen, name.getString(), '{', c);
        } else {
            ok = proto->body.readValuesUntil(reader, '}');
            proto->body.setDefault(false);
            // The closing brace is only checked once the body values have been read successfully.
            if (ok && (!reader.readChar(c) || c != '}')) {
                reader.reportError(YvNodeMsg::kSyntaxError, YvProtoMsg::kExpectedClose, name.getString(), '}', c);
                ok = false;
            }
        }
    }
    // Undone in reverse order of setting, after the hold has ended.
    reader.setProto(previous);
    reader.popScope();
    if (!ok) {
        // If something still refers to the half-read PROTO, it is kept but stripped of its body
        // and routes. Otherwise refUnref disposes of it.
        if (proto->getRefCount() > 0) {
            proto->body.setNum(0);
            proto->routes.setNum(0);
        } else {
            proto->refUnref();
        }
        return nullptr;
    }

    // Which body nodes need a copy per instance: routes from sensors and
    // scripts mark their ends, and a second pass carries those marks to the
    // nodes that hold the marked ones.
    {
        // First pass: body nodes and route ends report whether they need copying; any such node
        // flags the whole PROTO.
        YvPtrDict visited;
        bool copy = proto->body.anyNeedsInstanceCopy(visited);
        if (proto->routes.anyNeedsInstanceCopy(visited)) copy = true;
        if (copy) proto->setFlag(kInstanceCopy, true);
    }
    {
        // A fresh dictionary lets the second pass visit every node again, so flags set in the
        // first pass reach the nodes that contain flagged ones.
        YvPtrDict visited;
        proto->needsInstanceCopy(visited);
        if (proto->body.anyNeedsInstanceCopy(visited)) proto->setFlag(kInstanceCopy, true);
    }

    // Registered under its name only after a successful read, so USE and instances can find it.
    reader.addProto(name, proto);
    proto->setName(name, true);
    if (!previous)
        if (YvScene* scene = reader.getScene()) scene->addProto(proto);
    return proto;
}

// walkedNodes_ is -1 until the first call, then caches the count. When the count exceeds
// MaxWalkedNodes by even one, every later call returns true.
bool YvProto::multipliesTooMuch() {
    // A body does not change once read; an EXTERNPROTO among its instances
    // that loads later is met by the bound of each walk.
    if (walkedNodes_ < 0) walkedNodes_ = YvNodeCycles::WalkCounter().count(this);
    if (walkedNodes_ <= YvNodeCycles::MaxWalkedNodes()) return false;
    // saidTooMuch_ limits the report to one per definition.
    if (!saidTooMuch_) {
        saidTooMuch_ = true;
        ReportError(theReporter, YvProtoMsg::kMultiplies, getTypeName(), (long long)YvNodeCycles::MaxWalkedNodes());
    }
    return true;
}

// Every path returns true. A missing PROTO, an unknown interface name or a type mismatch is
// reported, and reading goes on.
bool YvProto::addIsLink(YvTokenReader& reader, YvNode* node, int32_t fieldIndex, const YvAtom& eventName,
                        const YvAtom& interfaceName) {
    YvProto* proto = reader.getProto();
    // Empty when the node or index is invalid; the name is only used in messages.
    const char* fieldName = node && fieldIndex >= 0 && fieldIndex < node->getNumFields()
                                ? node->getFieldEntry(fieldIndex)->name.getString()
                                : "";
    if (!proto) {
        reader.reportError(YvNodeMsg::kSyntaxError, YvProtoMsg::kIsOutsideProto, interfaceName.getString(),
                           fieldName);
        return true;
    }
    // An invalid node or field index is skipped without a message.
    if (!node || fieldIndex < 0 || fieldIndex >= node->getNumFields()) return true;
    int32_t index = proto->interface.findField(interfaceName.getString());
    if (index < 0) {
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kIsNoSuchEvent, fieldName, interfaceName.getString());
        return true;
    }
    const YvFieldEntry* entry = proto->interface.getEntry(index);
    const YvFieldEntry* own = node->getFieldEntry(fieldIndex);
    // Types must match exactly; kinds may differ, and they decide which links are made.
    if (entry->type != own->type) {
        reader.reportError(YvFieldMsg::kTypeMismatch, YvFieldMsg::kIsTypeMismatch, fieldName,
                           interfaceName.getString());
        return true;
    }
    // A value link is made only when both sides hold values. Example: an interface exposedField on
    // a body field gets a value link with inFlag true; an interface eventIn on a body exposedField
    // gets none.
    if (isFieldKind(entry->kind) && isFieldKind(own->kind)) {
        auto* link = new YvProtoFieldIsConnection;
        link->proto = proto;
        link->interfaceIndex = index;
        link->bodyIndex = fieldIndex;
        link->inFlag = isInward(entry->kind);
        node->addIncoming(link);
    }
    // Any valid IS link makes the node copied per instance.
    node->setFlag(kInstanceCopy, true);
    // A plain interface field has no events, so only the value link applies.
    if (entry->kind == kYvField) return true;
    auto* link = new YvProtoEventIsConnection;
    link->proto = proto;
    link->interfaceIndex = index;
    link->bodyIndex = fieldIndex;
    link->bodyName = eventName;
    // Example: an interface eventIn IS a body exposedField gives routeIn true and routeOut false;
    // copyOut is set only for interface eventOuts.
    link->routeIn = isInward(entry->kind) && isInward(own->kind);
    link->routeOut = isOutward(entry->kind) && isOutward(own->kind);
    link->copyOut = entry->kind == kYvEventOut;
    node->addIncoming(link);
    return true;
}

// ---------------------------------------------------------------------------
// YvProtoInstance.

YvProtoInstance::YvProtoInstance() {
    setFlag(kStandardNode, false);
    body.allocValues(0);
    body.setContainer(this);
}

// Builds the fields after the definition is set, since their number and types come from its
// interface.
YvProtoInstance::YvProtoInstance(YvProto* definition) : YvProtoInstance() {
    proto_ = definition;
    buildFields();
}

// Deletes the field objects this instance owns.
YvProtoInstance::~YvProtoInstance() {
    body.setNum(0);
    fields_.deleteAll();
}

// Makes one field per interface entry in the same order, so field index equals interface index.
// Null fields are appended too, which keeps the indices aligned.
void YvProtoInstance::buildFields() {
    fields_.deleteAll();
    if (!proto_) return;
    YvFieldData& data = proto_->interface;
    for (int32_t i = 0; i < data.getNumFields(); ++i) {
        YvField* field = data.getEntry(i)->newFieldInstance();
        if (field) {
            // Marked default so that instantiate can still replace the value with a loaded
            // EXTERNPROTO default.
            field->setDefault(true);
            field->setContainer(this);
        }
        fields_.append(field);
    }
}

void YvProtoInstance::refreshFields() { buildFields(); }

// The field table is the definition's interface. The field objects are this instance's own.
YvFieldData* YvProtoInstance::getFieldData() { return proto_ ? &proto_->interface : nullptr; }

YvField* YvProtoInstance::getField(int index) {
    return index >= 0 && index < fields_.getLength() ? fields_.get(index) : nullptr;
}

// Falls back to "Proto" when there is no definition.
const char* YvProtoInstance::getTypeName() const { return proto_ ? proto_->getTypeName() : "Proto"; }

// A fresh instance of the same definition with default field values and no body.
YvNode* YvProtoInstance::newInstance() { return proto_ ? new YvProtoInstance(proto_.get()) : nullptr; }

// An empty map means identity, which holds for a PROTO that is its own definition; indices outside
// the map give -1.
int32_t YvProtoInstance::mapFieldIndex(int32_t interfaceIndex) const {
    if (fieldMap_.empty()) return interfaceIndex;
    if (interfaceIndex < 0 || interfaceIndex >= int32_t(fieldMap_.size())) return -1;
    return fieldMap_[size_t(interfaceIndex)];
}

// An already-visited node answers with its flag. The instance is flagged when it has no
// definition, when its definition is flagged, or when the definition is a loaded one different
// from proto_.
bool YvProtoInstance::needsInstanceCopy(YvPtrDict& visited) {
    if (visited.contains(this)) return hasFlag(kInstanceCopy);
    YvProto* definition = proto_ ? proto_->getProto() : nullptr;
    if (!proto_ || !definition || definition->hasFlag(kInstanceCopy) || proto_.get() != definition)
        setFlag(kInstanceCopy, true);
    return YvNode::needsInstanceCopy(visited);
}

// Does not build the body; gives null until instantiate has run.
YvNode* YvProtoInstance::effectiveNode() {
    if (!instantiated_ || body.getNum() == 0 || !body.get1Value(0)) return nullptr;
    return body.get1Value(0)->effectiveNode();
}

// With a traversal, the body is built on demand before its first node is asked.
YvNode* YvProtoInstance::effectiveNode(YTraversal* traversal) {
    if (!instantiated_) instantiate(traversal);
    if (!instantiated_ || body.getNum() == 0 || !body.get1Value(0)) return nullptr;
    return body.get1Value(0)->effectiveNode(traversal);
}

// The next traversal or effectiveNode call with a traversal builds the body again.
void YvProtoInstance::uninstantiate() {
    body.setNum(0);
    instantiated_ = false;
}

bool YvProtoInstance::instantiate(YTraversal* traversal) {
    // Set first, so that a call reaching this instance while its body is copied does not start a
    // second build.
    instantiated_ = true;
    body.setNum(0);
    fieldMap_.clear();
    YvProto* definition = proto_ ? proto_->getProto(traversal) : nullptr;
    // No definition yet: cleared again so that a later traversal tries once more.
    if (!definition) {
        instantiated_ = false;
        return false;
    }
    YvHold<YvProto> holdDefinition(definition);
    const bool recursive = std::any_of(makers_.begin(), makers_.end(),
                                       [definition](const YvRef<YvProto>& p) { return p.get() == definition; });
    // Example: with 33 makers, more than kMaxNesting of 32, the instance keeps an empty body, as
    // it does when its definition is already among its makers.
    if (recursive || makers_.size() > kMaxNesting) {
        // Stays instantiated with an empty body, so that it is said once.
        ReportError(theReporter, YvProtoMsg::kNestedInItself, definition->getName().getString());
        return true;
    }
    if (definition->multipliesTooMuch()) return true;  // stays empty, said once for the definition
    // copyNode appends this to the makers of nested instances it copies.
    makingFrom_ = definition;
    if (definition != proto_.get()) {
        // An EXTERNPROTO resolved to a loaded PROTO: map its interface onto the
        // declared one by name, kind and type.
        YvFieldData& declared = proto_->interface;
        YvFieldData& loaded = definition->interface;
        // Sized to the loaded interface, with -1 for unmatched entries. Example: loaded [a, b] and
        // declared [b, c, a] give {2, 0}.
        fieldMap_.assign(size_t(loaded.getNumFields()), -1);
        for (int32_t i = 0; i < loaded.getNumFields(); ++i) {
            const YvFieldEntry* entry = loaded.getEntry(i);
            for (int32_t j = 0; j < declared.getNumFields(); ++j) {
                const YvFieldEntry* mine = declared.getEntry(j);
                if (mine->name != entry->name) continue;
                if (mine->kind != entry->kind || mine->type != entry->type) {
                    ReportError(theReporter, YvProtoMsg::kExternMismatch, definition->getName().getString(),
                                entry->name.getString());
                    continue;
                }
                fieldMap_[size_t(i)] = j;
                YvField* field = getField(j);
                // Only fields the file left at default take the loaded default. They are marked
                // default again afterwards.
                if (field && field->isDefault() && entry->defaultValue) {
                    assignQuietly(field, *entry->defaultValue);
                    field->setDefault(true);
                }
                break;
            }
        }
    }
    // One dictionary for the body and the routes, so route ends resolve to the same copies as the
    // body nodes.
    YvPtrDict copies;
    // Used by copyNode for each copy, then cleared.
    copyBrowser_ = traversal && traversal->browser ? traversal->browser : getBrowser();
    copyNodeList(copies, definition->body, body);
    for (int32_t i = 0; i < definition->routes.getNum(); ++i)
        copyRoute(copies, static_cast<YvRoute*>(definition->routes.get1Value(i)));
    if (traversal && traversal->browser) {
        YBrowserServices* browser = traversal->browser;
        browser->CountStructureChange();
        for (int32_t i = 0; i < body.getNum(); ++i)
            if (YvNode* node = body.get1Value(i)) browser->RegisterProtoNode(node);
    }
    copyBrowser_ = nullptr;
    makingFrom_ = nullptr;
    instantiated_ = true;
    return true;
}

// Returns the earlier copy when one exists, the node itself when it is not flagged (so it is
// shared), and otherwise a new copy.
YvNode* YvProtoInstance::copyNode(YvPtrDict& copies, YvNode* node) {
    if (!node) return nullptr;
    void* known = nullptr;
    if (copies.find(node, known)) return static_cast<YvNode*>(known);
    if (!node->hasFlag(kInstanceCopy)) return node;
    YvNode* copy = node->newInstance();
    if (!copy) return nullptr;
    // A nested instance inherits this instance's makers plus the definition being copied. Example:
    // P's body holds a Q instance, so its makers are [P]; if Q's body holds a P instance, that one
    // gets [P, Q] and stays empty.
    if (copy->IsA(&YvProtoInstance::classType)) {
        auto& makers = static_cast<YvProtoInstance*>(copy)->makers_;
        makers = makers_;
        makers.emplace_back(makingFrom_);
    }
    YvNodeHold holdSource(node);
    YvNodeHold holdCopy(copy);
    copy->setBrowser(copyBrowser_);
    // Entered before the fields are copied, so that a reference back to node resolves to this copy
    // and does not recurse.
    copies.enter(node, copy);
    // A copied Script keeps the name that its messages carry; it chooses its
    // script when it is first reached.
    static const RtType* const script = RtType::FindByName("YvScript");
    if (script && copy->IsA(script)) copy->setName(node->getName(), true);

    int count = node->getNumFields();
    for (int i = 0; i < count; ++i) {
        YvField* source = node->getField(i);
        YvField* target = copy->getField(i);
        if (!source || !target) continue;
        // A field tied by IS takes the instance's value, not the definition's.
        if (auto* link =
                static_cast<YvProtoIsConnection*>(source->findConnection(&isProtoIsLink, nullptr))) {
            if (YvField* value = link->getSourceField(this)) {
                assignQuietly(target, *value);
                continue;
            }
        }
        bool notify = target->enableNotify(false);
        // Node-valued fields are copied node by node through the same dictionary; other fields are
        // assigned.
        if (source->getType() == kYvMFNode) {
            copyNodeList(copies, *static_cast<YvMFNode*>(source), *static_cast<YvMFNode*>(target));
            if (source->isDefault()) target->setDefault(true);
        } else if (source->getType() == kYvSFNode) {
            copyNodeField(copies, *static_cast<YvSFNode*>(source), *static_cast<YvSFNode*>(target));
            if (source->isDefault()) target->setDefault(true);
        } else {
            target->assign(*source);
        }
        target->enableNotify(notify);
        // The change event is sent only after notification is restored, and only for a non-empty
        // node list.
        if (source->getType() == kYvMFNode && static_cast<YvMFNode*>(target)->getNum() > 0)
            target->sendChanged();
    }

    // Wires the source node's IS links to the copy: event links connect to this instance, and
    // value links apply its values.
    for (YvConnection* c = node->getIncoming(); c; c = c->next) {
        if (auto* event = dynamic_cast<YvProtoEventIsConnection*>(c)) {
            if (!copy->getFieldEntry(event->bodyIndex)) {
                // A copy without the linked event (a node of unknown type keeps
                // its declarations per object): the link is left out, and said
                // once rather than for every instance.
                if (!event->reported) {
                    event->reported = true;
                    YvFieldEntry* source = node->getFieldEntry(event->bodyIndex);
                    YvProto* owner = event->proto;
                    YvFieldEntry* target = owner && event->interfaceIndex >= 0 &&
                                                   event->interfaceIndex < owner->interface.getNumFields()
                                               ? owner->interface.getEntry(event->interfaceIndex)
                                               : nullptr;
                    ReportError(theReporter, YvProtoMsg::kIsLinkNotOnCopy, owner ? owner->getTypeName() : "",
                                source ? source->name.getString() : "?", target ? target->name.getString() : "?",
                                copy->getTypeName());
                }
                continue;
            }
            event->connect(this, copy);
        } else if (auto* field = dynamic_cast<YvProtoFieldIsConnection*>(c)) {
            field->apply(this, copy);
        }
    }
    return copy;
}

// Growth is switched on only for the copy and then restored.
void YvProtoInstance::copyNodeList(YvPtrDict& copies, const YvMFNode& source, YvMFNode& target) {
    target.setNum(0);
    // Grown by doubling, so that a body or list of many nodes is copied in
    // linear time.
    const bool growing = target.isGrowing();
    target.setGrowing(true);
    for (int32_t i = 0; i < source.getNum(); ++i) target.append(copyNode(copies, source.get1Value(i)));
    target.setGrowing(growing);
}

void YvProtoInstance::copyNodeField(YvPtrDict& copies, const YvSFNode& source, YvSFNode& target) {
    target.setValue(copyNode(copies, source.getValue()));
}

// Copies or shares both ends, then connects the events. Returns false when an end is missing or
// cannot be copied.
bool YvProtoInstance::copyRoute(YvPtrDict& copies, YvRoute* route) {
    if (!route || !route->getFrom() || !route->getTo()) return false;
    YvNodeRef from(copyNode(copies, route->getFrom()));
    YvNodeRef to(copyNode(copies, route->getTo()));
    if (!from || !to) return false;
    return YvNode::connectEvent(from.get(), route->fromEventIndex.getValue(), to.get(),
                                route->toEventIndex.getValue());
}

// ---------------------------------------------------------------------------
// Traversal.

int YvProtoInstance::walkBody(YTraversal& t, bool withPath) {
    // The frame is linked into the path only when withPath is set.
    YPathFrame frame;
    auto walk = [&] {
        int result = 0;
        if (withPath) {
            frame.node = this;
            frame.previous = t.pathFrame;
            frame.field = &body;
            t.pathFrame = &frame;
        }
        for (int32_t i = 0; i < body.getNum(); ++i) {
            frame.index = i;
            if (YvNode* node = body.get1Value(i)) result = node->Traverse(&t);
        }
        if (withPath) t.pathFrame = frame.previous;
        return result;
    };
    // In a visit-all walk, 2 means already visited, and -1 means the instance is on the current
    // path or the level limit is reached. level rises by 2, then drops by 1 on each side of
    // RestoreLevel.
    if (t.visitAll) {
        if (withPath) {
            auto& path = static_cast<YPathTraversal&>(t);
            if (path.visited.contains(this)) return 2;
            path.visited.insert(this);
            for (const YPathFrame* f = t.pathFrame; f; f = f->previous)
                if (f->node == this) return -1;
        }
        if (t.level >= t.maxLevel) return -1;
        t.level += 2;
        if (!instantiated_) instantiate(&t);
        if (!t.skipFieldNodes) {
            ++t.fieldNodePass;
            traverseNodeFields(&t);
            --t.fieldNodePass;
        }
        int result = walk();
        --t.level;
        t.RestoreLevel();
        --t.level;
        return result;
    }
    // Other walks only build the body if needed and walk it.
    if (!instantiated_) instantiate(&t);
    return walk();
}

int YvProtoInstance::Do(YTraversal& t) { return walkBody(t, false); }
int YvProtoInstance::Do(YPathTraversal& t) { return walkBody(t, true); }

// Writes the declaration with its interface, body and routes.
int YvProto::Do(YioTraversal& t) { return t.WriteProto(this, protoName, &interface, body, &routes); }

// Passes the definition too, so the declaration can be written before the instance.
int YvProtoInstance::Do(YioTraversal& t) { return t.WriteProtoInstance(this, getProtoNode()); }

/*
 * Implements the connection objects kept on fields. They cover routes into a field or a node
 * method, the back-reference a route's target node keeps, VRML 1.0 "=" field links read from text,
 * PROTO IS links between an instance and its body, and outside observers of eventOuts. A source
 * field triggers its connections through OnTrigger, whose base version does nothing and returns 0.
 * The static predicates take a connection and a key pointer, in the form removeIncomingIf expects,
 * and match one kind of connection. The yvProtoFieldIndex hook maps PROTO interface indices to
 * instance field indices.
 */
#include "vrml/YvConnection.h"

#include <cstring>
#include <string>

#include "vrml/YvField.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvFieldMessages.h"
#include "vrml/YvNode.h"
#include "vrml/YvTokenReader.h"

RT_DEFINE_TYPE(YvConnection, RtRoot);
RT_DEFINE_TYPE(YvRouteToConnection, YvConnection);
RT_DEFINE_TYPE(YvSetFieldConnection, YvRouteToConnection);
RT_DEFINE_TYPE(YvNodeMethodConnection, YvRouteToConnection);
RT_DEFINE_TYPE(YvRouteFromConnection, YvConnection);
RT_DEFINE_TYPE(YvIsFieldConnection, YvConnection);
RT_DEFINE_TYPE(YvProtoIsConnection, YvConnection);
RT_DEFINE_TYPE(YvProtoEventIsConnection, YvConnection);
RT_DEFINE_TYPE(YvProtoFieldIsConnection, YvConnection);
RT_DEFINE_TYPE(YvComEventOutObserverConnection, YvConnection);

// When unset, an interface index is used directly as the instance field index.
int32_t (*yvProtoFieldIndex)(YvNode* instance, int32_t interfaceIndex) = nullptr;

int YvConnection::OnTrigger(YvField*) { return 0; }

// ---------------------------------------------------------------------------
// Routes.

YvRouteToConnection::~YvRouteToConnection() {
    // toNode is cleared before the target node drops the back-reference that points at this route.
    YvNode* to = toNode;
    toNode = nullptr;
    if (to) to->removeIncomingIf(&YvRouteFromConnection::refersTo, this);
}

void YvRouteToConnection::addBackReference() {
    if (!toNode) return;
    // A route from a node to itself gets no back-reference, but both flags are still set.
    if (toNode != fromNode) toNode->addIncoming(new YvRouteFromConnection(this));
    if (fromNode) fromNode->setFlag(YvNode::kRouteSource, true);
    toNode->setFlag(YvNode::kRouteTarget, true);
}

// The result of assign is passed on; a route without a target field reports 0.
int YvSetFieldConnection::OnTrigger(YvField* source) { return target ? target->assign(*source) : 0; }

bool YvSetFieldConnection::sameTargetField(const YvConnection* connection, const void* field) {
    auto* c = dynamic_cast<const YvSetFieldConnection*>(connection);
    return c && c->target == field;
}

int YvNodeMethodConnection::OnTrigger(YvField* source) {
    if (toNode && handler) (toNode->*handler)(source);
    // Returns 1 even when there is no node or handler to call.
    return 1;
}

bool YvNodeMethodConnection::sameTargetMethod(const YvConnection* connection, const void* other) {
    auto* c = dynamic_cast<const YvNodeMethodConnection*>(connection);
    // other must point to a YvNodeMethodConnection, since it is cast without a check.
    auto* o = static_cast<const YvNodeMethodConnection*>(other);
    return c && c->toNode == o->toNode && c->handler == o->handler;
}

bool YvRouteFromConnection::refersTo(const YvConnection* connection, const void* route) {
    auto* c = dynamic_cast<const YvRouteFromConnection*>(connection);
    return c && c->route == route;
}

// ---------------------------------------------------------------------------
// VRML 1.0 field links: "= DEFname.field".

bool YvIsFieldConnection::read(YvTokenReader& reader, const char* targetName) {
    YvAtom defName;
    reader.readDefName(defName);
    // An empty DEF name skips the lookup and goes straight to the split below.
    node = defName.isEmpty() ? nullptr : reader.findNode(defName);
    // VRML 1.0 names may contain ".", so "name.field" can arrive as one word:
    // when it names no node, the part after the last "." goes back to the input.
    const char* text = defName.getString();
    const char* dot = std::strrchr(text, '.');
    // strrchr splits at the last dot. For "a.b.c" naming no node, ".c" is put back and "a.b" is
    // looked up. dot != text stops a word beginning with "." from leaving an empty name.
    if (!node && dot && dot != text) {
        reader.putBack(dot);
        defName = YvAtom(std::string(text, size_t(dot - text)).c_str());
        node = reader.findNode(defName);
    }
    if (!node) {
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kEqualsLink, targetName);
        return false;
    }
    char c = 0;
    if (!reader.readChar(c) || c != '.' || !reader.readName(fieldName, true)) {
        // A character that is not the expected "." goes back to the input for the next reader.
        if (c != '.') reader.putBack(c);
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kEqualsTarget, targetName);
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kEqualsLink, targetName);
        return false;
    }
    return true;
}

int YvIsFieldConnection::addFromConnection(YvField* target) {
    if (!node) return -1;
    YvFieldData* data = node->getFieldData();
    int32_t fromIndex = data ? data->findEventOut(fieldName.getString()) : -1;
    YvField* source = fromIndex >= 0 ? node->getField(fromIndex) : nullptr;
    if (!source) return -1;
    // The link is kept like a route: the target node lists it among its incoming
    // connections, so whichever node goes first takes the link with it.
    YvNode* to = target->getContainer();
    int32_t toIndex = to ? to->getFieldIndex(target) : -1;
    // Returns -1 when the node or the named eventOut is missing, and 1 once linked.
    auto* link = new YvSetFieldConnection(node, fromIndex, to, toIndex, target);
    source->addConnection(link);
    // No back-reference is added when the target has no container or is not one of its fields.
    if (to && toIndex >= 0) link->addBackReference();
    // Triggered at once, so the target takes the source's current value without waiting for an
    // event.
    link->OnTrigger(source);
    return 1;
}

// ---------------------------------------------------------------------------
// PROTO IS links.

namespace {

YvField* instanceField(YvNode* instance, int32_t interfaceIndex) {
    if (!instance || interfaceIndex < 0) return nullptr;
    // The mapped index is bounds-checked against the instance's fields; a negative index or a
    // missing instance gives null.
    int32_t index = yvProtoFieldIndex ? yvProtoFieldIndex(instance, interfaceIndex) : interfaceIndex;
    return index >= 0 && index < instance->getNumFields() ? instance->getField(index) : nullptr;
}

YvField* interfaceDefault(YvProto* proto, int32_t interfaceIndex) {
    // Needs both the protoInterface reader hook and a proto; otherwise there is no default.
    YvFieldData* data = yvReaderHooks.protoInterface && proto ? yvReaderHooks.protoInterface(proto) : nullptr;
    if (!data || interfaceIndex < 0 || interfaceIndex >= data->getNumFields()) return nullptr;
    return data->getEntry(interfaceIndex)->defaultValue;
}

// Assigns source to target without sending target's event.
void copyQuietly(YvField* target, const YvField& source) {
    // enableNotify returns the previous state, which is restored afterwards.
    bool notify = target->enableNotify(false);
    target->assign(source);
    target->enableNotify(notify);
}

}  // namespace

YvField* YvProtoIsConnection::getSourceField(YvNode* instance) const {
    // The instance's own field wins, and the interface default is the fallback.
    if (YvField* field = instanceField(instance, interfaceIndex)) return field;
    return interfaceDefault(proto, interfaceIndex);
}

bool YvProtoEventIsConnection::connect(YvNode* instance, YvNode* body) const {
    int32_t a = -1;
    if (instance && interfaceIndex >= 0)
        a = yvProtoFieldIndex ? yvProtoFieldIndex(instance, interfaceIndex) : interfaceIndex;
    if (a < 0 || !body) return false;
    bool result = false;
    // routeIn sends events from instance to body, and routeOut from body to instance. When both
    // are set, only the routeOut result is returned.
    if (routeIn) result = YvNode::connectEvent(instance, a, body, bodyIndex);
    if (routeOut) {
        result = YvNode::connectEvent(body, bodyIndex, instance, a);
        YvField* mine = instance->getField(a);
        YvField* theirs = body->getField(bodyIndex);
        // With copyOut, the instance field starts with the body's current value, copied without
        // sending an event.
        if (copyOut && mine && theirs) copyQuietly(mine, *theirs);
    }
    return result;
}

bool YvProtoFieldIsConnection::apply(YvNode* instance, YvNode* body) const {
    YvField* target = body ? body->getField(bodyIndex) : nullptr;
    YvField* source = instanceField(instance, interfaceIndex);
    if (!source) source = interfaceDefault(proto, interfaceIndex);
    if (!target || !source) return false;
    copyQuietly(target, *source);
    return true;
}

// ---------------------------------------------------------------------------
// Outside observers.

YvComEventOutObserverConnection::YvComEventOutObserverConnection(YvEventOutObserver* obs,
                                                                 YvEventOutObserver* data,
                                                                 const double* timeSource)
    : observer(obs), userData(data), time(timeSource) {
    // The observer and its user data each gain a reference, which the destructor releases.
    if (observer) observer->AddRef();
    if (userData) userData->AddRef();
}

YvComEventOutObserverConnection::~YvComEventOutObserverConnection() {
    if (observer) observer->Release();
    if (userData) userData->Release();
}

int YvComEventOutObserverConnection::OnTrigger(YvField* source) {
    if (!observer || !source) return 0;
    // A connection without a time source reports -1.0 as the time.
    observer->callback(source, time ? *time : -1.0, userData);
    return 1;
}

bool YvComEventOutObserverConnection::sameObserver(const YvConnection* connection, const void* obs) {
    auto* c = dynamic_cast<const YvComEventOutObserverConnection*>(connection);
    return c && c->observer == obs;
}

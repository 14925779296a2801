/*
 * A ROUTE record is a node whose four exposed fields hold the source node, the sink node and an
 * event index on each. set stores the ends as given. setByName first resolves the event names
 * through the nodes' field tables, reporting failures only when asked. The destructor undoes the
 * connection only when an end is held by the record alone. needsInstanceCopy spreads the
 * instance-copy flag along the route, and Do writes the statement for nodes that have names.
 */
#include "vrml/YvRoute.h"

#include "base/AStream.h"
#include "base/Reporter.h"
#include "vrml/YioTraversal.h"
#include "vrml/YvReaderMessages.h"

RT_DEFINE_TYPE(YvRoute, YvNode);

// Declaring the ends as ordinary exposed fields lets the generic field code read, write and copy a
// record like any other node.
static const YvFieldDecl kRouteFields[] = {
    {"from", kYvExposedField, yvFieldOf<&YvRoute::from>},
    {"fromEventIndex", kYvExposedField, yvFieldOf<&YvRoute::fromEventIndex>},
    {"to", kYvExposedField, yvFieldOf<&YvRoute::to>},
    {"toEventIndex", kYvExposedField, yvFieldOf<&YvRoute::toEventIndex>},
};
YvClassFields YvRoute::fields(kRouteFields);

YvRoute::YvRoute() {
    fields.attach(this);
    setFlag(kStandardNode, false);
}

YvRoute::~YvRoute() {
    YvNode* a = from.getValue();
    YvNode* b = to.getValue();
    // A count of 1 on either end means this record is that node's last holder, so the connection
    // is removed before the record goes. Otherwise the connection is left alone.
    if (a && b && (a->getRefCount() == 1 || b->getRefCount() == 1))
        YvNode::disconnectEvent(a, fromEventIndex.getValue(), b, toEventIndex.getValue());
}

YvFieldData* YvRoute::getFieldData() { return fields.data(); }

bool YvRoute::set(YvNode* fromNode, int32_t fromIndex, YvNode* toNode, int32_t toIndex) {
    from.setValue(fromNode);
    to.setValue(toNode);
    fromEventIndex.setValue(fromIndex);
    toEventIndex.setValue(toIndex);
    return true;
}

bool YvRoute::setByName(YvNode* fromNode, const char* eventOut, YvNode* toNode, const char* eventIn, bool report) {
    if (!fromNode || !toNode) return false;
    YvFieldData* fromData = fromNode->getFieldData();
    // A node without a field table takes the same path as an unknown event name.
    int32_t fromIndex = fromData ? fromData->findEventOut(eventOut) : -1;
    if (fromIndex < 0) {
        if (report)
            ReportWarning(theReporter, YvReaderMsg::kRecordNoSuchEventOut, fromNode->getName().getString(), eventOut);
        return false;
    }
    const YvFieldEntry* out = fromData->getEntry(fromIndex);
    YvFieldData* toData = toNode->getFieldData();
    int32_t toIndex = toData ? toData->findEventIn(eventIn, out->type) : -1;
    // The eventIn must be found for the eventOut's type and also carry the same typeId. Either
    // failure is reported with the eventOut's type name.
    if (toIndex < 0 || toData->getEntry(toIndex)->typeId != out->typeId) {
        if (report)
            ReportWarning(theReporter, YvReaderMsg::kRecordNoEventInOfType, toNode->getName().getString(), eventIn,
                                       out->getTypeName());
        return false;
    }
    // set always succeeds, so true here means that both events resolved.
    return set(fromNode, fromIndex, toNode, toIndex);
}

bool YvRoute::matches(YvNode* fromNode, int32_t fromIndex, YvNode* toNode, int32_t toIndex) const {
    return from.getValue() == fromNode && to.getValue() == toNode && fromEventIndex.getValue() == fromIndex &&
           toEventIndex.getValue() == toIndex;
}

// Equality compares node identities and indexes, never the names.
bool YvRoute::equals(const YvRoute& other) const {
    return matches(other.from.getValue(), other.fromEventIndex.getValue(), other.to.getValue(),
                   other.toEventIndex.getValue());
}

YvAtom YvRoute::getEventOutName() const {
    YvNode* node = from.getValue();
    // A missing end gives an empty atom.
    return node ? node->getEventOutName(fromEventIndex.getValue()) : YvAtom();
}

YvAtom YvRoute::getEventInName() const {
    YvNode* node = to.getValue();
    return node ? node->getEventInName(toEventIndex.getValue()) : YvAtom();
}

bool YvRoute::endsHeldOnlyByRoute() const {
    YvNode* a = from.getValue();
    YvNode* b = to.getValue();
    return (a && a->getRefCount() == 1) || (b && b->getRefCount() == 1);
}

bool YvRoute::needsInstanceCopy(YvPtrDict& visited) {
    // The base result is kept, and the route's own flag is worked out after it.
    bool mine = YvNode::needsInstanceCopy(visited);
    YvNode* source = from.getValue();
    YvNode* target = to.getValue();
    if (source) {
        // Each type is looked up by name once, on the first call. A type that is not registered
        // stays null, and the tests below then treat it as no match.
        static const RtType* const sensor = RtType::FindByName("YvSensor");
        static const RtType* const timeSensor = RtType::FindByName("YvTimeSensor");
        static const RtType* const script = RtType::FindByName("YvScript");
        static const RtType* const collision = RtType::FindByName("Yv2Collision");
        bool isSensor = sensor && source->IsA(sensor);
        // Any sensor except a time sensor, and any non-sensor script or collision node, flags its
        // source. A time sensor source is not flagged by this step but still spreads a flag it
        // already has.
        if (isSensor ? !(timeSensor && source->IsA(timeSensor))
                     : ((script && source->IsA(script)) || (collision && source->IsA(collision))))
            source->setFlag(kInstanceCopy, true);
        // A flagged source also flags the target and this record.
        if (source->hasFlag(kInstanceCopy)) {
            if (target) target->setFlag(kInstanceCopy, true);
            setFlag(kInstanceCopy, true);
        }
    }
    // A flagged target flags the record, but not the source.
    if (target && target->hasFlag(kInstanceCopy)) setFlag(kInstanceCopy, true);
    return mine || hasFlag(kInstanceCopy);
}

int YvRoute::Do(YioTraversal& t) {
    YvNode* source = from.getValue();
    YvNode* target = to.getValue();
    // A field routed to itself is never connected: such a record is no route.
    if (!source || !target || (source == target && fromEventIndex.getValue() == toEventIndex.getValue())) return 0;
    // The reader finds a route's nodes only by their DEF names.
    t.WriteRouteEnd(source);
    t.WriteRouteEnd(target);
    AStream& s = *t.stream;
    // The tokens are ROUTE, the source name, '.', the eventOut name, TO, the target name, '.' and
    // the eventIn name.
    s.WriteToken("ROUTE");
    s.WriteToken(source->getName().getString());
    s.IoChar('.');
    s.WriteToken(getEventOutName().getString());
    s.WriteToken("TO");
    s.WriteToken(target->getName().getString());
    s.IoChar('.');
    s.WriteToken(getEventInName().getString());
    s.NewLine();
    return 0;
}

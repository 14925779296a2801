// The ROUTE statement: names resolved in the reader's innermost scope, event
// names resolved through the two nodes' field tables. Inside a PROTO body the
// PROTO records the route, at a scene's top level the scene does, elsewhere it
// is connected at once.
#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvReaderMessages.h"
#include "vrml/YvRouteReader.h"
#include "vrml/YvScene.h"
#include "vrml/YvTokenReader.h"

bool (*yvProtoAddRoute)(YvProto* proto, YvNode* from, int32_t fromIndex, YvNode* to, int32_t toIndex) = nullptr;

namespace {

// The name of a ROUTE end; an empty or missing name is reported.
bool readRouteName(YvTokenReader& reader, YvAtom& name) {
    if (reader.readDefName(name) && !name.isEmpty()) return true;
    reader.reportError(YvNodeMsg::kPrematureEnd, "%s", YvReaderMsg::kEndAfterUse);
    return false;
}

// The node of a ROUTE end's name in the innermost scope, or null (reported).
YvNode* findRouteNode(YvTokenReader& reader, const YvAtom& name) {
    YvNode* node = reader.findNode(name);
    if (!node) reader.reportError(YvNodeMsg::kUnknownReference, YvReaderMsg::kUnknownReference, name.getString());
    return node;
}

bool readDot(YvTokenReader& reader, const char* message) {
    char c;
    if (!reader.readChar(c)) {
        reader.reportError(YvNodeMsg::kSyntaxError, "%s", message);
        return false;
    }
    if (c == '.') return true;
    reader.putBack(c);
    reader.reportError(YvNodeMsg::kSyntaxError, "%s", message);
    return false;
}

}  // namespace

// The statement is read to its end before its names are looked up: a ROUTE
// naming a node or an event that does not exist is reported and left out as a
// whole, and reading goes on with what follows it. Only text that is not a
// ROUTE statement fails the read.
bool YvTokenReader::readRoute() {
    YvAtom fromName, eventOut, to, toName, eventIn;
    if (!readRouteName(*this, fromName)) return false;
    if (!readDot(*this, YvReaderMsg::kRouteDotSource)) return false;
    if (!readName(eventOut, true)) {
        reportError(YvNodeMsg::kSyntaxError, "%s", YvReaderMsg::kRouteSourceName);
        return false;
    }
    if (!readName(to, true) || to != YvKeyTO) {
        reportError(YvNodeMsg::kSyntaxError, "%s", YvReaderMsg::kRouteTo);
        return false;
    }
    if (!readRouteName(*this, toName)) return false;
    if (!readDot(*this, YvReaderMsg::kRouteDotTarget)) return false;
    if (!readName(eventIn, true)) {
        reportError(YvNodeMsg::kSyntaxError, "%s", YvReaderMsg::kRouteTargetName);
        return false;
    }
    YvNode* from = findRouteNode(*this, fromName);
    if (!from) return true;
    YvNodeHold holdFrom(from);
    YvNode* target = findRouteNode(*this, toName);
    if (!target) return true;
    YvNodeHold holdTarget(target);
    // A node that nothing but this statement holds gets no route.
    if (from->getRefCount() >= 2 && target->getRefCount() >= 2 && !addRoute(from, eventOut, target, eventIn))
        reportError(YvNodeMsg::kWarning, "%s", YvReaderMsg::kRouteDuplicate);
    return true;
}

bool YvTokenReader::addRoute(YvNode* from, const YvAtom& eventOut, YvNode* to, const YvAtom& eventIn) {
    YvFieldData* fromData = from->getFieldData();
    int32_t fromIndex = fromData ? fromData->findEventOut(eventOut.getString()) : -1;
    if (fromIndex < 0) {
        reportError(YvNodeMsg::kNotFound, YvReaderMsg::kNoSuchEventOut, from->getName().getString(),
                    eventOut.getString());
        return false;
    }
    const YvFieldEntry* out = fromData->getEntry(fromIndex);
    YvFieldData* toData = to->getFieldData();
    int32_t toIndex = toData ? toData->findEventIn(eventIn.getString(), out->type) : -1;
    if (toIndex < 0) {
        reportError(YvNodeMsg::kNotFound, YvReaderMsg::kNoEventInOfType, to->getName().getString(),
                    eventIn.getString(), out->getTypeName());
        return false;
    }
    // An exposedField's eventOut and eventIn are one field: a route between
    // them would set the field from its own change, and is never made.
    if (from == to && fromIndex == toIndex) {
        reportError(YvNodeMsg::kWarning, YvReaderMsg::kRouteToItself, from->getName().getString(),
                    eventOut.getString(), to->getName().getString(), eventIn.getString());
        return true;
    }
    if (proto_) return yvProtoAddRoute && yvProtoAddRoute(proto_, from, fromIndex, to, toIndex);
    if (scene_) return scene_->addRoute(from, fromIndex, to, toIndex);
    return YvNode::connectEvent(from, fromIndex, to, toIndex);
}

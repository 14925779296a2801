// Connections: small objects in a field's connection list whose OnTrigger runs
// when the field sends. Routes, method eventIns, observers and VRML 1.0 field
// links act on the event; route back-references and PROTO IS links only record
// a relation. No connection owns the nodes or fields it points to.
#pragma once

#include <cstdint>

#include "base/RtRoot.h"
#include "vrml/YvAtom.h"

class YvField;
class YvNode;
class YvProto;
class YvTokenReader;

// A node member function that receives an eventIn (kind 4 field-table entries).
using YvEventHandler = int (YvNode::*)(YvField* value);

class YvConnection : public RtRoot {
    RT_DECLARE_TYPE()
public:
    YvConnection() = default;
    YvConnection(const YvConnection&) = delete;
    YvConnection& operator=(const YvConnection&) = delete;

    virtual int OnTrigger(YvField* source);

    YvConnection* next = nullptr;
};

// A route's connection in the source field's list. Its destructor drops the
// back-reference that the target node keeps in its incoming list.
class YvRouteToConnection : public YvConnection {
    RT_DECLARE_TYPE()
public:
    YvRouteToConnection() = default;
    YvRouteToConnection(YvNode* from, int32_t fromIdx, YvNode* to, int32_t toIdx)
        : fromNode(from), fromIndex(fromIdx), toNode(to), toIndex(toIdx) {}
    ~YvRouteToConnection() override;

    // Puts a YvRouteFromConnection for this route at the front of toNode's
    // incoming list and marks toNode as a route target (nothing when the route
    // stays inside one node).
    void addBackReference();

    YvNode* fromNode = nullptr;
    int32_t fromIndex = -1;
    YvNode* toNode = nullptr;
    int32_t toIndex = -1;
};

// Route to a field: copies the source value into target.
class YvSetFieldConnection : public YvRouteToConnection {
    RT_DECLARE_TYPE()
public:
    YvSetFieldConnection() = default;
    YvSetFieldConnection(YvNode* from, int32_t fromIdx, YvNode* to, int32_t toIdx, YvField* targetField)
        : YvRouteToConnection(from, fromIdx, to, toIdx), target(targetField) {}

    int OnTrigger(YvField* source) override;

    // Predicate for YvField::findConnection: a set-field connection to the field.
    static bool sameTargetField(const YvConnection* connection, const void* field);

    YvField* target = nullptr;
};

// Route to an eventIn handled by a member function of the target node.
class YvNodeMethodConnection : public YvRouteToConnection {
    RT_DECLARE_TYPE()
public:
    YvNodeMethodConnection() = default;
    YvNodeMethodConnection(YvNode* from, int32_t fromIdx, YvNode* to, int32_t toIdx, YvEventHandler h)
        : YvRouteToConnection(from, fromIdx, to, toIdx), handler(h) {}

    int OnTrigger(YvField* source) override;

    // Predicate: a method connection with the same target node and handler as
    // the YvNodeMethodConnection given as user data.
    static bool sameTargetMethod(const YvConnection* connection, const void* other);

    YvEventHandler handler = nullptr;
};

// Back-reference in the target node's incoming list to a route connection.
class YvRouteFromConnection : public YvConnection {
    RT_DECLARE_TYPE()
public:
    YvRouteFromConnection() = default;
    explicit YvRouteFromConnection(YvRouteToConnection* r) : route(r) {}

    // Predicate for the incoming list: the back-reference of the route given.
    static bool refersTo(const YvConnection* connection, const void* route);

    YvRouteToConnection* route = nullptr;
};

// Record of a VRML 1.0 field link ("= DEFname.field") in the linked field's list.
class YvIsFieldConnection : public YvConnection {
    RT_DECLARE_TYPE()
public:
    // Reads "DEFname.field" after the "=" into this record; reports and fails
    // like the field reader does.
    bool read(YvTokenReader& reader, const char* targetName);
    // Makes node's eventOut fieldName follow into target: a route-like
    // connection from that eventOut, triggered once. -1 when there is no such
    // eventOut, else 1.
    int addFromConnection(YvField* target);

    YvNode* node = nullptr;
    YvAtom fieldName;
};

// IS link of a PROTO body field to interface entry interfaceIndex.
class YvProtoIsConnection : public YvConnection {
    RT_DECLARE_TYPE()
public:
    // The PROTO instance's field for the interface entry, or the entry's
    // default value when the instance has no such field.
    YvField* getSourceField(YvNode* instance) const;

    YvProto* proto = nullptr;
    int32_t interfaceIndex = -1;
};

// Event IS link recorded on a PROTO body node (incoming list).
class YvProtoEventIsConnection : public YvConnection {
    RT_DECLARE_TYPE()
public:
    // Routes between the instance's field and body's field bodyIndex (inward,
    // outward); with copyOut and routeOut also copies the body value into the
    // instance's field without an event. False when the instance has no field
    // for the interface entry; else the result of the outward route when there
    // is one, else of the inward one.
    bool connect(YvNode* instance, YvNode* body) const;

    YvProto* proto = nullptr;
    int32_t interfaceIndex = -1;
    int32_t bodyIndex = -1;
    bool routeIn = true;
    bool routeOut = false;
    bool copyOut = false;
    bool reported = false;  // a copy without the linked event was reported
    YvAtom bodyName;        // the body event's name as the file gave it (empty: the field's name)
};

// Field IS link recorded on a PROTO body node (incoming list).
class YvProtoFieldIsConnection : public YvConnection {
    RT_DECLARE_TYPE()
public:
    // Copies the instance's field (or the entry's default) into body's field
    // bodyIndex without an event; false when neither exists.
    bool apply(YvNode* instance, YvNode* body) const;

    YvProto* proto = nullptr;
    int32_t interfaceIndex = -1;
    int32_t bodyIndex = -1;
    bool inFlag = true;
};

// Outside observer of an eventOut. Observer and user data are reference counted
// by the observer interface's own AddRef/Release.
class YvEventOutObserver {
public:
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual int callback(YvField* eventOut, double timeStamp, YvEventOutObserver* userData) = 0;

protected:
    ~YvEventOutObserver() = default;
};

// Installed by the PROTO code: the instance's field index for an interface
// index (instances of an EXTERNPROTO map their fields). Without it the index is
// used as it is.
extern int32_t (*yvProtoFieldIndex)(YvNode* instance, int32_t interfaceIndex);

class YvComEventOutObserverConnection : public YvConnection {
    RT_DECLARE_TYPE()
public:
    YvComEventOutObserverConnection() = default;
    YvComEventOutObserverConnection(YvEventOutObserver* obs, YvEventOutObserver* data, const double* timeSource);
    ~YvComEventOutObserverConnection() override;

    int OnTrigger(YvField* source) override;

    static bool sameObserver(const YvConnection* connection, const void* observer);

    YvEventOutObserver* observer = nullptr;
    YvEventOutObserver* userData = nullptr;
    const double* time = nullptr;
};

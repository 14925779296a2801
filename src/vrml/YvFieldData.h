// Field tables: every node class describes its fields once, as plain data at the
// top of its source (YvFieldDecl), from which the class's YvFieldData is built on
// its first construction. Reading, writing, copying, route lookup and IS links
// all run off these tables.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/RtRoot.h"
#include "vrml/YvAtom.h"
#include "vrml/YvConnection.h"
#include "vrml/YvPtrList.h"

class YvField;
class YvNode;
class YvProto;
class YvPtrDict;
class YvTokenReader;

// A field that a VRML 1.0 "fields" declaration gives a node of a built-in
// class without such a field. The class's table is shared by all its nodes and
// does not grow; the body's value of the field is read by the declared type
// and dropped.
struct YvDeclaredField {
    YvAtom type;
    YvAtom name;
};
using YvDeclaredFields = std::vector<YvDeclaredField>;

// Access kinds of a field-table entry.
enum YvFieldKind : int32_t {
    kYvField = 0,
    kYvExposedField = 1,
    kYvEventIn = 2,
    kYvEventOut = 3,
    kYvMethodEventIn = 4,  // eventIn handled by a member function of the node
};

class YvFieldEntry {
public:
    YvFieldEntry() = default;
    YvFieldEntry(const YvFieldEntry&) = delete;
    YvFieldEntry& operator=(const YvFieldEntry&) = delete;
    ~YvFieldEntry();

    // "field", "exposedField", "eventIn", "eventOut" ("eventIn" for kind 4).
    const char* getKindName() const;
    // The entry's field class name without the "Yv" prefix.
    const char* getTypeName() const;
    // IS type check: field is an instance of the entry's class.
    bool isInstance(const YvField* field) const;
    // A field of the entry's class, with the declared default when there is one.
    YvField* newFieldInstance() const;
    void setDefaultValue(YvField* value);
    void deleteDefaultValue() { setDefaultValue(nullptr); }
    // Copies every member but the default value.
    void copyFrom(const YvFieldEntry& other);

    YvAtom name;
    int32_t offset = 0;
    const RtType* type = nullptr;
    int32_t kind = kYvField;
    int32_t typeId = 0;
    YvField* defaultValue = nullptr;  // owned
    YvEventHandler handler = nullptr;
    // An eventIn or eventOut that VRML 97 names with the "set_" prefix or the
    // "_changed" suffix of an exposed field (a TimeSensor's fraction_changed,
    // an interpolator's set_fraction): routes are written under that name.
    bool vrml97Affix = false;
};

// One enumeration type of a class: value names shared by its SFEnum/SFBitMask fields.
class YvEnumTable {
public:
    YvEnumTable() = default;
    YvEnumTable(const YvEnumTable&) = delete;
    YvEnumTable& operator=(const YvEnumTable&) = delete;
    ~YvEnumTable();
    void append(YvAtom valueName, int32_t value);

    YvAtom typeName;
    int32_t count = 0;
    int32_t capacity = 0;  // grows by 6
    int32_t* values = nullptr;
    YvAtom* names = nullptr;
};

// Plain-data declaration of one field of a node class.
struct YvFieldDecl {
    const char* name;
    int32_t kind;
    // The field object of a node of the class; null for a method eventIn.
    YvField* (*member)(YvNode* node) = nullptr;
    // SFEnum and SFBitMask fields: the enumeration type whose names they use.
    const char* enumType = nullptr;
    // Method eventIns: the handler and the field class it receives.
    YvEventHandler handler = nullptr;
    const RtType* handlerType = nullptr;
    int32_t handlerTypeId = 0;
    // Events: VRML 97 names this one "set_" + name or name + "_changed".
    bool vrml97Affix = false;
};

// Plain-data declaration of one enumeration value of a node class.
struct YvEnumDecl {
    const char* typeName;
    const char* valueName;
    int32_t value;
};

template <class>
struct YvMemberOf;
template <class C, class F>
struct YvMemberOf<F C::*> {
    using Class = C;
};

// Accessor for YvFieldDecl::member: yvFieldOf<&Yv2Transform::translation>.
template <auto Member>
YvField* yvFieldOf(YvNode* node) {
    using C = typename YvMemberOf<decltype(Member)>::Class;
    return &(static_cast<C*>(node)->*Member);
}

class YvFieldData {
public:
    YvFieldData() = default;
    YvFieldData(const YvFieldData&) = delete;
    YvFieldData& operator=(const YvFieldData&) = delete;
    ~YvFieldData();

    // Registration.
    YvFieldEntry* registerField(YvNode* node, const char* name, YvField* field, int32_t kind,
                                YvField* defaultValue);
    YvFieldEntry* registerMethodEventIn(YvNode* node, const char* name, YvEventHandler handler,
                                        const RtType* type, int32_t typeId, int32_t kind = kYvMethodEventIn);
    void addEntry(YvFieldEntry* entry) { entries.append(entry); }
    int32_t appendEntry(YvFieldEntry* entry);
    void setEntry(int32_t index, YvFieldEntry* entry);
    void copyEntries(const YvFieldData& other);
    void registerEnumValue(const char* typeName, const char* valueName, int32_t value);
    void getEnum(const char* typeName, int32_t& count, const int32_t*& values, const YvAtom*& names) const;
    const YvEnumTable* findEnumTable(const char* typeName) const;

    // Lookup; indices are -1 when nothing matches.
    int32_t getNumFields() const { return entries.getLength(); }
    YvFieldEntry* getEntry(int32_t index) const { return static_cast<YvFieldEntry*>(entries[index]); }
    int32_t findField(const char* name) const;
    YvField* getField(const YvNode* node, int32_t index) const;
    YvField* getField(const YvNode* node, const char* name) const;
    int32_t findEventIn(const char* name) const;
    int32_t findEventIn(const char* name, const RtType* type) const;
    int32_t findEventOut(const char* name) const;
    YvAtom getEventInName(int32_t index) const;
    YvAtom getEventOutName(int32_t index) const;
    const char* getFieldTypeName(const YvNode* node, int32_t index) const;
    bool needsInstanceCopy(YvNode* node, YvPtrDict& visited) const;
    // A route-like connection into node's eventIn `name` for a source of class type.
    YvConnection* makeEventConnection(YvNode* node, const char* name, const RtType* type) const;

    // Reading.
    // Fields the node does not have are reported and their values passed over.
    // childrenFollow (VRML 1.0 groups): the first child node ends the fields
    // and stays in the input. declared: the fields a declaration gave the node
    // beyond its class's table.
    bool readFields(YvTokenReader& reader, YvNode* node, bool childrenFollow,
                    const YvDeclaredFields* declared = nullptr) const;
    bool readField(YvTokenReader& reader, YvNode* node, YvAtom name, bool& found) const;
    // extra, when given, receives the declared fields that a node of a
    // built-in class does not have.
    bool readFieldTypes(YvTokenReader& reader, YvNode* node, YvDeclaredFields* extra = nullptr);
    // Skips the value after the name of a field the node does not have, where
    // its end is plain: a run of numbers, one string, one word (two after USE
    // or IS), a bit mask in parentheses, a bracketed list, or a node with its
    // body. False, with nothing taken, where the end cannot be told.
    static bool skipUnknownValue(YvTokenReader& reader);
    // Whether word, just read where a field name or a child may stand, begins
    // a child node; the input stays where it was after word.
    static bool startsChild(YvTokenReader& reader, const YvAtom& word);
    // scriptBody: a declaration in the body of a Script, where an exposedField
    // is reported.
    bool readInterfaceField(YvTokenReader& reader, bool skip, YvNode* node, bool readDefaults,
                            bool scriptBody = false);
    bool readInterfaceList(YvTokenReader& reader, YvNode* node, bool externProto);
    // The body of a Script: interface declarations and values of its fields.
    bool readInterfaceBody(YvTokenReader& reader, YvNode* node);

    YvPtrList entries;     // YvFieldEntry*, owned
    YvPtrList enumTables;  // YvEnumTable*, owned
};

// Run-time fields of PROTO instances, Script nodes and unknown nodes (owned).
class YvFieldList {
public:
    YvFieldList() = default;
    YvFieldList(const YvFieldList&) = delete;
    YvFieldList& operator=(const YvFieldList&) = delete;
    ~YvFieldList();

    void append(YvField* field) { fields.append(field); }
    int32_t getLength() const { return fields.getLength(); }
    YvField* get(int32_t index) const { return static_cast<YvField*>(fields[index]); }
    // Deletes every field, last to first, each taken off the list before it goes.
    void deleteAll();

    YvPtrList fields;
};

// The static field table of one node class, built once from its declarations by
// the class's first constructor call (on whichever thread that happens).
class YvClassFields {
public:
    template <int N>
    constexpr YvClassFields(const YvFieldDecl (&decls)[N], const YvClassFields* parent = nullptr)
        : decls_(decls), count_(N), parent_(parent) {}
    template <int N, int M>
    constexpr YvClassFields(const YvFieldDecl (&decls)[N], const YvEnumDecl (&enums)[M], const YvClassFields* parent = nullptr)
        : decls_(decls), count_(N), enums_(enums), enumCount_(M), parent_(parent) {}
    // A class that adds no fields to its parent's.
    constexpr explicit YvClassFields(const YvClassFields* parent) : parent_(parent) {}
    YvClassFields(const YvClassFields&) = delete;
    YvClassFields& operator=(const YvClassFields&) = delete;

    // Called by every constructor of the class: builds the table from node (the
    // first time only), gives each field node as container and each enumerated
    // field its table. Returns the table.
    YvFieldData* attach(YvNode* node);
    YvFieldData* data() const { return data_.load(std::memory_order_acquire); }
    // Program-end cleanup: deletes the table; the class's next constructor
    // builds it again.
    void release();
    // Releases the table of every class whose table was built, in the order
    // the tables were built, and empties that list.
    static void releaseAll();

private:
    void registerDecls(YvFieldData& data, YvNode* node) const;

    const YvFieldDecl* decls_ = nullptr;
    int count_ = 0;
    const YvEnumDecl* enums_ = nullptr;
    int enumCount_ = 0;
    const YvClassFields* parent_ = nullptr;
    std::atomic<YvFieldData*> data_{nullptr};
};

// Services of the statement reader and of the PROTO code that the field layer
// calls while reading; the layers above install them. Without them, statements
// inside node bodies are not recognised, SFNode values cannot be read, and IS
// links inside PROTO bodies are read but not recorded.
struct YvReaderHooks {
    // PROTO, EXTERNPROTO and ROUTE statements met between the fields of a body.
    bool (*readStatement)(YvTokenReader& reader, const YvAtom& keyword) = nullptr;
    // One node value: NULL, USE name, or a node (reference count 0).
    bool (*readNodeValue)(YvTokenReader& reader, YvNode*& node) = nullptr;
    // The interface table of the PROTO being read.
    YvFieldData* (*protoInterface)(YvProto* proto) = nullptr;
    // Records the IS link of node's field (or event) fieldIndex to the interface
    // entry interfaceName of the reader's PROTO; eventName is the name the file
    // gave the field or event (a "set_" or "_changed" form of an exposedField
    // stays as it was read, for writing).
    bool (*registerIsLink)(YvTokenReader& reader, YvNode* node, int32_t fieldIndex, const YvAtom& eventName,
                           const YvAtom& interfaceName) = nullptr;
};
extern YvReaderHooks yvReaderHooks;

// The IS link of a body field read by YvField::read: outside a PROTO an error;
// inside, the field-level link record and the PROTO's registration. Reports its
// own errors and never fails the read.
void yvLinkFieldToInterface(YvTokenReader& reader, YvField* field, const char* fieldName,
                            const YvAtom& interfaceName);

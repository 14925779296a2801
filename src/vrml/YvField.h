// The field base: every value a VRML node holds lives in a field object. A field
// knows its container node, carries a flag word and owns the list of outgoing
// connections through which its change events travel.
#pragma once

#include <cstdint>

#include "base/RtRoot.h"

class AStream;
class YTraversal;
class YvConnection;
class YvEventOutObserver;
class YvNode;
class YvString;
class YvTokenReader;
class YioTraversal;

// Field type ids, shared with the external interface and the script engine.
enum YvFieldTypeId : int32_t {
    kYvSFBool = 1,
    kYvSFImage = 2,
    kYvSFTime = 3,
    kYvSFColor = 4,
    kYvMFColor = 5,
    kYvSFFloat = 6,
    kYvMFFloat = 7,
    kYvSFInt32 = 8,
    kYvMFInt32 = 9,
    kYvSFNode = 10,
    kYvMFNode = 11,
    kYvSFRotation = 12,
    kYvMFRotation = 13,
    kYvSFString = 14,
    kYvMFString = 15,
    kYvSFVec2f = 16,
    kYvMFVec2f = 17,
    kYvSFVec3f = 18,
    kYvMFVec3f = 19,
    kYvSFEnum = 20,
    kYvSFBitMask = 21,
    kYvSFMatrix = 22,
    kYvSFLong = 23,
    kYvMFLong = 24,
    kYvMFTime = 25,
};

class YvField : public RtRoot {
    RT_DECLARE_TYPE()
public:
    // Flag bits. 0x08 and 0x10 are set at construction and carry no behaviour.
    static constexpr uint32_t kDefault = 0x01;  // built-in default, or never set
    static constexpr uint32_t kIgnored = 0x02;  // VRML 1.0 "~" marker
    static constexpr uint32_t kChanged = 0x04;  // set by every event send, never cleared
    static constexpr uint32_t kNotify = 0x20;   // clear while the connections run
    static constexpr uint32_t kInitialFlags = 0x39;

    YvField() = default;
    YvField(const YvField&) = delete;
    ~YvField() override;

    // Values are copied with assign (or a concrete class's own operator=), never
    // member by member: connections and container stay with each field.
    YvField& operator=(const YvField&) = delete;

    // Type name: the class name without its "Yv" prefix ("SFFloat").
    virtual const char* getTypeName() const;
    virtual int32_t getType() const = 0;
    // The field in the AStream text form, "~" markers included.
    virtual int io(AStream& stream, const char* fieldName);
    // Sets the value between a and b at t; -1 when the type does not interpolate.
    virtual int interpolateFrom(const YvField& a, const YvField& b, float t);
    virtual bool readValue(YvTokenReader& reader) = 0;
    // The bare value in the AStream form; 0 when not supported.
    virtual int ioValue(AStream& stream);
    // Writes the value through the VRML writer; 0 when the type has its own
    // writer entry.
    virtual int Do(YioTraversal& writer);
    // The value as plain text / from plain text; 0 when not supported.
    virtual int get(YvString& text) const;
    // Generic assignment: this field itself only sends; a field of this class
    // (or derived from it) is copied with copyFrom; any other gives 0, unchanged.
    virtual int assign(const YvField& other);
    virtual int set(const char* text);
    // Same-class copy: stores other's value, clears the default bit and sends.
    virtual int copyFrom(const YvField& other) = 0;
    // A new field of this class with this value (default bit kept).
    virtual YvField* clone() const;

    // Container and flags.
    void setContainer(YvNode* node);
    YvNode* getContainer() const { return container_; }
    uint32_t getFlags() const { return flags_; }
    bool isDefault() const { return (flags_ & kDefault) != 0; }
    bool isIgnored() const { return (flags_ & kIgnored) != 0; }
    bool isChanged() const { return (flags_ & kChanged) != 0; }
    // The field code never clears the changed bit; an owner that has handled
    // the change does.
    void clearChanged() { setFlag(kChanged, false); }
    void setDefault(bool on) { setFlag(kDefault, on); }
    void setIgnored(bool on) { setFlag(kIgnored, on); }
    // The flag bits of an output field: 0x10 set, 0x08 cleared (no behaviour).
    void markEventOut() { flags_ = (flags_ | 0x10u) & ~0x08u; }
    // Sets or clears the notify bit; returns its previous state.
    bool enableNotify(bool on);

    // The event send that drives the cascade (container first, then connections).
    void sendChanged();
    // Runs the connections only, with the container held; result of the last one.
    int forwardEvent();

    // Connection list (owned; new connections go to the front).
    using Predicate = bool (*)(const YvConnection* connection, const void* userData);
    YvConnection* getConnections() const { return connections_; }
    bool addConnection(YvConnection* connection, bool trigger = false);
    bool removeConnection(YvConnection* connection);
    bool removeConnectionIf(Predicate predicate, const void* userData);
    YvConnection* findConnection(Predicate predicate, const void* userData) const;
    void deleteConnections();

    // Outside observers of this eventOut: advise is false for a null observer,
    // unAdvise removes the first connection of that observer (false when none).
    bool advise(YvEventOutObserver* observer, YvEventOutObserver* userData);
    bool unAdvise(YvEventOutObserver* observer);

    // Reads the field from a node body: "~", "=" links, "IS" or a value.
    bool read(YvTokenReader& reader, const char* fieldName);

protected:
    void setFlag(uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
    // Every setter ends with this: clear the default bit and send.
    void valueChanged() {
        flags_ &= ~kDefault;
        sendChanged();
    }

private:
    bool readIsLink(YvTokenReader& reader, const char* fieldName);

    uint32_t flags_ = kInitialFlags;
    YvNode* container_ = nullptr;
    YvConnection* connections_ = nullptr;
};

// Abstract base of the single-value types.
class YvSField : public YvField {
    RT_DECLARE_TYPE()
public:
    // The value in the writer's stream; 1.
    int Do(YioTraversal& writer) override;
};

// Abstract base of the multi-value types: the list grammar shared by all of them.
// The element storage and element operations belong to the concrete classes.
class YvMField : public YvField {
    RT_DECLARE_TYPE()
public:
    int32_t getNum() const { return num_; }

    bool readValue(YvTokenReader& reader) override;
    int ioValue(AStream& stream) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    // The writer's form: "[]" empty, one value bare, more four to a line (node
    // lists one node to a line).
    int Do(YioTraversal& writer) override;

    virtual const RtType* getElementType() const = 0;
    // Resizes only when n differs from the count.
    virtual void setNum(int32_t n);
    // Resizes the storage to n elements; num becomes n.
    virtual void allocValues(int32_t n) = 0;
    // While on, string and node lists that grow past their capacity double it,
    // so that a list grown one element at a time costs linear time: a list
    // being read (reading turns it on by itself), or filled by a walk. The
    // numeric lists read into spare room of their own and end exact.
    void setGrowing(bool on) { growing_ = on; }
    bool isGrowing() const { return growing_; }
    virtual bool read1Value(YvTokenReader& reader, int32_t index) = 0;
    virtual int io1Value(AStream& stream, int32_t index);
    virtual int get1(YvString& text, int32_t index) const;
    virtual int set1(const char* text, int32_t index);
    // Element index as a new single-value field.
    virtual YvField* get1Field(int32_t index) const = 0;
    virtual int Traverse(YTraversal* traversal);

    // Appends values until the terminator, "}" or "]" is next (left in the input);
    // terminator -1 also accepts the end of the input.
    bool readValuesUntil(YvTokenReader& reader, int terminator);

protected:
    // "Couldn't read value %d" of this field.
    void reportValueError(YvTokenReader& reader, int32_t number) const;
    // Reads a list's opening. A single value without brackets goes into element 0
    // and "[ ]" empties the field: both end the value (1 read, -1 failed).
    // Otherwise 0: the '[' is read and `have`/`c` hold the character after it.
    int readListOpening(YvTokenReader& reader, bool& have, char& c);

    // The capacity for n elements: n, or while growing at least twice the
    // current capacity (within the largest count).
    int32_t grownCapacity(int32_t n) const;

    int32_t num_ = 0;
    int32_t capacity_ = 0;
    bool growing_ = false;

private:
    bool readStatementsAfterNode(YvTokenReader& reader);
};

// A new field with no container for one of the 25 type names; null otherwise.
YvField* createFieldByTypeName(const char* typeName);

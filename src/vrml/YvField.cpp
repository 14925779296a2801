/*
 * Implements the field base classes: value copy and clone, change notification through the field's
 * list of connections, management of that list, outside observers, and reading or writing a value.
 * Parsing covers the "~" ignored mark, VRML 1.0 "=" links, IS links and the multi-value list
 * grammar. A change runs through sendChanged in a fixed order: the container's edit note, the
 * container's OnFieldChanged, the changed flag, then each connection's OnTrigger while the notify
 * bit is clear. Connections form a singly linked list headed by connections_. The field deletes a
 * connection when it is removed, and deletes all of them when the field is destroyed.
 */
#include "vrml/YvField.h"

#include <cstdint>
#include <cstring>

#include "base/AStream.h"
#include "vrml/YBrowserServices.h"
#include "vrml/YvConnection.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvFieldMessages.h"
#include "vrml/YvNode.h"
#include "vrml/YvString.h"
#include "vrml/YvTokenReader.h"
#include "vrml/YioTraversal.h"

RT_DEFINE_ABSTRACT_TYPE(YvField, RtRoot);
RT_DEFINE_ABSTRACT_TYPE(YvSField, YvField);
RT_DEFINE_ABSTRACT_TYPE(YvMField, YvField);

YvField::~YvField() { deleteConnections(); }

// Strips the "Yv" prefix of the runtime class name, so "YvSFFloat" gives "SFFloat".
// createFieldByTypeName builds class names the opposite way.
const char* YvField::getTypeName() const {
    const char* name = GetType()->name;
    return std::strncmp(name, "Yv", 2) == 0 ? name + 2 : name;
}

// Base versions for subclasses to replace: no interpolation (-1) and no value for io, get, Do and
// set (0).
int YvField::interpolateFrom(const YvField&, const YvField&, float) { return -1; }
int YvField::ioValue(AStream&) { return 0; }
int YvField::get(YvString&) const { return 0; }
int YvField::Do(YioTraversal&) { return 0; }

// Writes the value only when the traversal has a stream, yet answers 1 either way.
int YvSField::Do(YioTraversal& writer) {
    if (writer.stream) ioValue(*writer.stream);
    return 1;
}
int YvField::set(const char*) { return 0; }

// Assigning a field to itself copies nothing but still notifies, so it works as a way to resend
// the current value.
int YvField::assign(const YvField& other) {
    if (&other == this) {
        sendChanged();
        return 1;
    }
    // The same-class copy reads other as its own class: a value of another
    // class (a route or eventIn made by index from outside) is refused rather
    // than read out of bounds.
    if (!other.IsA(GetType())) return 0;
    return copyFrom(other);
}

// The copy is made from the runtime type, so it has the same concrete class, and it has no
// container. The default mark is carried over only after assign.
YvField* YvField::clone() const {
    auto* copy = static_cast<YvField*>(GetType()->CreateInstance());
    if (!copy) return nullptr;
    copy->assign(*this);
    if (isDefault()) copy->setDefault(true);
    return copy;
}

// Attaching a field to a node marks it default, so the writer gives "~" until a read or set clears
// the mark.
void YvField::setContainer(YvNode* node) {
    container_ = node;
    flags_ |= kDefault;
}

// Returns the previous state, so that a caller can restore it after a stretch without
// notification.
bool YvField::enableNotify(bool on) {
    bool previous = (flags_ & kNotify) != 0;
    setFlag(kNotify, on);
    return previous;
}

void YvField::sendChanged() {
    if (container_) container_->noteEdit();
    if ((flags_ & kNotify) && container_) container_->OnFieldChanged(this);
    flags_ |= kChanged;
    // The changed flag is set even when notification is off, but connections run only with the
    // notify bit set.
    if (!connections_ || !(flags_ & kNotify)) return;
    // The notify bit stays clear while the connections run, so an event that
    // comes back through a loop of routes stops here.
    flags_ &= ~kNotify;
    {
        YvNodeHold hold(container_);
        for (YvConnection* c = connections_; c;) {
            YvConnection* next = c->next;  // a connection may delete itself
            c->OnTrigger(this);
            c = next;
        }
    }
    // Set again after the loop, even if the bit was clear when a nested call began, because the
    // early return above means the bit was set on entry.
    flags_ |= kNotify;
}

// Unlike sendChanged, this runs the connections regardless of the notify bit and leaves the flags
// and the container alone. The result is that of the last connection run, or 0 with no
// connections.
int YvField::forwardEvent() {
    YvNodeHold hold(container_);
    int result = 0;
    for (YvConnection* c = connections_; c;) {
        YvConnection* next = c->next;
        result = c->OnTrigger(this);
        c = next;
    }
    return result;
}

// New connections go to the front, so the newest runs first. With trigger set, it runs once at
// once with the field's current value. The result is always true.
bool YvField::addConnection(YvConnection* connection, bool trigger) {
    connection->next = connections_;
    connections_ = connection;
    if (trigger) connection->OnTrigger(this);
    return true;
}

// Unlinks and deletes the connection when it is in the list. When it is not, the result is false
// and the connection is not deleted.
bool YvField::removeConnection(YvConnection* connection) {
    for (YvConnection** link = &connections_; *link; link = &(*link)->next) {
        if (*link == connection) {
            *link = connection->next;
            delete connection;
            return true;
        }
    }
    return false;
}

// Removes and deletes only the first connection that matches the predicate.
bool YvField::removeConnectionIf(Predicate predicate, const void* userData) {
    for (YvConnection** link = &connections_; *link; link = &(*link)->next) {
        YvConnection* c = *link;
        if (predicate(c, userData)) {
            *link = c->next;
            delete c;
            return true;
        }
    }
    return false;
}

YvConnection* YvField::findConnection(Predicate predicate, const void* userData) const {
    for (YvConnection* c = connections_; c; c = c->next)
        if (predicate(c, userData)) return c;
    return nullptr;
}

// The list is detached before any deletion, so the field's list is already empty while connection
// destructors run.
void YvField::deleteConnections() {
    YvConnection* c = connections_;
    connections_ = nullptr;
    while (c) {
        YvConnection* next = c->next;
        delete c;
        c = next;
    }
}

bool YvField::advise(YvEventOutObserver* observer, YvEventOutObserver* userData) {
    if (!observer) return false;
    // A static gives a stable address: the connection keeps the pointer, not the value, just as it
    // keeps the browser's world-time pointer.
    static const double kNoTime = -1.0;
    const double* time = &kNoTime;
    // Observers of fields whose node has no browser receive the time stamp -1.
    if (YBrowserServices* browser = container_ ? container_->getBrowser() : nullptr) {
        if (const double* worldTime = browser->WorldTime()) time = worldTime;
    }
    addConnection(new YvComEventOutObserverConnection(observer, userData, time));
    return true;
}

// Removes only the first connection for that observer; a second advise of the same observer needs
// a second unAdvise.
bool YvField::unAdvise(YvEventOutObserver* observer) {
    if (!observer) return false;
    return removeConnectionIf(&YvComEventOutObserverConnection::sameObserver, observer);
}

// ---------------------------------------------------------------------------
// Reading from a node body.

bool YvField::read(YvTokenReader& reader, const char* fieldName) {
    // The default mark is cleared on entry; only the "~" case and the IS case restore it.
    const uint32_t wasDefault = flags_ & kDefault;
    flags_ &= ~kDefault;
    char c = 0;
    bool have = reader.readChar(c);
    // In VRML 1.0 a lone "~" stands for no value: the field stays default and is marked ignored.
    // VRML 2 files treat "~" as ordinary input.
    if (have && c == '~' && !reader.isVrml2()) {
        flags_ |= kDefault | kIgnored;
        return true;
    }
    // "= DEFname.field" links the field in VRML 1.0. The record goes into this field's list, and
    // addFromConnection then routes the named eventOut into the field.
    if (have && c == '=') {
        flags_ &= ~kIgnored;
        auto* link = new YvIsFieldConnection;
        if (!link->read(reader, fieldName)) {
            delete link;
            return false;
        }
        addConnection(link);
        link->addFromConnection(this);
        return true;
    }
    // A leading "I" may begin the keyword IS or a value. The whole word is read, and it is put
    // back when it is not IS.
    if (have && c == 'I') {
        reader.putBack(c);
        YvAtom word;
        if (reader.readName(word, true) && word == YvKeyIS) {
            // A link reads no value: the field keeps the value it had, and is
            // not written with one unless something sets it.
            flags_ |= wasDefault;
            return readIsLink(reader, fieldName);
        }
        reader.putBack(word.getString());
    } else if (have) {
        reader.putBack(c);
    }
    flags_ &= ~kIgnored;
    if (!readValue(reader)) {
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kValue, fieldName);
        return false;
    }
    // After a value, "~" marks it ignored and a "," is consumed. For example "TRUE ~" reads TRUE
    // as ignored, while any other character is put back for the next field.
    if (reader.readChar(c)) {
        if (c == '~')
            flags_ |= kIgnored;
        else if (c != ',')
            reader.putBack(c);
    }
    return true;
}

// Once a name is read the result is true whatever yvLinkFieldToInterface does; only a missing name
// fails.
bool YvField::readIsLink(YvTokenReader& reader, const char* fieldName) {
    YvAtom interfaceName;
    if (!reader.readName(interfaceName, true)) {
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kIsSource, fieldName);
        return false;
    }
    yvLinkFieldToInterface(reader, this, fieldName, interfaceName);
    return true;
}

// Writing a default field gives only "~". An ignored value is written with "~" after it, and
// reading undoes both forms the same way.
int YvField::io(AStream& stream, const char* fieldName) {
    if (stream.IsWriting()) {
        if (flags_ & kDefault) return stream.IoChar('~');
        int result = ioValue(stream);
        if (flags_ & kIgnored) stream.IoChar('~');
        return result;
    }
    flags_ &= ~kDefault;
    if (stream.SkipSpace() == '~') {
        stream.IoChar('~');
        flags_ |= kDefault | kIgnored;
        return 1;
    }
    flags_ &= ~kIgnored;
    int result = ioValue(stream);
    if (result <= 0) {
        stream.Error(YvFieldMsg::kValue, fieldName);
        return 0;
    }
    if (stream.SkipSpace() == '~') {
        stream.IoChar('~');
        flags_ |= kIgnored;
    }
    return result;
}

// ---------------------------------------------------------------------------
// The multi-value list grammar.

void YvMField::setNum(int32_t n) {
    // Reallocates only when the count changes, so setNum(num_) keeps the values.
    if (n != num_) allocValues(n);
}

// With growing off, the capacity is exactly n. With growing on and capacity 8, n = 9 gives 16 and
// n = 20 gives 20. Above INT32_MAX / 2 doubling would overflow, so n is used as it is.
int32_t YvMField::grownCapacity(int32_t n) const {
    if (!growing_ || capacity_ > INT32_MAX / 2) return n;
    return n < 2 * capacity_ ? 2 * capacity_ : n;
}

namespace {
// Turns a list's growing on for the length of a read, as it was afterwards.
class GrowingScope {
public:
    // The destructor restores the earlier flag on every return path of the read, including early
    // failures.
    explicit GrowingScope(YvMField& list) : list_(list), was_(list.isGrowing()) { list_.setGrowing(true); }
    ~GrowingScope() { list_.setGrowing(was_); }
    GrowingScope(const GrowingScope&) = delete;
    GrowingScope& operator=(const GrowingScope&) = delete;

private:
    YvMField& list_;
    bool was_;
};
}  // namespace

int YvMField::io1Value(AStream&, int32_t) { return 0; }
int YvMField::get1(YvString&, int32_t) const { return 0; }
int YvMField::set1(const char*, int32_t) { return 0; }
int YvMField::Traverse(YTraversal*) { return 0; }

// number is the 1-based position of the value that failed. Without a container, the message has no
// node or field name.
void YvMField::reportValueError(YvTokenReader& reader, int32_t number) const {
    YvNode* node = getContainer();
    if (!node) {
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kListValueNoContainer, "", number, "");
        return;
    }
    const char* fieldName = "";
    int index = node->getFieldIndex(this);
    if (index >= 0) fieldName = node->getFieldEntry(index)->name.getString();
    reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kListValue, node->getTypeName(), number,
                       getTypeName(), fieldName);
}

// Returns 1 when the field is complete (one bare value, or "[]"), -1 when a bare value failed, and
// 0 when a list follows. In that last case c holds the first character after "[" and have says
// whether one was read.
int YvMField::readListOpening(YvTokenReader& reader, bool& have, char& c) {
    have = reader.readChar(c);
    if (!have || c != '[') {
        if (have) reader.putBack(c);
        setNum(1);
        return read1Value(reader, 0) ? 1 : -1;
    }
    have = reader.readChar(c);
    if (have && c == ']') {
        setNum(0);
        return 1;
    }
    return 0;
}

bool YvMField::readValue(YvTokenReader& reader) {
    char c = 0;
    bool have = false;
    if (int done = readListOpening(reader, have, c)) return done > 0;
    const GrowingScope growing(*this);
    int32_t count = 0;
    for (int32_t i = 0;; ++i) {
        if (have) reader.putBack(c);
        // Old values past the current index are overwritten as the read goes on. Any left over are
        // trimmed at the end: a field with 5 values that reads "[1, 2]" ends with 2.
        if (i >= num_) setNum(i + 1);
        if (!read1Value(reader, i)) {
            reportValueError(reader, i + 1);
            return false;
        }
        count = i + 1;
        if (!reader.readChar(c)) {
            reportValueError(reader, i + 1);
            return false;
        }
        // A trailing comma is accepted: "[1, 2,]" reads two values.
        if (c == ',') {
            have = reader.readChar(c);
            if (have && c == ']') break;
            continue;  // at the end of the input the next value is attempted
        }
        if (c == ']') break;
        // VRML 2 lists may separate values with whitespace only: "[1 2 3]" reads three values. A
        // "}" there means the block ended inside the list, which is reported.
        if (reader.isVrml2() && c != '}') {
            have = true;
            continue;
        }
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kListSeparator, ',', ']', c, i + 1);
        reader.putBack(c);
        return false;
    }
    if (count < num_) setNum(count);
    return true;
}

// Appends to the values already present, starting at num_. A terminator of -1 lets the end of
// input end the list, but only if the reader says it is at its end.
bool YvMField::readValuesUntil(YvTokenReader& reader, int terminator) {
    const GrowingScope growing(*this);
    char c = 0;
    for (;;) {
        if (!reader.readChar(c)) {
            if (terminator == -1) return reader.atEnd();
            reportValueError(reader, num_ + 1);
            return false;
        }
        if (c == terminator || c == '}' || c == ']') {
            reader.putBack(c);
            return true;
        }
        if (c == ',') continue;
        reader.putBack(c);
        int32_t i = num_;
        setNum(i + 1);
        if (read1Value(reader, i)) {
            if (getType() == kYvMFNode && !readStatementsAfterNode(reader)) return false;
            continue;
        }
        // If the next character closes the list, reading ends with success and without the dropped
        // value. Otherwise the error is reported.
        setNum(i);  // the value that failed is dropped
        if (reader.readChar(c)) {
            reader.putBack(c);
            if (c == terminator || c == '}' || c == ']') return true;
        }
        YvNode* node = getContainer();
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kListValueUntil, node ? node->getTypeName() : "",
                           i + 1);
        return false;
    }
}

// PROTO, EXTERNPROTO and ROUTE statements between the nodes of a node list.
bool YvMField::readStatementsAfterNode(YvTokenReader& reader) {
    // Without an installed statement reader, nothing between nodes is read. The loop stops at the
    // first other word, which is put back.
    if (!yvReaderHooks.readStatement) return true;
    for (;;) {
        YvAtom word;
        if (!reader.readName(word, true)) return true;
        if (word != YvKeyPROTO && word != YvKeyEXTERNPROTO && word != YvKeyROUTE) {
            reader.putBack(word.getString());
            return true;
        }
        if (!yvReaderHooks.readStatement(reader, word)) return false;
    }
}

// When writing, one value is written bare, without brackets. A line break is requested after the
// values at indexes 0, 4, 8 and so on. When reading, only an empty "[ ]" or a single bare value is
// accepted.
int YvMField::ioValue(AStream& stream) {
    if (stream.IsWriting()) {
        if (num_ == 1) return io1Value(stream, 0);
        stream.IoChar('[');
        stream.indent++;
        for (int32_t i = 0; i < num_; ++i) {
            io1Value(stream, i);
            if (i + 1 < num_) stream.IoChar(',');
            if (i % 4 == 0) stream.pendingLineBreak = 1;
        }
        stream.indent--;
        return stream.IoChar(']') >= 0 ? 1 : 0;
    }
    if (stream.SkipSpace() == '[') {
        stream.IoChar('[');
        stream.SkipSpace();
        stream.IoChar(']');
        setNum(0);
        return 1;
    }
    setNum(1);
    return io1Value(stream, 0);
}

// Gives "[]" for no values, one value bare, and otherwise "[a, b, c]".
int YvMField::get(YvString& text) const {
    if (num_ == 0) {
        text = "[]";
        return 1;
    }
    if (num_ == 1) return get1(text, 0);
    YvString all("[");
    YvString element;
    for (int32_t i = 0; i < num_; ++i) {
        if (i > 0) all += ", ";
        get1(element, i);
        all += element.getString();
    }
    all += "]";
    text = all.getString();
    return 1;
}

// Only the exact text "[]" empties the field, marks it default and sends a change. Any other text,
// with null read as empty, is parsed as VRML 2 into the cleared field. A failed parse keeps the
// values read before the error.
int YvMField::set(const char* text) {
    setNum(0);
    if (text && std::strcmp(text, "[]") == 0) {
        setDefault(true);
        sendChanged();
        return 1;
    }
    YvTokenReader reader;
    reader.setBuffer(text ? text : "", false);
    reader.setVrml2(true);
    reader.setVersion(2.0f);
    bool result = readValue(reader);
    valueChanged();
    return result ? 1 : 0;
}

// ---------------------------------------------------------------------------

YvField* createFieldByTypeName(const char* typeName) {
    // Only the names in this table are accepted. The longest, "SFRotation" and "MFRotation", give
    // the 12-character class names "YvSFRotation" and "YvMFRotation", which fit the 16-byte buffer
    // with their terminator. A name whose class is not registered gives null.
    static const char* const kNames[] = {
        "SFBitMask", "SFBool",   "SFColor", "SFEnum",     "SFFloat",  "SFImage", "SFInt32",
        "SFLong",    "SFMatrix", "SFRotation", "SFString", "SFVec2f", "SFVec3f", "SFNode",
        "SFTime",    "MFColor",  "MFFloat", "MFInt32",    "MFLong",   "MFNode",  "MFRotation",
        "MFString",  "MFTime",   "MFVec2f", "MFVec3f"};
    if (!typeName) return nullptr;
    for (const char* name : kNames) {
        if (std::strcmp(name, typeName) != 0) continue;
        char className[16] = "Yv";
        std::strcat(className, name);
        const RtType* type = RtType::FindByName(className);
        return type ? static_cast<YvField*>(type->CreateInstance()) : nullptr;
    }
    return nullptr;
}

/*
 * Builds and queries per-node-class field descriptions. Each entry records a field's name, byte
 * offset inside the node, runtime type, kind, type id and optional handler or default value, and
 * enumeration tables map named values per enum type. The lookup methods turn names into entry
 * indexes, also trying the "set_" and "_changed" event forms, and turn indexes into field objects
 * found at node address plus offset. The reading methods parse node bodies, VRML 1.0 field-type
 * lists and PROTO or Script interface declarations, and hand IS links and statements to the
 * optional callbacks in yvReaderHooks. YvClassFields builds one table per class on first attach,
 * under a lock, and records it so it can be released later.
 */
#include "vrml/YvFieldData.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vrml/YvField.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvFieldMessages.h"
#include "vrml/YvProtoMessages.h"
#include "vrml/YvNode.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvString.h"
#include "vrml/YvTokenReader.h"

// Global callback table. Each hook is tested for null before use, so with a hook unset the
// matching work (statement reading, IS registration, interface lookup) is skipped or falls through
// to ordinary field handling.
YvReaderHooks yvReaderHooks;

namespace {

// Indexed by entry kind; kinds 2 and 4 both print as "eventIn".
const char* const kKindNames[] = {"field", "exposedField", "eventIn", "eventOut", "eventIn"};

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool endsWith(const char* text, const char* suffix) {
    size_t n = std::strlen(text), m = std::strlen(suffix);
    // The n >= m test keeps text + n - m from pointing before the start when the suffix is longer
    // than the text.
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

// Example: "YvSFFloat" gives "SFFloat"; a name without the prefix is returned as it is.
const char* withoutYv(const char* name) { return startsWith(name, "Yv") ? name + 2 : name; }

// Enumeration names are trimmed of surrounding white space through a buffer of
// this size (the names are the program's own literals).
constexpr size_t kTrimBuffer = 484;

// Leading white space is skipped, at most 483 characters are copied, then trailing white space is
// cut. Example: "  Style \n" becomes the atom "Style", so tables registered and looked up with
// different spacing still match.
YvAtom trimmedAtom(const char* text) {
    char buffer[kTrimBuffer];
    while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
    size_t n = std::strlen(text);
    if (n >= kTrimBuffer) n = kTrimBuffer - 1;
    std::memcpy(buffer, text, n);
    while (n > 0 && std::isspace(static_cast<unsigned char>(buffer[n - 1]))) --n;
    buffer[n] = '\0';
    return YvAtom(buffer);
}

// The node's DEF name for error messages, or "" when there is no node.
const char* defName(const YvNode* node) { return node ? node->getName().getString() : ""; }

}  // namespace

// ---------------------------------------------------------------------------
// Entries and enumeration tables.

YvFieldEntry::~YvFieldEntry() { delete defaultValue; }

// Any kind outside 0..4 prints as "".
const char* YvFieldEntry::getKindName() const { return kind >= 0 && kind <= 4 ? kKindNames[kind] : ""; }

const char* YvFieldEntry::getTypeName() const { return type ? withoutYv(type->name) : ""; }

// IsA also accepts types derived from the entry's type, not only the exact type.
bool YvFieldEntry::isInstance(const YvField* field) const { return field && type && field->IsA(type); }

// The field comes from the type's own factory. The default is copied with assign, which per
// YvField goes through copyFrom, so the new field sends a change and no longer carries the default
// bit.
YvField* YvFieldEntry::newFieldInstance() const {
    auto* field = type ? static_cast<YvField*>(type->CreateInstance()) : nullptr;
    if (field && defaultValue) field->assign(*defaultValue);
    return field;
}

// The entry owns its default. Setting the same pointer again returns early, so the value being
// installed is never deleted.
void YvFieldEntry::setDefaultValue(YvField* value) {
    if (value == defaultValue) return;
    delete defaultValue;
    defaultValue = value;
}

// Every member except defaultValue is copied. Because each entry deletes its own default, copying
// the pointer would let two entries delete it; copies therefore start with no default.
void YvFieldEntry::copyFrom(const YvFieldEntry& other) {
    name = other.name;
    offset = other.offset;
    type = other.type;
    kind = other.kind;
    typeId = other.typeId;
    handler = other.handler;
    vrml97Affix = other.vrml97Affix;
}

YvEnumTable::~YvEnumTable() {
    delete[] values;
    delete[] names;
}

// Grows by six slots at a time (0, 6, 12, ...), copying both arrays in step. Duplicate names are
// not checked, so a name registered twice is listed twice. Growing frees the old arrays, which
// makes any pointers handed out earlier by getEnum stale.
void YvEnumTable::append(YvAtom valueName, int32_t value) {
    if (count == capacity) {
        int32_t grown = capacity + 6;
        auto* newValues = new int32_t[grown];
        auto* newNames = new YvAtom[grown];
        for (int32_t i = 0; i < count; ++i) {
            newValues[i] = values[i];
            newNames[i] = names[i];
        }
        delete[] values;
        delete[] names;
        values = newValues;
        names = newNames;
        capacity = grown;
    }
    values[count] = value;
    names[count] = valueName;
    ++count;
}

// ---------------------------------------------------------------------------
// Registration.

YvFieldData::~YvFieldData() {
    // Entries and enum tables are owned here. Null slots left by setEntry padding are harmless to
    // delete.
    for (int32_t i = 0; i < entries.getLength(); ++i) delete static_cast<YvFieldEntry*>(entries[i]);
    for (int32_t i = 0; i < enumTables.getLength(); ++i) delete static_cast<YvEnumTable*>(enumTables[i]);
}

// The offset is the byte distance from the start of the node to the member field, and getField
// adds it back. The field must therefore lie inside the node object passed in. The field object
// itself is not stored; only its type data and the offset are kept.
YvFieldEntry* YvFieldData::registerField(YvNode* node, const char* name, YvField* field, int32_t kind,
                                         YvField* defaultValue) {
    auto* entry = new YvFieldEntry;
    entry->name = YvAtom(name);
    entry->offset = int32_t(reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(node));
    entry->type = field->GetType();
    entry->kind = kind;
    entry->typeId = field->getType();
    entry->defaultValue = defaultValue;
    entries.append(entry);
    return entry;
}

// No field object exists for a method eventIn. The handler is recorded so that makeEventConnection
// can wrap it in a node-method connection.
YvFieldEntry* YvFieldData::registerMethodEventIn(YvNode*, const char* name, YvEventHandler handler,
                                                 const RtType* type, int32_t typeId, int32_t kind) {
    auto* entry = new YvFieldEntry;
    entry->name = YvAtom(name);
    entry->type = type;
    entry->kind = kind;
    entry->typeId = typeId;
    entry->handler = handler;
    entries.append(entry);
    return entry;
}

// Returns the new length, which is the new entry's index plus one; the newEntry lambda further
// down returns the index itself.
int32_t YvFieldData::appendEntry(YvFieldEntry* entry) {
    entries.append(entry);
    return entries.getLength();
}

void YvFieldData::setEntry(int32_t index, YvFieldEntry* entry) {
    while (entries.getLength() <= index) entries.append(nullptr);
    entries[index] = entry;
}

// Copies are appended after any existing entries and start without defaults (see copyFrom). Enum
// tables are not copied.
void YvFieldData::copyEntries(const YvFieldData& other) {
    for (int32_t i = 0; i < other.getNumFields(); ++i) {
        auto* entry = new YvFieldEntry;
        entry->copyFrom(*other.getEntry(i));
        entries.append(entry);
    }
}

const YvEnumTable* YvFieldData::findEnumTable(const char* typeName) const {
    // The query is trimmed the same way the stored names were, and the search is linear.
    YvAtom name = trimmedAtom(typeName);
    for (int32_t i = 0; i < enumTables.getLength(); ++i) {
        auto* table = static_cast<const YvEnumTable*>(enumTables[i]);
        if (table->typeName == name) return table;
    }
    return nullptr;
}

void YvFieldData::registerEnumValue(const char* typeName, const char* valueName, int32_t value) {
    // The first value registered for a type name creates its table; later values are appended in
    // registration order.
    auto* table = const_cast<YvEnumTable*>(findEnumTable(typeName));
    if (!table) {
        table = new YvEnumTable;
        table->typeName = trimmedAtom(typeName);
        enumTables.append(table);
    }
    table->append(trimmedAtom(valueName), value);
}

void YvFieldData::getEnum(const char* typeName, int32_t& count, const int32_t*& values,
                          const YvAtom*& names) const {
    // An unknown type gives count 0 and null arrays. The arrays stay owned by the table, so they
    // should be taken only once registration for that type is finished.
    const YvEnumTable* table = findEnumTable(typeName);
    count = table ? table->count : 0;
    values = table ? table->values : nullptr;
    names = table ? table->names : nullptr;
}

// ---------------------------------------------------------------------------
// Lookup.

int32_t YvFieldData::findField(const char* name) const {
    // Exact, case-sensitive match on the entry name; the first match wins and -1 means none. Event
    // forms such as "set_x" are not tried here.
    for (int32_t i = 0; i < getNumFields(); ++i)
        if (std::strcmp(getEntry(i)->name.getString(), name) == 0) return i;
    return -1;
}

YvField* YvFieldData::getField(const YvNode* node, int32_t index) const {
    // Gives null for a null node, an index out of range, or a non-positive offset. Entries made
    // for declared interfaces never get an offset (see readInterfaceField), so this lookup returns
    // null for them.
    if (!node || index < 0 || index >= getNumFields()) return nullptr;
    int32_t offset = getEntry(index)->offset;
    if (offset <= 0) return nullptr;
    return reinterpret_cast<YvField*>(const_cast<char*>(reinterpret_cast<const char*>(node)) + offset);
}

YvField* YvFieldData::getField(const YvNode* node, const char* name) const {
    int32_t index = findField(name);
    return index >= 0 ? getField(node, index) : nullptr;
}

int32_t YvFieldData::findEventIn(const char* name) const { return findEventIn(name, nullptr); }

int32_t YvFieldData::findEventIn(const char* name, const RtType* type) const {
    // Fields and eventOuts are skipped, and the type filter compares RtType pointers exactly, not
    // with IsA. When nothing matches and the name starts with "set_", the prefix is stripped and
    // the search runs again. Example: "set_translation" fails on the first pass, then
    // "translation" matches the exposedField. A method eventIn stored as "set_speed" is also found
    // when the query is "speed".
    for (;;) {
        for (int32_t i = 0; i < getNumFields(); ++i) {
            const YvFieldEntry* e = getEntry(i);
            if (e->kind == kYvField || e->kind == kYvEventOut) continue;
            if (type && e->type != type) continue;
            const char* entryName = e->name.getString();
            if (std::strcmp(entryName, name) == 0) return i;
            if (e->kind == kYvMethodEventIn && startsWith(entryName, "set_") && std::strcmp(entryName + 4, name) == 0)
                return i;
        }
        if (!startsWith(name, "set_")) return -1;
        name += 4;
    }
}

int32_t YvFieldData::findEventOut(const char* name) const {
    // Only exposedFields and eventOuts match. A "_changed" suffix (8 characters) is stripped and
    // the search retried, so "translation_changed" finds the exposedField "translation".
    std::string text = name;
    for (;;) {
        for (int32_t i = 0; i < getNumFields(); ++i) {
            const YvFieldEntry* e = getEntry(i);
            if ((e->kind == kYvExposedField || e->kind == kYvEventOut) && text == e->name.getString()) return i;
        }
        if (!endsWith(text.c_str(), "_changed")) return -1;
        text.resize(text.size() - 8);
    }
}

YvAtom YvFieldData::getEventInName(int32_t index) const {
    const YvFieldEntry* e = getEntry(index);
    // Events without the affix flag keep their own name. Fields, exposedFields and affix-flagged
    // entries get "set_" in front, so the exposedField "translation" gives "set_translation".
    if (e->kind != kYvField && e->kind != kYvExposedField && !e->vrml97Affix) return e->name;
    return YvAtom((std::string("set_") + e->name.getString()).c_str());
}

YvAtom YvFieldData::getEventOutName(int32_t index) const {
    const YvFieldEntry* e = getEntry(index);
    // Same rule as getEventInName with the suffix: "translation" gives "translation_changed".
    if (e->kind != kYvField && e->kind != kYvExposedField && !e->vrml97Affix) return e->name;
    return YvAtom((std::string(e->name.getString()) + "_changed").c_str());
}

const char* YvFieldData::getFieldTypeName(const YvNode* node, int32_t index) const {
    // The node's own getField is asked first, so a field object the node holds for a declared
    // interface reports its own type name. The entry's type name without "Yv" is the fallback.
    if (YvField* field = const_cast<YvNode*>(node)->getField(index)) return field->getTypeName();
    return getEntry(index)->getTypeName();
}

// Every held node is visited, also after one that needs a copy: the walk marks
// each node on the way, and a node left unvisited would stay shared by every
// instance and never take its IS values.
bool YvFieldData::needsInstanceCopy(YvNode* node, YvPtrDict& visited) const {
    bool any = false;
    for (int32_t i = 0; i < getNumFields(); ++i) {
        YvField* field = node->getField(i);
        if (!field) continue;
        if (field->getType() == kYvSFNode) {
            YvNode* held = static_cast<YvSFNode*>(field)->getValue();
            // A node that holds itself is skipped, which keeps this direct loop from recursing.
            if (held && held != node && held->needsInstanceCopy(visited)) any = true;
        } else if (field->getType() == kYvMFNode) {
            if (static_cast<YvMFNode*>(field)->anyNeedsInstanceCopy(visited)) any = true;
        }
    }
    return any;
}

YvConnection* YvFieldData::makeEventConnection(YvNode* node, const char* name, const RtType* type) const {
    // An entry matches only with the exact type and name. An exposedField or eventIn that has a
    // live field gets a set-field connection, and a method eventIn gets a node-method connection
    // wrapping its handler. Other kinds, or an exposedField or eventIn without a live field, let
    // the search go on. If nothing matches, one "set_" prefix is stripped and the search retried.
    // A returned connection is newly allocated.
    for (;;) {
        for (int32_t i = 0; i < getNumFields(); ++i) {
            const YvFieldEntry* e = getEntry(i);
            if (e->type != type || std::strcmp(e->name.getString(), name) != 0) continue;
            if (e->kind == kYvExposedField || e->kind == kYvEventIn) {
                YvField* target = node->getField(i);
                if (target) return new YvSetFieldConnection(nullptr, -1, node, i, target);
            } else if (e->kind == kYvMethodEventIn) {
                return new YvNodeMethodConnection(nullptr, -1, node, i, e->handler);
            }
        }
        if (!startsWith(name, "set_")) return nullptr;
        name += 4;
    }
}

// ---------------------------------------------------------------------------
// IS links.

namespace {

// The keyword "IS" and an interface name after an event name of a PROTO body
// node, recorded by the PROTO.
bool readEventIsLink(YvTokenReader& reader, YvNode* node, const YvAtom& eventName, int32_t index) {
    YvAtom keyword, interfaceName;
    // Both words must be present; otherwise the error names the event. Without the registerIsLink
    // hook the link is dropped but reading goes on.
    if (!reader.readName(keyword, true) || !reader.readName(interfaceName, true)) {
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kIsSource, eventName.getString());
        return false;
    }
    if (yvReaderHooks.registerIsLink)
        return yvReaderHooks.registerIsLink(reader, node, index, eventName, interfaceName);
    return true;
}

}  // namespace

void yvLinkFieldToInterface(YvTokenReader& reader, YvField* field, const char* fieldName,
                            const YvAtom& interfaceName) {
    // IS is only meaningful inside a PROTO body. Without the protoInterface hook, or when it gives
    // no interface, the link is dropped silently.
    YvProto* proto = reader.getProto();
    if (!proto) {
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kIsOutsideProto, fieldName,
                           interfaceName.getString());
        return;
    }
    YvFieldData* interface = yvReaderHooks.protoInterface ? yvReaderHooks.protoInterface(proto) : nullptr;
    if (!interface) return;
    int32_t index = interface->findField(interfaceName.getString());
    if (index < 0) {
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kIsNoSuchEvent, fieldName, interfaceName.getString());
        return;
    }
    const YvFieldEntry* entry = interface->getEntry(index);
    // IsA accepts a field derived from the interface's type.
    if (!entry->isInstance(field)) {
        reader.reportError(YvFieldMsg::kTypeMismatch, YvFieldMsg::kIsTypeMismatch, fieldName,
                           interfaceName.getString());
        return;
    }
    YvNode* node = field->getContainer();
    // For field and exposedField interfaces the value comes from the PROTO, so a proto IS
    // connection is pushed onto the field. The container is flagged so that each instance gets its
    // own copy of the node to take the value.
    if (entry->kind == kYvField || entry->kind == kYvExposedField) {
        auto* link = new YvProtoIsConnection;
        link->proto = proto;
        link->interfaceIndex = index;
        field->addConnection(link);
        if (node) node->setFlag(YvNode::kInstanceCopy, true);
    }
    // Every kind other than plain field, exposedField included, is also registered through the
    // hook with the field's index, so an exposedField ends up with both links.
    if (entry->kind != kYvField && node && yvReaderHooks.registerIsLink)
        yvReaderHooks.registerIsLink(reader, node, node->getFieldIndex(field), YvAtom(fieldName), interfaceName);
}

// ---------------------------------------------------------------------------
// Reading node bodies and interface declarations.

namespace {

// Digits, signs and '.', so ".5", "-1" and "+2" all start a number.
bool startsNumber(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

// Raw characters up to the `close` that matches an `open` already taken,
// passing over strings and comments.
bool skipBracketed(YvTokenReader& reader, char open, char close) {
    // Depth starts at 1 because the opening character was already consumed. Example: "[1 [2] "]"
    // ]" ends at the last ']', since the nested pair balances and the quoted ']' is passed over.
    // Newlines are counted so later error messages keep the right line. End of input, an
    // unterminated string or a comment without a final newline gives false.
    int depth = 1;
    char c;
    while (depth > 0) {
        if (!reader.getChar(c)) return false;
        if (c == open) {
            ++depth;
        } else if (c == close) {
            --depth;
        } else if (c == '\n') {
            reader.countLine();
        } else if (c == '"') {
            while (reader.getChar(c) && c != '"') {
                if (c == '\\' && !reader.getChar(c)) return false;
                if (c == '\n') reader.countLine();
            }
            if (c != '"') return false;
        } else if (c == '#') {
            while (reader.getChar(c) && c != '\n') {}
            if (c != '\n') return false;
            reader.countLine();
        }
    }
    return true;
}

// The value of a field that a declaration gave the node: read by its type and
// dropped.
bool readDeclaredValue(YvTokenReader& reader, const YvDeclaredField& declared) {
    // The temporary field is created from the declared type name, reads the value with its own
    // read (so "~", IS and similar forms work), and is freed when the function returns. An unknown
    // type name gives false.
    std::unique_ptr<YvField> field(createFieldByTypeName(declared.type.getString()));
    return field && field->read(reader, declared.name.getString());
}

}  // namespace

// The extent of the value is guessed from its first character: brackets and parentheses are
// skipped to their match, a string is read whole, numbers are consumed in a run, and a word is
// taken as a USE or IS reference, a DEF or a node, or a bare enum or boolean.
bool YvFieldData::skipUnknownValue(YvTokenReader& reader) {
    char c;
    if (!reader.readChar(c)) return false;
    if (c == '[') return skipBracketed(reader, '[', ']');
    if (c == '(') return skipBracketed(reader, '(', ')');
    if (c == '"') {
        // One string: its closing quote is its end.
        reader.putBack(c);
        YvString text;
        return reader.readString(text);
    }
    if (startsNumber(c)) {
        // Numbers up to the next word or brace, as in a vector or a rotation;
        // hexadecimal digits after "0x" belong to their number.
        reader.putBack(c);
        // readChar skips white space between numbers, while getChar reads raw characters inside
        // one. Example: "1 0 0 1.57 center" consumes the four numbers and leaves "center". Letters
        // a to f and 'x' count as digits, so "0x1F" and "1e5" are each one number. End of input
        // here ends the value with success.
        while (reader.readChar(c)) {
            if (!startsNumber(c)) {
                reader.putBack(c);
                break;
            }
            while (std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'x' ||
                   c == 'X') {
                if (!reader.getChar(c)) return true;
            }
            reader.putBack(c);
        }
        return true;
    }
    // A character that cannot start a name is put back and the value is not skipped.
    if (!IsIdentFirstChar(static_cast<unsigned char>(c), reader.isVrml2())) {
        reader.putBack(c);
        return false;
    }
    reader.putBack(c);
    YvAtom word;
    if (!reader.readName(word, true)) return false;
    // USE and IS take exactly one more name.
    if (word == YvKeyUSE || word == YvKeyIS) {
        YvAtom name;
        return reader.readName(name, true);
    }
    YvAtom typeName = word;
    if (word == YvKeyDEF) {
        YvAtom defName;
        // DEF needs a non-empty name followed by a type name.
        if (!reader.readDefName(defName) || defName.isEmpty() || !reader.readName(typeName, true)) return false;
    }
    // A word with a body is a node; a word alone an enumerated or boolean value.
    if (reader.readChar(c)) {
        if (c == '{') return skipBracketed(reader, '{', '}');
        reader.putBack(c);
    }
    // A bare word such as TRUE or an enum value succeeds. Only "DEF name Type" with no body fails.
    return word != YvKeyDEF;
}

bool YvFieldData::readFields(YvTokenReader& reader, YvNode* node, bool childrenFollow,
                             const YvDeclaredFields* declared) const {
    // Runs until no name can be read, then returns true and leaves the closing "}" for the caller.
    // The order of checks is: statements, then the node's own entries, then declared extra fields,
    // then the start of a child, and last an unknown field that is reported and skipped. A false
    // return abandons the node body.
    for (;;) {
        YvAtom name;
        if (!reader.readName(name, true)) return true;  // the caller expects "}"
        bool statement = name == YvKeyPROTO || name == YvKeyEXTERNPROTO || name == YvKeyROUTE;
        // Without the readStatement hook these keywords go on to be looked up as ordinary field
        // names.
        if (statement && yvReaderHooks.readStatement) {
            if (!yvReaderHooks.readStatement(reader, name)) return false;
            continue;
        }
        bool found = false;
        if (!readField(reader, node, name, found)) return false;
        if (found) continue;
        if (declared) {
            auto it = std::find_if(declared->begin(), declared->end(),
                                   [&](const YvDeclaredField& d) { return d.name == name; });
            if (it != declared->end()) {
                if (!readDeclaredValue(reader, *it)) return false;
                continue;
            }
        }
        if (childrenFollow && startsChild(reader, name)) {
            // The name is put back so the caller can read the child node starting from its first
            // word.
            reader.putBack(name.getString());
            return true;
        }
        reader.reportError(YvFieldMsg::kFieldNotFound, YvFieldMsg::kUnknownField, name.getString(),
                           node->getTypeName());
        // A field only another browser knows: the rest of the body is read
        // on past its value wherever that value's end is plain.
        if (!skipUnknownValue(reader)) return false;
    }
}

// A child node begins with DEF, USE or NULL, or with its type name and a
// brace; any other word among the fields of a VRML 1.0 group names a field.
bool YvFieldData::startsChild(YvTokenReader& reader, const YvAtom& word) {
    if (word == YvKeyDEF || word == YvKeyUSE || word == YvKeyNULL) return true;
    char c = 0;
    // End of input counts as a child start, so readFields returns and lets the caller handle the
    // end. Otherwise the next character is only peeked.
    if (!reader.readChar(c)) return true;
    reader.putBack(c);
    return c == '{';
}

bool YvFieldData::readField(YvTokenReader& reader, YvNode* node, YvAtom name, bool& found) const {
    // The exact entry name is tried first. An event kind, or an entry with no live field, is read
    // as "IS name" inside a PROTO. Outside a PROTO, a method eventIn fails without a message and
    // any other such entry without a field is reported. An event that does have a field object is
    // read as a value.
    found = false;
    int32_t index = -1;
    for (int32_t i = 0; i < getNumFields() && index < 0; ++i)
        if (getEntry(i)->name == name) index = i;
    if (index >= 0) {
        found = true;
        const YvFieldEntry* entry = getEntry(index);
        YvField* field = node->getField(index);
        if (entry->kind >= kYvEventIn || !field) {
            if (reader.getProto()) return readEventIsLink(reader, node, name, index);
            if (!field) {
                if (entry->kind == kYvMethodEventIn) return false;
                reader.reportError(YvFieldMsg::kFieldNotFound, YvFieldMsg::kCannotReadEvent, node->getTypeName(),
                                   name.getString());
                return false;
            }
        }
        return field->read(reader, name.getString());
    }

    // Names that older files use for some fields.
    const char* text = name.getString();
    size_t length = std::strlen(text);
    // Each alias retries the whole lookup under its new name. Because a trailing 's' is checked
    // before "rgb" and the event lookups, a name ending in 's' is never looked up under its own
    // spelling. Example: "colors" retries as "color", and if that is unknown the event lookup runs
    // on "color". A single "s" is kept.
    if (std::strcmp(text, "values") == 0) return readField(reader, node, YvAtom("keyValue"), found);
    if (std::strcmp(text, "whichChild") == 0) return readField(reader, node, YvAtom("whichChoice"), found);
    if (length > 1 && text[length - 1] == 's')
        return readField(reader, node, YvAtom(std::string(text, length - 1).c_str()), found);
    if (std::strcmp(text, "rgb") == 0) return readField(reader, node, YvAtom("color"), found);

    // Event names also match in their "set_" and "_changed" forms. An unknown name returns true
    // with found false so the caller decides what it is. Outside a PROTO a known event is reported
    // and reading continues.
    index = findEventIn(text);
    if (index < 0) index = findEventOut(text);
    if (index < 0) return true;
    found = true;
    if (reader.getProto()) return readEventIsLink(reader, node, name, index);
    reader.reportError(YvFieldMsg::kFieldNotFound, YvFieldMsg::kEventOutsideProto, node->getTypeName(), text);
    return true;
}

// VRML 1.0 "fields [ SFFloat a, SFVec3f b ]". The list must open with '[', and "[]" is accepted at
// once.
bool YvFieldData::readFieldTypes(YvTokenReader& reader, YvNode* node, YvDeclaredFields* extra) {
    char c = 0;
    if (!reader.readChar(c) || c != '[') {
        reader.putBack(c);
        return false;
    }
    if (reader.readChar(c) && c == ']') return true;
    reader.putBack(c);
    // When the class table already has entries, or the node is a standard node, the declarations
    // are only parsed and add no entries.
    bool ignore = getNumFields() > 0 || node->hasFlag(YvNode::kStandardNode);
    for (;;) {
        YvAtom typeName, fieldName;
        if (!reader.readName(typeName, true) || !reader.readName(fieldName, true)) return false;
        // A standard node's declared name that the table lacks is kept in extra, so readFields can
        // later read its value through readDeclaredValue. The temporary field only checks that the
        // type name exists.
        bool extraField = ignore && extra && node->hasFlag(YvNode::kStandardNode) &&
                          findField(fieldName.getString()) < 0;
        if (extraField) {
            std::unique_ptr<YvField> field(createFieldByTypeName(typeName.getString()));
            if (!field) {
                reader.reportError(YvFieldMsg::kFieldNotFound, YvFieldMsg::kNoSuchFieldType, fieldName.getString(),
                                   typeName.getString());
                return false;
            }
            extra->push_back({typeName, fieldName});
        }
        // New entries are exposedFields with no offset and no default.
        if (!ignore) {
            YvField* field = createFieldByTypeName(typeName.getString());
            if (!field) {
                reader.reportError(YvFieldMsg::kFieldNotFound, YvFieldMsg::kNoSuchFieldType, fieldName.getString(),
                                   typeName.getString());
                return false;
            }
            auto* entry = new YvFieldEntry;
            entry->name = fieldName;
            entry->type = field->GetType();
            entry->kind = kYvExposedField;
            entry->typeId = field->getType();
            entries.append(entry);
            delete field;  // the node makes its own field objects from the entries
        }
        if (!reader.readChar(c)) return false;
        if (c == ']') return true;
        if (c != ',') {
            // In VRML 2.0 the comma is white space and never seen here.
            reader.putBack(c);
            if (reader.isVrml2()) continue;
            return false;
        }
        // A comma directly before ']' is accepted, so "[ SFFloat a, ]" ends cleanly.
        if (reader.readChar(c) && c == ']') return true;
        reader.putBack(c);
    }
}

bool YvFieldData::readInterfaceField(YvTokenReader& reader, bool skip, YvNode* node, bool readDefaults,
                                     bool scriptBody) {
    YvAtom access, typeName, fieldName;
    if (!reader.readName(access, true) || !reader.readName(typeName, true) || !reader.readName(fieldName, true))
        return false;
    const char* word = access.getString();
    int32_t kind;
    if (std::strcmp(word, "eventIn") == 0)
        kind = kYvEventIn;
    else if (std::strcmp(word, "eventOut") == 0)
        kind = kYvEventOut;
    else if (std::strcmp(word, "field") == 0)
        kind = kYvField;
    else if (std::strcmp(word, "exposedField") == 0)
        kind = kYvExposedField;
    else {
        reader.reportError(YvFieldMsg::kFieldNotFound, YvFieldMsg::kUnknownAccess, defName(node), word,
                           fieldName.getString());
        return false;
    }
    YvField* field = createFieldByTypeName(typeName.getString());
    if (!field) {
        reader.reportError(YvFieldMsg::kFieldNotFound, YvFieldMsg::kUnknownFieldType, defName(node),
                           typeName.getString(), fieldName.getString());
        return false;
    }
    // A Script has no exposedFields in VRML 97. One is reported as the file's
    // fault and kept, so that the world runs as its author saw it.
    if (scriptBody && kind == kYvExposedField)
        reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kScriptExposedField, defName(node),
                           typeName.getString(), fieldName.getString());
    field->setContainer(node);

    // Entries of declared interfaces reach their field objects through the node's
    // own lists, never through an offset.
    auto newEntry = [&](YvField* defaultValue) {
        auto* entry = new YvFieldEntry;
        entry->name = fieldName;
        entry->type = field->GetType();
        entry->kind = kind;
        entry->typeId = field->getType();
        entry->defaultValue = defaultValue;
        entries.append(entry);
        return entries.getLength() - 1;
    };

    // Outside a PROTO an IS has no interface to link to: it is reported, and
    // the entry is declared with its type's default value.
    bool linkedOutsideProto = false;
    YvAtom next;
    if (reader.readName(next, true)) {
        // IS outside a PROTO consumes the interface name, reports it and goes on as an ordinary
        // declaration. linkedOutsideProto then keeps the default from being read, since no value
        // follows in the input.
        if (next == YvKeyIS && !reader.getProto()) {
            YvAtom interfaceName;
            if (!reader.readName(interfaceName, true)) {
                reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kIsSource, fieldName.getString());
                delete field;
                return false;
            }
            reader.reportError(YvFieldMsg::kSyntaxError, YvProtoMsg::kIsOutsideProto, interfaceName.getString(),
                               fieldName.getString());
            linkedOutsideProto = true;
        } else if (next == YvKeyIS) {
            // Inside a PROTO the entry is made without a default, and its index is handed to the
            // hook with the interface name.
            int32_t index = newEntry(nullptr);
            YvAtom interfaceName;
            bool ok = reader.readName(interfaceName, true);
            if (!ok)
                reader.reportError(YvFieldMsg::kSyntaxError, YvFieldMsg::kIsSource, fieldName.getString());
            else if (yvReaderHooks.registerIsLink)
                yvReaderHooks.registerIsLink(reader, node, index, fieldName, interfaceName);
            delete field;
            return ok;
        } else {
            reader.putBack(next.getString());
        }
    }
    YvField* defaultValue = nullptr;
    // Defaults are read only for fields and exposedFields, and not in EXTERNPROTO lists
    // (readDefaults false). createFieldByTypeName already succeeded on this type name above, so
    // defaultValue is not null.
    if (readDefaults && (kind == kYvField || kind == kYvExposedField)) {
        defaultValue = createFieldByTypeName(typeName.getString());
        if (!linkedOutsideProto) defaultValue->read(reader, fieldName.getString());  // a failure is reported there
    }
    // Skipped declarations are still parsed to keep the reader in step, and then dropped.
    if (skip) {
        delete field;
        delete defaultValue;
        return true;
    }
    int32_t existing = findField(fieldName.getString());
    // An exposedField also answers to its "set_" and "_changed" names: an event
    // declared before under one of them takes the name as well.
    const bool eventNamesTaken =
        kind == kYvExposedField && (findEventIn((std::string("set_") + fieldName.getString()).c_str()) >= 0 ||
                                    findEventOut((std::string(fieldName.getString()) + "_changed").c_str()) >= 0);
    // Also rejected: a name already used by any event, or by an exposedField, since findEventIn
    // accepts those too. Example: after "eventIn SFFloat set_speed", declaring "exposedField
    // SFFloat speed" fails because findEventIn("set_speed") matches.
    if ((existing >= 0 && node->getField(existing)) || findEventIn(fieldName.getString()) >= 0 ||
        findEventOut(fieldName.getString()) >= 0 || eventNamesTaken) {
        reader.reportError(YvFieldMsg::kFieldNotFound, YvFieldMsg::kAlreadyDefined, defName(node), word,
                           typeName.getString(), fieldName.getString());
        delete field;
        delete defaultValue;
        return false;
    }
    // The new entry owns defaultValue.
    newEntry(defaultValue);
    delete field;
    return true;
}

// Declarations follow one another with no separator until ']'. skip has the same meaning as ignore
// in readFieldTypes. An EXTERNPROTO list reads no default values.
bool YvFieldData::readInterfaceList(YvTokenReader& reader, YvNode* node, bool externProto) {
    char c = 0;
    if (!reader.readChar(c) || c != '[') {
        reader.putBack(c);
        return false;
    }
    if (reader.readChar(c) && c == ']') return true;
    reader.putBack(c);
    bool skip = getNumFields() > 0 || node->hasFlag(YvNode::kStandardNode);
    for (;;) {
        if (!readInterfaceField(reader, skip, node, !externProto)) return false;
        if (!reader.readChar(c)) return false;
        if (c == ']') return true;
        reader.putBack(c);
    }
}

// A Script body mixes field values and new declarations until a '}', which is left in the input,
// and commas are passed over. A known name is read as a value; otherwise the word is put back and
// parsed as a declaration, with exposedFields reported.
bool YvFieldData::readInterfaceBody(YvTokenReader& reader, YvNode* node) {
    char c = 0;
    for (;;) {
        if (!reader.readChar(c)) return false;
        if (c == '}') {
            reader.putBack(c);
            return true;
        }
        if (c == ',') continue;
        reader.putBack(c);
        YvAtom name;
        if (!reader.readName(name, true)) return false;
        bool found = false;
        if (!readField(reader, node, name, found)) return false;
        if (found) continue;
        reader.putBack(name.getString());
        if (!readInterfaceField(reader, false, node, true, true)) return false;
    }
}

// ---------------------------------------------------------------------------

YvFieldList::~YvFieldList() { deleteAll(); }

// Deletes from the last field back to the first, removing each from the list before it is freed so
// the list never holds a freed pointer.
void YvFieldList::deleteAll() {
    while (fields.getLength() > 0) {
        auto* field = static_cast<YvField*>(fields[fields.getLength() - 1]);
        fields.remove(fields.getLength() - 1);
        delete field;
    }
}

// ---------------------------------------------------------------------------
// Static per-class tables.

void YvClassFields::registerDecls(YvFieldData& data, YvNode* node) const {
    // The parent class registers first, so inherited entries take the lower indexes and a
    // subclass's indexes extend its parent's. A declaration with a member accessor becomes an
    // offset field of the node passed in, which must be an instance of this class; one without
    // becomes a method eventIn.
    if (parent_) parent_->registerDecls(data, node);
    for (int i = 0; i < count_; ++i) {
        const YvFieldDecl& d = decls_[i];
        YvFieldEntry* entry = d.member
                                  ? data.registerField(node, d.name, d.member(node), d.kind, nullptr)
                                  : data.registerMethodEventIn(node, d.name, d.handler, d.handlerType,
                                                               d.handlerTypeId, d.kind);
        entry->vrml97Affix = d.vrml97Affix;
    }
    for (int i = 0; i < enumCount_; ++i) data.registerEnumValue(enums_[i].typeName, enums_[i].valueName, enums_[i].value);
}

namespace {

// The classes whose tables are built, in build order: the clean-up list.
// Recursive: building one class's table may construct a node of another class.
std::recursive_mutex& classFieldsLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::vector<YvClassFields*>& builtClassFields() {
    static std::vector<YvClassFields*> list;
    return list;
}

}  // namespace

YvFieldData* YvClassFields::attach(YvNode* node) {
    // Double-checked build: the acquire load on the fast path pairs with the release store, so a
    // thread that sees the pointer also sees the fully built table. Inside the lock a relaxed
    // reload is enough, because the lock orders it.
    YvFieldData* data = data_.load(std::memory_order_acquire);
    if (!data) {
        std::lock_guard<std::recursive_mutex> guard(classFieldsLock());
        data = data_.load(std::memory_order_relaxed);
        if (!data) {
            data = new YvFieldData;
            registerDecls(*data, node);
            data_.store(data, std::memory_order_release);
            builtClassFields().push_back(this);
        }
    }
    // Runs on every attach, not only the first, because the offsets locate this particular node's
    // fields; entries without an offset are skipped.
    for (int32_t i = 0; i < data->getNumFields(); ++i)
        if (YvField* field = data->getField(node, i)) field->setContainer(node);
    // The whole parent chain is walked so that inherited enum and bitmask members also receive
    // their name tables. The arrays point into this class's table and stay valid while it exists.
    for (const YvClassFields* level = this; level; level = level->parent_) {
        for (int i = 0; i < level->count_; ++i) {
            const YvFieldDecl& d = level->decls_[i];
            if (!d.enumType || !d.member) continue;
            int32_t count;
            const int32_t* values;
            const YvAtom* names;
            data->getEnum(d.enumType, count, values, names);
            YvField* field = d.member(node);
            assert(field->IsA(&YvSFEnum::classType) || field->IsA(&YvSFBitMask::classType));
            static_cast<YvSFEnum*>(field)->setEnums(count, values, names);
        }
    }
    return data;
}

// Deletes this class's table and drops it from the list; a later attach builds it again.
void YvClassFields::release() {
    std::lock_guard<std::recursive_mutex> guard(classFieldsLock());
    delete data_.exchange(nullptr, std::memory_order_acq_rel);
    auto& list = builtClassFields();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void YvClassFields::releaseAll() {
    // The list is taken out under the lock and the tables are deleted after it is released. A
    // class built after the swap is not in the list taken here.
    std::vector<YvClassFields*> list;
    {
        std::lock_guard<std::recursive_mutex> guard(classFieldsLock());
        list.swap(builtClassFields());
    }
    for (YvClassFields* fields : list) delete fields->data_.exchange(nullptr, std::memory_order_acq_rel);
}

/*
 * Holds and reads nodes whose type has no class. A static initializer registers a factory, so the
 * node-type table makes one of these for every such type name. readInstance reads the body: an
 * optional "fields" declaration first, then statements, DEF/USE children, VRML 2 interface
 * declarations, declared or already-read fields, typed child nodes and, for anything else, a field
 * whose type is guessed from its text by readGuessedField and readNumbers. Every field is appended
 * to fields_ while its entry goes into data_, so an index means the same field in both lists.
 */
#include "nodes/grouping/YvUnknownNode.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "vrml/YTraversal.h"
#include "vrml/YvFieldMessages.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvNodeReader.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvNodeTypeTable.h"
#include "vrml/YvSFields.h"
#include "vrml/YvTokenReader.h"

RT_DEFINE_TYPE(YvUnknownNode, YvGroup);

// The reader makes the node of every type without a class through this.
namespace {
// The lambda runs when this file's statics are initialized; the bool only gives it a place to run.
const bool kFactorySet = [] {
    YvNodeTypeTable::SetUnknownNodeFactory([](const YvAtom& typeName) -> YvNode* {
        return new YvUnknownNode(typeName);
    });
    return true;
}();
}  // namespace

// Not a standard type: the writer declares its fields.
YvUnknownNode::YvUnknownNode() { setFlag(kStandardNode, false); }

YvUnknownNode::YvUnknownNode(const YvAtom& className) : className_(className) { setFlag(kStandardNode, false); }

YvUnknownNode::~YvUnknownNode() {
    // Nodes held in fields go before the fields themselves.
    removeAllChildren();
    clearNodeFields();
    fields_.deleteAll();
}

YvField* YvUnknownNode::getField(int index) {
    // An out-of-range index gives nullptr rather than reaching past fields_.
    return index >= 0 && index < fields_.getLength() ? fields_.get(index) : nullptr;
}

int YvUnknownNode::addField(const YvAtom& name, YvField* field, int32_t kind) {
    auto* entry = new YvFieldEntry;
    entry->name = name;
    entry->type = field->GetType();
    entry->kind = kind;
    entry->typeId = field->getType();
    data_.addEntry(entry);
    // A value read before the field is added stays a set value.
    bool wasDefault = field->isDefault();
    field->setContainer(this);
    field->setDefault(wasDefault);
    fields_.append(field);
    // The new index equals the entry's index in data_, because both lists grow together here.
    return fields_.getLength() - 1;
}

int YvUnknownNode::Do(YTraversal&) { return 0; }

int YvUnknownNode::Do(YPathTraversal&) { return 0; }

namespace {

// The access kind a declaration word names, or -1.
int32_t interfaceKind(const YvAtom& word) {
    // The four atoms are made once, on the first call.
    static const YvAtom eventIn("eventIn"), eventOut("eventOut"), field("field"), exposedField("exposedField");
    if (word == field) return kYvField;
    if (word == exposedField) return kYvExposedField;
    if (word == eventIn) return kYvEventIn;
    if (word == eventOut) return kYvEventOut;
    return -1;
}

}  // namespace

bool YvUnknownNode::readInstance(YvTokenReader& reader) {
    YvAtom word;
    if (reader.readName(word, true)) {
        if (word == YvKeyFields) {
            // readFieldTypes appends entries; the loop below creates a field for each new entry so
            // that fields_ stays in step with data_.
            int before = data_.getNumFields();
            if (!data_.readFieldTypes(reader, this)) {
                reader.reportError(YvNodeMsg::kSyntaxError, "%s", YvNodeMsg::kBadFieldSpecifications);
                return false;
            }
            declared_ = true;
            for (int i = before; i < data_.getNumFields(); ++i) {
                YvField* field = data_.getEntry(i)->newFieldInstance();
                field->setContainer(this);
                fields_.append(field);
            }
        } else {
            reader.putBack(word.getString());
        }
    }
    for (;;) {
        char c;
        // Running out of input, or meeting "}", ends the body; the "}" is put back for the caller
        // to consume.
        if (!reader.readChar(c)) return true;  // the caller reports the missing "}"
        reader.putBack(c);
        if (c == '}') return true;
        YvAtom name;
        if (!reader.readName(name, true)) return true;  // the caller skips what is left
        if (YvNodeReader::isStatementKeyword(name)) {
            if (!YvNodeReader::readStatement(reader, name)) return false;
            continue;
        }
        if (name == YvKeyDEF || name == YvKeyUSE) {
            YvNode* child = nullptr;
            if (!YvNodeReader::readNodeValueAfterWord(reader, name, child)) {
                YvNodeReader::releaseFailedNode(reader, child);
                return false;
            }
            addChild(child);
            continue;
        }
        // Interface words count only in VRML 2 files; in a 1.0 file a word such as "field" goes on
        // to the field lookup or the guess.
        int32_t kind = reader.isVrml2() ? interfaceKind(name) : -1;
        if (kind >= 0) {
            // A Script-style declaration: type, name and, for fields, a value.
            YvAtom typeName, fieldName;
            YvField* field = nullptr;
            if (reader.readName(typeName, true) && reader.readName(fieldName, true))
                field = createFieldByTypeName(typeName.getString());
            // A failed name read or an unknown type name leaves field null and stops the read.
            if (!field) return false;
            addField(fieldName, field, kind);
            // Fields and exposed fields carry a value. An eventIn or eventOut reads only an IS
            // clause: the word is put back so that field->read sees "IS". Any other word is left
            // for the next pass of the loop.
            if (kind == kYvField || kind == kYvExposedField) {
                if (!field->read(reader, fieldName.getString())) return false;
            } else {
                YvAtom word;
                if (reader.readName(word, true) && word == YvKeyIS) {
                    reader.putBack(word.getString());
                    if (!field->read(reader, fieldName.getString())) return false;
                } else if (!word.isEmpty()) {
                    reader.putBack(word.getString());
                }
            }
            continue;
        }
        // A name that appears a second time reads into the field its first occurrence created,
        // with that field's type.
        int index = data_.findField(name.getString());
        if (index >= 0) {
            if (!getField(index)->read(reader, name.getString())) return false;
            continue;
        }
        // A type name followed by a body is a child node (VRML 1.0 groups).
        if (reader.readChar(c)) {
            reader.putBack(c);
            if (c == '{') {
                YvNode* child = nullptr;
                if (!YvNodeReader::readTypedNode(reader, name, child)) {
                    YvNodeReader::releaseFailedNode(reader, child);
                    return false;
                }
                addChild(child);
                continue;
            }
        }
        if (declared_) {
            // A declared node reads only its declared fields: any other name is
            // an unknown field, as in a node of a built-in type, whose value is
            // passed over where its end is plain.
            reader.reportError(YvFieldMsg::kFieldNotFound, YvFieldMsg::kUnknownField, name.getString(),
                               getTypeName());
            if (!YvFieldData::skipUnknownValue(reader)) return false;
            continue;
        }
        // With no declaration, the value's own text decides the field type.
        if (!readGuessedField(reader, name)) return false;
    }
}

namespace {

// Words never start with these characters, so they mark the start of a number.
bool startsNumber(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

// One number: a real, or a hexadecimal integer after "0x".
bool readNumber(YvTokenReader& reader, double& value) {
    if (!reader.readDouble(value)) return false;
    char c;
    // Only a zero is checked for a following "x": "0xFF" reads 0 and then the hex digits FF,
    // giving 255.
    if (value != 0.0 || !reader.getChar(c)) return true;
    if ((c == 'x' || c == 'X') && value == 0.0) {
        char digits[16];
        if (reader.readHexDigits(digits, 8) == 0) return false;
        value = double(std::strtoul(digits, nullptr, 16));
        return true;
    }
    // A character that is not "x" belongs to the next token.
    reader.putBack(c);
    return true;
}

}  // namespace

// Numbers until the next non-number (or "]" of a list): integers in an MFInt32,
// otherwise an MFFloat.
bool YvUnknownNode::readNumbers(YvTokenReader& reader, const YvAtom& name, bool bracketed) {
    // One scratch list per thread keeps its capacity from list to list.
    static thread_local std::vector<double> values;
    values.clear();
    bool integral = true;
    char c;
    // The caller has put "[" back, so it is consumed here.
    if (bracketed) reader.readChar(c);  // "["
    for (;;) {
        // End of input inside brackets is an error; an unbracketed run simply ends.
        if (!reader.readChar(c)) {
            if (bracketed) return false;
            break;
        }
        if (bracketed && c == ']') break;
        if (c == ',') continue;
        reader.putBack(c);
        // An unbracketed run stops at the first non-number, which is put back for readInstance;
        // inside brackets that character is an error.
        if (!startsNumber(c)) {
            if (bracketed) return false;
            break;
        }
        double v;
        if (!readNumber(reader, v)) return false;
        // A whole number within the int32 magnitude keeps the list integral. "1 2 3" becomes
        // MFInt32 [1, 2, 3], but "1 2.5" or -2147483648 turns the whole list into an MFFloat. An
        // empty "[]" stays integral and gives an empty MFInt32.
        if (integral && (v != std::floor(v) || std::fabs(v) > 2147483647.0)) integral = false;
        values.push_back(v);
    }
    auto n = int32_t(values.size());
    if (integral) {
        auto* field = new YvMFInt32(n);
        for (int32_t i = 0; i < n; ++i) field->values[i] = int32_t(values[size_t(i)]);
        field->setDefault(false);
        addField(name, field);
    } else {
        auto* field = new YvMFFloat(n);
        for (int32_t i = 0; i < n; ++i) field->values[i] = float(values[size_t(i)]);
        field->setDefault(false);
        addField(name, field);
    }
    return true;
}

bool YvUnknownNode::readGuessedField(YvTokenReader& reader, const YvAtom& name) {
    char c;
    if (!reader.readChar(c)) return false;
    YvField* field = nullptr;
    if (c == '[') {
        char next;
        // putBack acts as a stack: the next character is pushed first and "[" last, so "[" is read
        // again first. An empty list or a number picks the numeric reader, and a quote picks
        // MFString; anything else is read as nodes.
        bool have = reader.readChar(next);
        if (have) reader.putBack(next);
        reader.putBack('[');
        if (have && (startsNumber(next) || next == ']')) return readNumbers(reader, name, true);
        if (have && next == '"') field = new YvMFString;
        else field = new YvMFNode;
    } else if (startsNumber(c)) {
        reader.putBack(c);
        return readNumbers(reader, name, false);
    } else if (c == '"') {
        reader.putBack(c);
        field = new YvSFString;
    } else if (c == '(') {
        // A VRML 1.0 bit mask: kept as its text.
        YvString text("(");
        while (reader.getChar(c) && c != ')') text += c;
        text += ')';
        auto* value = new YvSFString(text.getString());
        value->setDefault(false);
        addField(name, value);
        return true;
    } else {
        reader.putBack(c);
        YvAtom word;
        if (!reader.readName(word, true)) return false;
        // The reader's TRUE/FALSE keyword atoms are spelled differently from the
        // file's words.
        static const YvAtom trueWord("TRUE"), falseWord("FALSE");
        if (word == trueWord || word == falseWord) {
            auto* value = new YvSFBool(word == trueWord);
            value->setDefault(false);
            addField(name, value);
            return true;
        }
        // NULL, USE or DEF, or a type name followed by "{", starts a node value; the word is
        // already consumed, so the reader continues after it.
        bool node = word == YvKeyNULL || word == YvKeyUSE || word == YvKeyDEF;
        if (!node && reader.readChar(c)) {
            reader.putBack(c);
            node = c == '{';
        }
        if (node) {
            YvNode* value = nullptr;
            if (!YvNodeReader::readNodeValueAfterWord(reader, word, value)) {
                YvNodeReader::releaseFailedNode(reader, value);
                return false;
            }
            // The holder joins the node's fields before it takes the value.
            auto* holder = new YvSFNode;
            addField(name, holder);
            holder->setValue(value);
            return true;
        }
        // An enumerated value: kept as its name.
        auto* value = new YvSFString(word.getString());
        value->setDefault(false);
        addField(name, value);
        return true;
    }
    // MFString, MFNode and SFString fields are added first and then read from the stream; a failed
    // read leaves the field added and returns false.
    addField(name, field);
    return field->read(reader, name.getString());
}

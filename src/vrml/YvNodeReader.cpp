#include "vrml/YvNodeReader.h"

#include <algorithm>
#include <vector>

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeCycles.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvReaderMessages.h"
#include "vrml/YvTokenReader.h"

namespace YvNodeReader {

ProtoStatementReader readProtoStatement = nullptr;
ProtoStatementReader readExternProtoStatement = nullptr;
YvNode* (*newProtoInstance)(YvNode* proto, YvTokenReader& reader) = nullptr;

namespace {

bool hookReadStatement(YvTokenReader& reader, const YvAtom& keyword) { return readStatement(reader, keyword); }

// A PROTO or EXTERNPROTO statement; true when it produced a declaration.
bool readProtoLike(YvTokenReader& reader, ProtoStatementReader read, const char* keyword) {
    if (!read) {
        reader.reportError(YvNodeMsg::kSyntaxError, YvReaderMsg::kNoProtoReader, keyword);
        return false;
    }
    YvNode* proto = read(reader);
    if (!proto) return false;
    proto->refUnref();  // the declaration lives on in its scope
    return true;
}

// Counts the nesting of node bodies for the life of one body.
class NestingLevel {
public:
    explicit NestingLevel(YvTokenReader& reader) : reader_(reader) { reader_.enterNode(); }
    ~NestingLevel() { reader_.leaveNode(); }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    YvTokenReader& reader_;
};

// Keeps a node on the reader's list of open bodies while its body is read.
class OpenBody {
public:
    OpenBody(YvTokenReader& reader, YvNode* node) : reader_(reader) { reader_.pushOpenNode(node); }
    ~OpenBody() { reader_.popOpenNode(); }
    OpenBody(const OpenBody&) = delete;
    OpenBody& operator=(const OpenBody&) = delete;

private:
    YvTokenReader& reader_;
};

// A USE of a node whose body is still open would make the node contain
// itself, which every walk of the scene would follow for ever. A Script's
// fields are the exception: a Script naming itself or an enclosing node is a
// reference for its code, not a child.
bool isUseInsideItself(const YvTokenReader& reader, const YvNode* node) {
    const std::vector<YvNode*>& open = reader.getOpenNodes();
    if (open.empty() || std::find(open.begin(), open.end(), node) == open.end()) return false;
    return !YvNodeCycles::holdsReferencesOnly(open.back());
}

}  // namespace

void install() {
    yvReaderHooks.readStatement = &hookReadStatement;
    yvReaderHooks.readNodeValue = &readNodeValue;
}

// The field layer can read nodes as soon as the engine is loaded.
static const bool installed = (install(), true);

bool readNodeValue(YvTokenReader& reader, YvNode*& node) {
    node = nullptr;
    YvAtom word;
    if (!reader.readName(word, true)) return false;
    return readNodeValueAfterWord(reader, word, node);
}

bool readNodeValueAfterWord(YvTokenReader& reader, const YvAtom& first, YvNode*& node) {
    YvAtom word = first;
    for (;;) {
        node = nullptr;
        if (word == YvKeyNULL) return true;
        if (word == YvKeyUSE) {
            YvAtom name;
            if (!reader.readDefName(name)) {
                reader.reportError(YvNodeMsg::kPrematureEnd, "%s", YvReaderMsg::kEndAfterUse);
                return false;
            }
            node = reader.findNode(name);
            if (!node) {
                reader.reportError(YvNodeMsg::kUnknownReference, YvReaderMsg::kUnknownReference, name.getString());
                return false;
            }
            if (isUseInsideItself(reader, node)) {
                // Left out; the rest of the body reads on.
                reader.reportError(YvNodeMsg::kSyntaxError, YvReaderMsg::kUseInsideItself, name.getString());
                node = nullptr;
            }
            return true;
        }
        if (word == YvKeyPROTO || word == YvKeyEXTERNPROTO) {
            if (!readStatement(reader, word)) return false;
        } else if (word == YvKeyROUTE) {
            if (!reader.readRoute()) return false;
        } else {
            return readTypedNode(reader, word, node);
        }
        // Statements may end the input: no node, and no error.
        if (!reader.readName(word, true)) return reader.atEnd() && reader.isHeaderOk();
    }
}

bool skipToClosingBrace(YvTokenReader& reader) {
    int depth = 1;
    char c;
    while (depth > 0) {
        if (!reader.getChar(c)) return false;
        if (c == '{') ++depth;
        else if (c == '}') --depth;
        else if (c == '\n') reader.countLine();
    }
    return true;
}

// After a body: "}" ends the node; other data is skipped up to the closing brace.
static bool readClosingBrace(YvTokenReader& reader, const YvAtom& typeName) {
    char c;
    if (!reader.readChar(c)) {
        reader.reportError(YvNodeMsg::kPrematureEnd, YvReaderMsg::kExpectedGotEof, typeName.getString(), '}');
        return false;
    }
    if (c == '}') return true;
    reader.reportError(YvNodeMsg::kSyntaxError, YvReaderMsg::kExtraData, typeName.getString(), '}', c);
    int depth = 1;
    for (;;) {
        if (!reader.readChar(c)) return false;
        if (c == '{') ++depth;
        else if (c == '}' && --depth == 0) return true;
    }
}

bool readTypedNode(YvTokenReader& reader, const YvAtom& word, YvNode*& node) {
    node = nullptr;
    YvAtom defName;
    YvAtom typeName = word;
    if (word == YvKeyDEF) {
        // A read fails only at the end of the input; an empty name is its own error.
        typeName = YvAtom();
        bool fail = false;
        bool haveName = reader.readDefName(defName);
        bool haveType = false;
        char c;
        if (haveName && reader.readChar(c)) {
            reader.putBack(c);
            haveType = true;
            reader.readName(typeName, true);
        }
        if (!haveName || !haveType) {
            reader.reportError(YvNodeMsg::kPrematureEnd, YvReaderMsg::kEndAfter, "DEF");
            fail = true;
        }
        if (defName.isEmpty()) {
            reader.reportError(YvNodeMsg::kSyntaxError, YvReaderMsg::kNoNameAfter, "DEF");
            fail = true;
        }
        if (typeName.isEmpty()) {
            reader.reportError(YvNodeMsg::kSyntaxError, YvReaderMsg::kInvalidDefinition, defName.getString());
            return false;
        }
        if (fail) return false;
    }
    char c;
    if (!reader.readChar(c)) {
        reader.reportError(YvNodeMsg::kPrematureEnd, YvReaderMsg::kExpectedGotEof, typeName.getString(), '{');
        return false;
    }
    if (c != '{') {
        reader.reportError(YvNodeMsg::kSyntaxError, YvReaderMsg::kExpectedNonStandard, typeName.getString(), '{', c);
        // A word starts here, most often the next node after a broken
        // statement: it stays whole for the list reader to go on with.
        if (IsIdentFirstChar(static_cast<unsigned char>(c), reader.isVrml2())) reader.putBack(c);
        return false;
    }
    return readNodeBody(reader, typeName, defName, node) && readClosingBrace(reader, typeName);
}

bool readNodeBody(YvTokenReader& reader, const YvAtom& typeName, const YvAtom& defName, YvNode*& node) {
    if (reader.getNesting() >= kYvMaxNodeNesting) {
        reader.reportError(YvNodeMsg::kSyntaxError, YvReaderMsg::kNestedTooDeep, kYvMaxNodeNesting);
        skipToClosingBrace(reader);
        return false;
    }
    if (!reader.countNode()) return false;
    NestingLevel level(reader);
    node = YvNode::createInstance(reader, typeName);
    if (!node) {
        skipToClosingBrace(reader);
        return false;
    }
    if (!defName.isEmpty()) reader.defineNode(defName, node);
    bool ok;
    try {
        YvNodeHold hold(node);  // routes in the body see the node as held
        OpenBody open(reader, node);
        ok = node->readInstance(reader);
    } catch (...) {
        // Memory ran out in the body: the node goes with what it holds.
        releaseFailedNode(reader, node);
        node = nullptr;
        throw;
    }
    if (!ok) {
        // Handed back: the caller drops its DEF name and releases it.
        skipToClosingBrace(reader);
        return false;
    }
    return true;
}

void releaseFailedNode(YvTokenReader& reader, YvNode* node) {
    if (!node) return;
    YvNodeRef hold(node);
    if (!node->getName().isEmpty()) reader.undefineNode(node->getName(), node);
}

void instantiateProtoOnly(YvTokenReader& reader, const YvAtom& typeName) {
    YvNode* proto = reader.findProto(typeName);
    if (!proto || !newProtoInstance) return;
    if (YvNode* instance = newProtoInstance(proto, reader)) instance->refUnref();
}

YvNode* readUseNode(YvTokenReader& reader) {
    YvAtom name;
    if (!reader.readDefName(name)) {
        reader.reportError(YvNodeMsg::kPrematureEnd, "%s", YvReaderMsg::kEndAfterUse);
        return nullptr;
    }
    YvNode* node = reader.findNode(name);
    if (!node) reader.reportError(YvNodeMsg::kUnknownReference, YvReaderMsg::kUnknownReference, name.getString());
    return node;
}

bool isStatementKeyword(const YvAtom& word) {
    return word == YvKeyPROTO || word == YvKeyEXTERNPROTO || word == YvKeyROUTE;
}

bool readStatement(YvTokenReader& reader, const YvAtom& word) {
    if (word == YvKeyPROTO) return readProtoLike(reader, readProtoStatement, "PROTO");
    if (word == YvKeyEXTERNPROTO) return readProtoLike(reader, readExternProtoStatement, "EXTERNPROTO");
    if (word == YvKeyROUTE) return reader.readRoute();
    return false;
}

bool readStatements(YvTokenReader& reader) {
    for (;;) {
        YvAtom word;
        if (!reader.readName(word, true)) return reader.atEnd() ? reader.isHeaderOk() : true;
        if (!isStatementKeyword(word)) {
            reader.putBack(word.getString());
            return true;
        }
        if (!readStatement(reader, word)) return false;
    }
}

bool readOneNode(YvTokenReader& reader, YvNode*& node) {
    bool result = readNodeValue(reader, node);
    if (result && !node && !reader.atEnd()) {
        char c;
        if (reader.getChar(c)) {
            reader.reportError(YvNodeMsg::kSyntaxError, YvReaderMsg::kExtraCharacters, c);
            return false;
        }
    }
    return result;
}

}  // namespace YvNodeReader

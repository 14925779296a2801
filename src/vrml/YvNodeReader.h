// The grammar layer above the token reader: node values (NULL, USE name,
// DEF name Type { body }, Type { body }), the PROTO, EXTERNPROTO and ROUTE
// statements between them, and the resynchronisation after a bad body. Nodes
// leave the reader with reference count 0; the field or list that stores them
// takes the reference.
#pragma once

#include "vrml/YvAtom.h"

class YvNode;
class YvTokenReader;

// Nodes may nest this deep; a deeper file is refused with a syntax error
// instead of running the reader's recursion out of stack.
constexpr int kYvMaxNodeNesting = 1000;

namespace YvNodeReader {

// Installs these readers in the field layer's hooks (done at start-up).
void install();

// One node value with the statements before it; false with node null at the
// end of the input or before a character that cannot start a node. A node
// whose body failed comes back all the same (result false, node set): the
// caller releases it with releaseFailedNode.
bool readNodeValue(YvTokenReader& reader, YvNode*& node);
// Drops the DEF name of a node whose reading failed from the reader's scope
// and releases the node (nothing for null).
void releaseFailedNode(YvTokenReader& reader, YvNode* node);
// As readNodeValue, with its first word already read.
bool readNodeValueAfterWord(YvTokenReader& reader, const YvAtom& word, YvNode*& node);
// An optional DEF name, the type name and the body in braces.
bool readTypedNode(YvTokenReader& reader, const YvAtom& word, YvNode*& node);
// Creates the node, names it and reads its body without the braces. When the
// body fails, the input is skipped to the closing brace and the node is handed
// back (result false).
bool readNodeBody(YvTokenReader& reader, const YvAtom& typeName, const YvAtom& defName, YvNode*& node);
// The name after USE and its node; null (with an error) when there is none.
YvNode* readUseNode(YvTokenReader& reader);
bool isStatementKeyword(const YvAtom& word);
// The PROTO, EXTERNPROTO or ROUTE statement word begins; false for other words.
bool readStatement(YvTokenReader& reader, const YvAtom& word);
// Statements while the next word begins one.
bool readStatements(YvTokenReader& reader);
// One node value of a single-node file; NULL followed by more text fails.
bool readOneNode(YvTokenReader& reader, YvNode*& node);
// Raw characters up to the brace that closes the current body.
bool skipToClosingBrace(YvTokenReader& reader);
// Makes a new instance of the PROTO of that name in scope and discards it.
void instantiateProtoOnly(YvTokenReader& reader, const YvAtom& typeName);

// The PROTO and EXTERNPROTO readers, installed by the PROTO code. Each reads
// its statement after the keyword and returns the new declaration (reference
// count 0) or null.
using ProtoStatementReader = YvNode* (*)(YvTokenReader& reader);
extern ProtoStatementReader readProtoStatement;
extern ProtoStatementReader readExternProtoStatement;
// A new instance of a PROTO declaration found in scope, or null.
extern YvNode* (*newProtoInstance)(YvNode* proto, YvTokenReader& reader);

}  // namespace YvNodeReader

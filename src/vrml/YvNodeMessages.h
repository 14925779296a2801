// Every diagnostic text of the node base, the naming code and the token reader,
// with the reader's error codes. The texts are part of the program's observable
// behaviour: keep them verbatim.
#pragma once

namespace YvNodeMsg {

// Reader error codes (lastErrorCode of YvTokenReader).
constexpr int kNoMemory = 2;
constexpr int kBadHeader = 3;
constexpr int kSyntaxError = 4;
constexpr int kTypeMismatch = 5;
constexpr int kPrematureEnd = 6;
constexpr int kNotFound = 9;
constexpr int kUnknownReference = 11;
constexpr int kWarning = 12;

// Node errors: the frame wraps the function text and the message.
constexpr const char* kNodeError = "VRML error in %s(): %s\n";
constexpr const char* kRemoveNameFunction = "YvNode::removeName";
constexpr const char* kNameNotInDictionary = "Name \"%s\" (node %x) is not in dictionary";

// Token reader.
constexpr const char* kSyntaxFrame = "VRML syntax error: %s in %s:\n%s";
constexpr const char* kSyntaxFrameNoInput = "VRML syntax error: %s\n%s";
constexpr const char* kLocation = "line %3d";
constexpr const char* kNoHeader = "File does not have a valid header string";
constexpr const char* kX3dHeader = "File is X3D (%s); X3D is not read, only VRML 1.0 and VRML 2.0";
constexpr const char* kIdentifierExpected = "Identifier expected %c";


// A node field change that would make its node contain itself.
constexpr const char* kContainsItself = "%s.%s not changed: the node would contain itself";
// A file whose shared nodes and PROTOs multiply past what a walk may pass: the
// file, the node that passed the bound, the bound.
constexpr const char* kFileTooManyNodes =
    "%s: shared nodes and PROTOs multiply %s into more than %lld nodes; nothing of the file is shown";
// A file that makes more nodes than one file may: the file, the bound.
constexpr const char* kFileTooManyNodesRead =
    "%s: the file makes more than %lld nodes, more than one file may; reading stops and nothing of the file is "
    "shown";
// A file that could not be read for want of memory: the file.
constexpr const char* kFileOutOfMemory = "%s: not enough memory to read the file; nothing of it is shown";
// A walk past its bound of nodes (a graph built while the world runs): the
// bound, the first node left alone.
constexpr const char* kWalkCut =
    "Shared nodes and PROTOs multiply the world into more than %lld nodes in one walk; the walk stops at %s";
// A walk deeper than its bound of nested nodes: the bound, the first node left
// alone.
constexpr const char* kWalkTooDeep =
    "Nodes, PROTOs and inlines nest the world deeper than %d levels; the walk stops at %s";
// A saved world whose nodes nest deeper than a file may: the bound, the first
// node saved as NULL.
constexpr const char* kWrittenTooDeep = "Nodes nest deeper than a file may (%d levels); %s is saved as NULL";

// Node bodies.
constexpr const char* kBadFieldSpecifications = "Bad field specifications for node";

}  // namespace YvNodeMsg

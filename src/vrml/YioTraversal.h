// The VRML writer: a traversal whose dispatch calls each node's write slot. The
// output goes through an AStream in write mode set up for VRML text.
//
// Every node class writes itself through its Do(YioTraversal&) slot; the rules
// shared by all of them live here: DEF/USE names, field blocks with only the
// fields that differ from their defaults, interface declarations, and the
// declarations written once per file (PROTO, EXTERNPROTO, and the generated
// EXTERNPROTO of this program's own node types in VRML 2.0 output).
//
// One writer serves one file: the DEF names and declared type names it has
// written stay for its whole life. Writing changes the scene: unnamed nodes
// held in several places (a route holds both its nodes) are named "_" + type
// name, and a second node under a name already written is renamed
// "<name>_<n>" and keeps that name.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/AStream.h"
#include "vrml/YTraversal.h"
#include "vrml/YvAtom.h"
#include "vrml/YvPtrDict.h"

class YvField;
class YvFieldData;
class YvMFNode;
class YvNode;

class YioTraversal : public YTraversal {
    RT_DECLARE_TYPE()
public:
    // A null path writes to standard output.
    YioTraversal(const char* path = nullptr, const char* mode = "w");
    // Writes to a file opened by the caller, who keeps it.
    explicit YioTraversal(std::FILE* file);
    ~YioTraversal() override;

    int Dispatch(YNode* node) override;
    // A node left alone is written as NULL, so that the field or list that
    // holds it still reads.
    int LeftAlone(YNode* node) override;
    // "#VRML V2.0 utf8" or "#VRML V1.0 ascii"; 0 when not writing.
    int WriteHeader();

    // DEF or USE of node: 0 nothing written, 1 a DEF name written, 2 a USE written
    // (the caller then writes nothing else). With declareOwnType, a node of an own
    // (non-standard) type in VRML 2.0 output first gets its EXTERNPROTO.
    int WriteNodeName(YvNode* node, bool declareOwnType);
    // The generated EXTERNPROTO of an own node type: 1 written, 2 declared before.
    int WriteExternProto(YvNode* node);
    // The "fields [ type name, ... ]" declaration of VRML 1.0 output.
    void WriteFieldsList(YvFieldData* data, YvNode* node);
    // The fields and exposedFields of node that are not at their defaults (or are
    // linked by IS); one line when there is at most one and node is not a group.
    void WriteFields(YvFieldData* data, YvNode* node);
    // Field index of node: its name and value, or "IS" and the interface name.
    // False (nothing written) without a field object, or for an event without IS.
    bool WriteField(YvFieldData* data, YvNode* node, int index);
    // One declaration line per entry from first: kind, type, name, default value.
    void WriteInterface(YvFieldData* data, int first);
    // The user-declared interface of a Script node, with values and IS links.
    void WriteScriptInterface(YvFieldData* data, YvNode* node, int first);

    // Node blocks and the writing of the classes that keep their own shape.
    // Each returns what the write slot returns.
    // children, when given, writes nodes inside the block after the fields (VRML
    // 1.0 groups); the block then returns its result. A node of a type that is not
    // standard gets its field declaration in VRML 1.0 output, or in both versions
    // with declareFieldsAlways.
    int WriteNodeBlock(YvNode* node, const char* typeName, bool declareOwnType,
                       const std::function<int()>& children = nullptr, bool declareFieldsAlways = false);
    // A list of statements (scene children, PROTO body): each node after the
    // declarations it needs (WriteDeclarationsFor).
    int WriteChildren(const YvMFNode& list);
    // Writes, at statement level, the declarations that node's statement needs
    // and this file has not declared yet: the PROTO or EXTERNPROTO of every
    // instance, and the generated EXTERNPROTO of every own node type, that the
    // statement holds in the fields it writes (not inside PROTO bodies, which
    // declare for their own statements).
    void WriteDeclarationsFor(YvNode* node);
    // Before a ROUTE names node: a node that this file has not written under its
    // name yet (one that only routes hold, or an unnamed one) is written here as
    // a statement of its own, under a name that no other node of the file uses.
    void WriteRouteEnd(YvNode* node);
    // name is the declaration's type name; a declaration whose name another
    // declaration of this file already took is renamed "<name>_<n>" (and keeps
    // that name, so that its instances are written under it).
    int WriteProto(YvNode* proto, YvAtom& name, YvFieldData* interface, YvMFNode& body, YvMFNode* routes);
    int WriteExternProtoDeclaration(YvNode* proto, YvAtom& name, YvFieldData* interface, YvField& urls);
    // declaration: the PROTO or EXTERNPROTO node, written before the first instance.
    int WriteProtoInstance(YvNode* instance, YvNode* declaration);
    int WriteScript(YvNode* script);
    // The event IS lines of a PROTO body node.
    void WriteEventIsLinks(YvNode* node);

    // Counts the nodes that writing start (a world, a statement) writes, once
    // per start; the writer calls it for each node it starts from.
    void CountUsesFrom(YvNode* start);

    // The second URL of generated EXTERNPROTOs: a node library on a web server.
    static const char* protoLibraryUrl;

    int32_t word0io = 10;
    float float0io = 1.0f;
    uint8_t vrml2 = 0;
    uint8_t minimize = 0;
    YvPtrDict defNames;    // name atom -> node written under that DEF name
    YvPtrDict protoNames;  // type name atom -> declaration written under it in this file
    YvNode* currentProto = nullptr;
    int32_t word1io = 0;
    int32_t updateInlineBoxes = 1;
    int32_t word2io = 0;
    std::unique_ptr<AStream> stream;
    // When set, the addresses in URL fields (url, the Background urls, VRML
    // 1.0 filename and the name of WWWInline and WWWAnchor, EXTERNPROTO url
    // lists) are written as it returns them; the scene keeps its own. A
    // world saved away from the folder it was read from keeps its textures,
    // inlines and links so.
    std::function<std::string(const char*)> resolveUrl;

private:
    // Type names declared, in order: those declared inside a PROTO body are
    // forgotten when the body ends, since they are in scope only there.
    std::vector<const char*> declared_;
    // DEF names written, in order: those written inside the default values of
    // an interface are forgotten after it, since they are in scope only there.
    std::vector<const char*> defined_;
    // How often each node is written in this file, counted over each node the
    // writer starts from (a world, a statement, a PROTO body node) before it is
    // written: a node written more than once gets a name, so that its later
    // places USE it. References from outside the file (the browser's lists of
    // viewpoints, inlines, ...) do not count.
    std::unordered_map<const YvNode*, int32_t> uses_;
    int32_t dispatchDepth_ = 0;
    bool saidTooDeep_ = false;
    void countUses(YvNode* start);
    void countRouteUses(const YvMFNode& routes);
    bool writtenMoreThanOnce(YvNode* node) const;
    void setUpStream();
    // False when proto was written already; otherwise enters its name, renaming
    // it first when the name is taken.
    bool claimProtoName(YvNode* proto, YvAtom& name);
    void declareName(const YvAtom& name, void* declaration);
    void collectDeclarations(YvNode* start, YvPtrDict& seen);
    void collectFieldDeclarations(YvField* field, YvPtrDict& seen);
    // field's value; a URL field's addresses through resolveUrl when it is set.
    // typeName: the node's type name (null for declarations).
    void writeFieldValue(const char* typeName, const YvAtom& name, YvField* field);
    // The interface entry name that field's IS link names; empty when none.
    YvAtom isLinkName(YvField* field) const;
};

// A writer type of its own for other output formats; it writes as YioTraversal does.
class YPovIoTraversal : public YioTraversal {
    RT_DECLARE_TYPE()
public:
    YPovIoTraversal(const char* path = nullptr, const char* mode = "w") : YioTraversal(path, mode) {}
};

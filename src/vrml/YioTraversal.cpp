#include "vrml/YioTraversal.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/Reporter.h"
#include "vrml/YvConnection.h"
#include "vrml/YvField.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvNodeReader.h"
#include "vrml/YvProto.h"
#include "vrml/YvRoute.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/YvScene.h"

RT_DEFINE_TYPE(YioTraversal, YTraversal);
RT_DEFINE_TYPE(YPovIoTraversal, YioTraversal);

const char* YioTraversal::protoLibraryUrl = "http://www.quenfield.com/tovel/nodes.wrl#";

namespace {

constexpr const char* kOwnTypeUrn = "urn:inet:quenfield:node:";
constexpr const char* kLocalLibrary = "nodes.wrl#";

bool isProtoIsLink(const YvConnection* connection, const void*) {
    return connection->IsA(&YvProtoIsConnection::classType);
}

bool isFieldKind(int32_t kind) { return kind == kYvField || kind == kYvExposedField; }

const RtType* groupType() {
    static const RtType* type = RtType::FindByName("Yv2Group");
    return type;
}

}  // namespace

YioTraversal::YioTraversal(const char* path, const char* mode) : stream(std::make_unique<AStream>(path, mode)) {
    setUpStream();
}

YioTraversal::YioTraversal(std::FILE* file) : stream(std::make_unique<AStream>(file, AStream::kWrite)) {
    setUpStream();
}

void YioTraversal::setUpStream() {
    maxVisits = INT64_MAX;
    stream->plainTriples = 1;
    stream->blockOpen = '{';
    stream->blockClose = '}';
    stream->arrayOpen = '[';
    stream->arrayClose = ']';
    stream->separator = ',';
    stream->commentChar = '#';
    // The reader takes a backslash before a quote or a backslash as an escape.
    stream->escapeBackslash = 1;
}

YioTraversal::~YioTraversal() = default;

int YioTraversal::Dispatch(YNode* node) {
    if (dispatchDepth_ == 0 && stream && stream->IsWriting())
        if (auto* start = dynamic_cast<YvNode*>(node)) CountUsesFrom(start);
    // A node nested deeper than a file may nest (a graph a script built) is
    // saved as NULL, so that the file reads back; said once for the file.
    if (dispatchDepth_ >= kYvMaxNodeNesting - 1 && stream && stream->IsWriting()) {
        if (!saidTooDeep_) {
            saidTooDeep_ = true;
            auto* cut = dynamic_cast<YvNode*>(node);
            const char* name = !cut ? "" : cut->getName().isEmpty() ? cut->getTypeName() : cut->getName().getString();
            ReportWarning(theReporter, YvNodeMsg::kWrittenTooDeep, kYvMaxNodeNesting, name);
        }
        return LeftAlone(node);
    }
    ++dispatchDepth_;
    const int result = node->Do(*this);
    --dispatchDepth_;
    return result;
}

int YioTraversal::LeftAlone(YNode*) {
    if (stream && stream->IsWriting()) stream->Keyword("NULL");
    return 0;
}

// ---------------------------------------------------------------------------
// Uses of nodes in the file.

void YioTraversal::CountUsesFrom(YvNode* start) {
    if (uses_.count(start)) return;
    // A world writes its PROTO bodies and its statements.
    if (start->IsA(&YvScene::classType)) {
        auto* scene = static_cast<YvScene*>(start);
        uses_[start] = 1;
        for (int i = 0; i < scene->protos.getNum(); ++i) countUses(scene->protos.get1Value(i));
        for (int i = 0; i < scene->children.getNum(); ++i) countUses(scene->children.get1Value(i));
        countRouteUses(scene->routes);
        return;
    }
    countUses(start);
}

// A ROUTE names the written nodes it joins: each end counts as one more use.
void YioTraversal::countRouteUses(const YvMFNode& routes) {
    for (int i = 0; i < routes.getNum(); ++i) {
        auto* route = dynamic_cast<YvRoute*>(routes.get1Value(i));
        if (!route) continue;
        for (YvNode* end : {route->getFrom(), route->getTo()}) {
            const auto found = uses_.find(end);
            if (found != uses_.end()) ++found->second;
        }
    }
}

// Follows what the writer writes: the values of the fields not at their
// defaults, the children VRML 1.0 groups keep of their own and PROTO bodies;
// not the loaded content of inlines. The nodes still to follow wait on a list
// of their own, so that a graph of any depth is counted.
void YioTraversal::countUses(YvNode* start) {
    std::vector<YvNode*> pending{start};
    std::vector<YvProto*> protos;  // their routes count once their bodies are counted
    auto follow = [&pending](YvField* field) {
        if (field->IsA(&YvSFNode::classType)) {
            pending.push_back(static_cast<YvSFNode*>(field)->getValue());
        } else if (field->IsA(&YvMFNode::classType)) {
            auto* list = static_cast<YvMFNode*>(field);
            for (int k = list->getNum() - 1; k >= 0; --k) pending.push_back(list->get1Value(k));
        }
    };
    while (!pending.empty()) {
        YvNode* node = pending.back();
        pending.pop_back();
        if (!node || uses_[node]++ > 0) continue;
        if (node->IsA(&YvScene::classType)) continue;
        if (node->IsA(&YvProto::classType)) {
            auto* proto = static_cast<YvProto*>(node);
            protos.push_back(proto);
            for (int i = proto->body.getNum() - 1; i >= 0; --i) pending.push_back(proto->body.get1Value(i));
            continue;
        }
        YvFieldData* data = node->getFieldData();
        const int count = data ? data->getNumFields() : 0;
        bool nodeFields = false;
        for (int i = 0; i < count; ++i) {
            if (!isFieldKind(data->getEntry(i)->kind)) continue;
            YvField* field = node->getField(i);
            if (field && (field->IsA(&YvSFNode::classType) || field->IsA(&YvMFNode::classType))) {
                nodeFields = true;
                if (!field->isDefault()) follow(field);
            }
        }
        // VRML 1.0 groups and nodes of unknown type keep children of their own;
        // other groups answer for their children field, counted above.
        if (!nodeFields && !node->childrenAreLoaded())
            for (int k = node->getNumChildren() - 1; k >= 0; --k) pending.push_back(node->getChild(k));
    }
    for (YvProto* proto : protos) countRouteUses(proto->routes);
}

// A node the counts never reached (written from outside the nodes counted)
// is taken as shared when anything else holds it.
bool YioTraversal::writtenMoreThanOnce(YvNode* node) const {
    const auto found = uses_.find(node);
    return found != uses_.end() ? found->second > 1 : node->getRefCount() > 1;
}

int YioTraversal::WriteHeader() {
    if (!stream->IsWriting()) return 0;
    return stream->WriteComment(vrml2 ? "VRML V2.0 utf8" : "VRML V1.0 ascii");
}

// ---------------------------------------------------------------------------
// Names and declarations.

int YioTraversal::WriteNodeName(YvNode* node, bool declareOwnType) {
    if (!stream->IsWriting()) return 0;
    if (vrml2 && declareOwnType && !node->hasFlag(YvNode::kStandardNode)) WriteExternProto(node);
    if (node->getName().isEmpty() && writtenMoreThanOnce(node)) {
        std::string name = std::string("_") + node->getTypeName();
        node->setName(YvAtom(name.c_str()), true);
    }
    YvAtom name = node->getName();
    if (name.isEmpty()) return 0;
    void* written = nullptr;
    if (defNames.find(name.getString(), written)) {
        if (written == node) {
            stream->Keyword("USE");
            stream->WriteToken(name.getString());
            return 2;
        }
        // Another node was written under this name: this one gets the first free
        // "<name>_<n>" and keeps it, so that later USEs and ROUTEs find it.
        YvAtom base = name;
        for (int n = 1;; ++n) {
            std::string candidate = std::string(base.getString()) + "_" + std::to_string(n);
            YvAtom atom(candidate.c_str());
            if (!defNames.contains(atom.getString())) {
                node->setName(atom, true);
                break;
            }
        }
        name = node->getName();
    }
    stream->Keyword("DEF");
    stream->WriteToken(name.getString());
    defNames.enter(name.getString(), node);
    defined_.push_back(name.getString());
    return 1;
}

int YioTraversal::WriteExternProto(YvNode* node) {
    YvAtom type(node->getTypeName());
    if (protoNames.contains(type.getString())) return 2;
    AStream& s = *stream;
    s.WriteToken("EXTERNPROTO");
    s.WriteToken(type.getString());
    s.IoChar('[');
    s.indent++;
    s.pendingLineBreak = 1;
    if (YvFieldData* data = node->getFieldData()) WriteInterface(data, 0);
    s.indent--;
    s.IoChar(']');
    s.pendingLineBreak = 1;
    // The URL list as the list value of a declared EXTERNPROTO is written, so
    // that the declaration reads back and writes again unchanged.
    s.IoChar(' ');
    s.IoChar('[');
    s.WriteQuoted((std::string(kOwnTypeUrn) + type.getString()).c_str());
    s.IoChar(',');
    s.WriteQuoted((std::string(protoLibraryUrl) + type.getString()).c_str());
    s.IoChar(',');
    s.WriteQuoted((std::string(kLocalLibrary) + type.getString()).c_str());
    s.IoChar(']');
    s.pendingLineBreak = 1;
    declareName(type, const_cast<char*>(type.getString()));
    return 1;
}

void YioTraversal::declareName(const YvAtom& name, void* declaration) {
    if (!protoNames.contains(name.getString())) declared_.push_back(name.getString());
    protoNames.enter(name.getString(), declaration);
}

YvAtom YioTraversal::isLinkName(YvField* field) const {
    auto* link = static_cast<YvProtoIsConnection*>(field->findConnection(isProtoIsLink, nullptr));
    if (!link || !yvReaderHooks.protoInterface) return YvAtom();
    YvFieldData* interface = yvReaderHooks.protoInterface(link->proto);
    if (!interface || link->interfaceIndex < 0 || link->interfaceIndex >= interface->getNumFields()) return YvAtom();
    return interface->getEntry(link->interfaceIndex)->name;
}

// ---------------------------------------------------------------------------
// Field blocks.

namespace {

// A field value: SFNode fields hand over to their node, everything else writes
// itself.
void writeValue(YioTraversal& writer, YvField* field) {
    if (field->IsA(&YvSFNode::classType)) {
        YvNode* node = static_cast<YvSFNode*>(field)->getValue();
        if (node) node->Traverse(&writer);
        else writer.stream->Keyword("NULL");
        return;
    }
    field->Do(writer);
}

// True for the fields that hold addresses of other files: url (and the six of
// Background), and in VRML 1.0 Texture2's filename and the name of
// WWWInline and WWWAnchor.
bool isUrlField(const char* typeName, const YvAtom& name, const YvField* field) {
    static const char* const kNames[] = {"url",     "backUrl",  "bottomUrl", "frontUrl",
                                         "leftUrl", "rightUrl", "topUrl",    "filename"};
    const int type = field->getType();
    if (type != kYvMFString && type != kYvSFString) return false;
    const char* n = name.getString();
    if (!n) return false;
    for (const char* known : kNames)
        if (std::strcmp(n, known) == 0) return true;
    return std::strcmp(n, "name") == 0 && typeName &&
           (std::strcmp(typeName, "WWWInline") == 0 || std::strcmp(typeName, "WWWAnchor") == 0);
}

// VRML 1.0 declares the family of FontStyle an enumeration: a value that is
// one of its names is written as the bare name, which other browsers require.
// Any other family (a face name this program takes as well) stays quoted.
bool isFontFamilyName(const char* typeName, const YvAtom& name, YvField* field) {
    if (!typeName || std::strcmp(typeName, "FontStyle") != 0 || field->getType() != kYvSFString) return false;
    if (!name.getString() || std::strcmp(name.getString(), "family") != 0) return false;
    const char* value = static_cast<YvSFString*>(field)->getValue();
    for (const char* family : {"SERIF", "SANS", "TYPEWRITER"})
        if (std::strcmp(value, family) == 0) return true;
    return false;
}

}  // namespace

void YioTraversal::writeFieldValue(const char* typeName, const YvAtom& name, YvField* field) {
    if (!vrml2 && isFontFamilyName(typeName, name, field)) {
        stream->WriteToken(static_cast<YvSFString*>(field)->getValue());
        return;
    }
    if (!resolveUrl || !isUrlField(typeName, name, field)) {
        writeValue(*this, field);
        return;
    }
    // A copy holds the resolved addresses; the scene keeps its own.
    if (field->getType() == kYvSFString) {
        YvSFString resolved;
        resolved.setValue(resolveUrl(static_cast<YvSFString*>(field)->getValue()).c_str());
        resolved.Do(*this);
        return;
    }
    auto* urls = static_cast<YvMFString*>(field);
    std::vector<std::string> list;
    for (int32_t i = 0; i < urls->getNum(); ++i) list.push_back(resolveUrl(urls->getString(i)));
    YvMFString resolved;
    resolved.setValues(&list);
    resolved.Do(*this);
}

void YioTraversal::WriteFieldsList(YvFieldData* data, YvNode*) {
    AStream& s = *stream;
    s.NewLine();
    s.Keyword("fields");
    s.IoChar('[');
    s.indent++;
    for (int i = 0; i < data->getNumFields(); ++i) {
        YvFieldEntry* entry = data->getEntry(i);
        if (i > 0) s.IoChar(',');
        if (i % 5 == 4) s.NewLine();
        s.WriteToken(entry->getTypeName());
        s.WriteToken(entry->name.getString());
    }
    s.indent--;
    s.IoChar(']');
}

void YioTraversal::WriteFields(YvFieldData* data, YvNode* node) {
    if (!data) return;
    AStream& s = *stream;
    int n = data->getNumFields();
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (!isFieldKind(data->getEntry(i)->kind)) continue;
        YvField* field = node->getField(i);
        if (field && !field->isDefault()) ++count;
    }
    const RtType* group = groupType();
    bool oneLine = count == 0 || (count <= 1 && !(group && node->IsA(group)));
    for (int i = 0; i < n; ++i) {
        YvFieldEntry* entry = data->getEntry(i);
        if (!isFieldKind(entry->kind)) continue;
        YvField* field = node->getField(i);
        if (!field) continue;
        YvAtom link = isLinkName(field);
        if (field->isDefault() && link.isEmpty()) continue;
        if (!oneLine) s.NewLine();
        s.WriteToken(entry->name.getString());
        if (!link.isEmpty()) {
            s.WriteToken("IS");
            s.WriteToken(link.getString());
        } else {
            writeFieldValue(node->getTypeName(), entry->name, field);
        }
    }
    if (!oneLine) s.pendingLineBreak = 1;
}

bool YioTraversal::WriteField(YvFieldData* data, YvNode* node, int index) {
    YvField* field = node->getField(index);
    if (!field) return false;
    YvFieldEntry* entry = data->getEntry(index);
    YvAtom link = isLinkName(field);
    if (!isFieldKind(entry->kind) && link.isEmpty()) return false;
    stream->WriteToken(entry->name.getString());
    if (!link.isEmpty()) {
        stream->WriteToken("IS");
        stream->WriteToken(link.getString());
    } else {
        writeFieldValue(node->getTypeName(), entry->name, field);
    }
    return true;
}

void YioTraversal::WriteInterface(YvFieldData* data, int first) {
    // The DEF names the default values give are the interface's own: a node
    // that the file holds elsewhere as well is written there again.
    const size_t outerNames = defined_.size();
    for (int i = first; i < data->getNumFields(); ++i) {
        YvFieldEntry* entry = data->getEntry(i);
        stream->WriteToken(entry->getKindName());
        stream->WriteToken(entry->getTypeName());
        stream->WriteToken(entry->name.getString());
        if (entry->defaultValue) writeFieldValue(nullptr, entry->name, entry->defaultValue);
        stream->NewLine();
    }
    while (defined_.size() > outerNames) {
        defNames.remove(defined_.back());
        defined_.pop_back();
    }
}

namespace {

YvAtom interfaceName(YvProto* proto, int32_t index) {
    if (!yvReaderHooks.protoInterface) return YvAtom();
    YvFieldData* interface = yvReaderHooks.protoInterface(proto);
    if (!interface || index < 0 || index >= interface->getNumFields()) return YvAtom();
    return interface->getEntry(index)->name;
}

// The interface entry that a node-level IS link of node names for its field
// index: an event link, or the field link that a field linked to a PROTO
// field carries alone. Empty when there is none.
YvAtom nodeIsLinkName(YvNode* node, int index) {
    for (YvConnection* c = node->getIncoming(); c; c = c->next) {
        if (auto* event = dynamic_cast<YvProtoEventIsConnection*>(c); event && event->bodyIndex == index)
            return interfaceName(event->proto, event->interfaceIndex);
        if (auto* field = dynamic_cast<YvProtoFieldIsConnection*>(c); field && field->bodyIndex == index)
            return interfaceName(field->proto, field->interfaceIndex);
    }
    return YvAtom();
}

}  // namespace

void YioTraversal::WriteEventIsLinks(YvNode* node) {
    // The reader puts each new link at the front of the list: the links are
    // written oldest first, in the order they were read, so that a written file
    // reads back to the same list.
    std::vector<YvProtoEventIsConnection*> links;
    for (YvConnection* c = node->getIncoming(); c; c = c->next)
        if (c->IsA(&YvProtoEventIsConnection::classType)) links.push_back(static_cast<YvProtoEventIsConnection*>(c));
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        YvProtoEventIsConnection* link = *it;
        YvFieldEntry* entry = node->getFieldEntry(link->bodyIndex);
        YvAtom target = interfaceName(link->proto, link->interfaceIndex);
        if (!entry || target.isEmpty()) continue;
        // A field linked to the same entry carries the link in its own line.
        YvField* field = isFieldKind(entry->kind) ? node->getField(link->bodyIndex) : nullptr;
        if (field && isLinkName(field) == target) continue;
        // The event under the name it was read with ("set_children" stays so).
        stream->WriteToken(link->bodyName.isEmpty() ? entry->name.getString() : link->bodyName.getString());
        stream->WriteToken("IS");
        stream->WriteToken(target.getString());
        stream->pendingLineBreak = 1;
    }
}

void YioTraversal::WriteScriptInterface(YvFieldData* data, YvNode* node, int first) {
    AStream& s = *stream;
    for (int i = first; i < data->getNumFields(); ++i) {
        YvFieldEntry* entry = data->getEntry(i);
        s.WriteToken(entry->getKindName());
        s.WriteToken(entry->getTypeName());
        YvAtom target = nodeIsLinkName(node, i);
        if (!target.isEmpty()) {
            s.WriteToken(entry->name.getString());
            s.WriteToken("IS");
            s.WriteToken(target.getString());
        } else if (!WriteField(data, node, i)) {
            s.WriteToken(entry->name.getString());
        }
        s.pendingLineBreak = 1;
    }
}

// ---------------------------------------------------------------------------
// Node shapes.

int YioTraversal::WriteNodeBlock(YvNode* node, const char* typeName, bool declareOwnType,
                                 const std::function<int()>& children, bool declareFieldsAlways) {
    if (WriteNodeName(node, declareOwnType) == 2) return 2;
    AStream& s = *stream;
    YvFieldData* data = node->getFieldData();
    s.Keyword(typeName);
    s.IoChar('{');
    s.indent++;
    if ((!vrml2 || declareFieldsAlways) && !node->hasFlag(YvNode::kStandardNode) && data) {
        WriteFieldsList(data, node);
        s.pendingLineBreak = 1;
    }
    WriteEventIsLinks(node);
    WriteFields(data, node);
    int result = 1;
    if (children) {
        s.pendingLineBreak = 1;
        result = children();
    }
    s.indent--;
    s.IoChar('}');
    return result;
}

int YioTraversal::WriteChildren(const YvMFNode& list) {
    int result = 0;
    for (int i = 0; i < list.getNum(); ++i) {
        YvNode* node = list.get1Value(i);
        if (!node) continue;
        WriteDeclarationsFor(node);
        result = node->Traverse(this);
        stream->pendingLineBreak = 1;
    }
    return result;
}

void YioTraversal::WriteRouteEnd(YvNode* node) {
    if (!node || !stream->IsWriting()) return;
    void* written = nullptr;
    if (!node->getName().isEmpty() && defNames.find(node->getName().getString(), written) && written == node) return;
    if (node->getName().isEmpty()) node->setName(YvAtom((std::string("_") + node->getTypeName()).c_str()), true);
    stream->pendingLineBreak = 1;
    WriteDeclarationsFor(node);
    node->Traverse(this);
    stream->pendingLineBreak = 1;
}

bool YioTraversal::claimProtoName(YvNode* proto, YvAtom& name) {
    void* written = nullptr;
    if (protoNames.find(name.getString(), written)) {
        if (written == proto) return false;
        // Two declarations of one name (a redefinition, or the same name in
        // different scopes): the later one gets the first free "<name>_<n>".
        YvAtom base = name;
        for (int n = 1;; ++n) {
            std::string candidate = std::string(base.getString()) + "_" + std::to_string(n);
            YvAtom atom(candidate.c_str());
            if (!protoNames.contains(atom.getString())) {
                name = atom;
                if (proto->getName() == base) proto->setName(atom, true);
                break;
            }
        }
    }
    declareName(name, proto);
    return true;
}

int YioTraversal::WriteProto(YvNode* proto, YvAtom& name, YvFieldData* interface, YvMFNode& body,
                             YvMFNode* routes) {
    if (!claimProtoName(proto, name)) return 2;
    AStream& s = *stream;
    // Node values of the interface defaults need their declarations first.
    if (interface) {
        YvPtrDict seen;
        for (int i = 0; i < interface->getNumFields(); ++i)
            if (YvField* value = interface->getEntry(i)->defaultValue) collectFieldDeclarations(value, seen);
    }
    const size_t outerDeclarations = declared_.size();
    YvNode* outer = currentProto;
    currentProto = proto;
    s.WriteToken("PROTO");
    s.WriteToken(name.getString());
    s.IoChar('[');
    s.indent++;
    if (interface) WriteInterface(interface, 0);
    s.indent--;
    s.IoChar(']');
    s.pendingLineBreak = 1;
    s.IoChar('{');
    s.indent++;
    WriteChildren(body);
    if (routes)
        for (int i = 0; i < routes->getNum(); ++i)
            if (YvNode* route = routes->get1Value(i)) route->Traverse(this);
    s.indent--;
    s.IoChar('}');
    currentProto = outer;
    // What the body declared is out of scope after it.
    while (declared_.size() > outerDeclarations) {
        protoNames.remove(declared_.back());
        declared_.pop_back();
    }
    s.pendingLineBreak = 1;
    return 1;
}

void YioTraversal::collectFieldDeclarations(YvField* field, YvPtrDict& seen) {
    if (field->IsA(&YvSFNode::classType)) {
        collectDeclarations(static_cast<YvSFNode*>(field)->getValue(), seen);
    } else if (field->IsA(&YvMFNode::classType)) {
        auto* list = static_cast<YvMFNode*>(field);
        for (int k = 0; k < list->getNum(); ++k) collectDeclarations(list->get1Value(k), seen);
    }
}

void YioTraversal::WriteDeclarationsFor(YvNode* node) {
    if (!stream->IsWriting()) return;
    YvPtrDict seen;
    collectDeclarations(node, seen);
}

// In the order the nodes are written (each node before what it holds, in the
// order of its fields), with the nodes still to visit on a list of their own,
// so that a graph of any depth is followed.
void YioTraversal::collectDeclarations(YvNode* start, YvPtrDict& seen) {
    std::vector<YvNode*> pending{start};
    std::vector<YvNode*> held;  // one node's, in order, pushed in reverse
    while (!pending.empty()) {
        YvNode* node = pending.back();
        pending.pop_back();
        if (!node || seen.contains(node)) continue;
        seen.insert(node);
        // Loaded inline content and scenes are not written; PROTO bodies
        // declare for themselves.
        if (node->IsA(&YvScene::classType) || node->IsA(&YvProto::classType)) continue;
        if (node->IsA(&YvProtoInstance::classType)) {
            if (YvNode* declaration = static_cast<YvProtoInstance*>(node)->getProtoNode()) declaration->Do(*this);
        } else if (vrml2 && !node->hasFlag(YvNode::kStandardNode) && !node->isWrittenWithoutNodeBlock()) {
            // As the node block of an own type would (Scripts and nodes of
            // unknown type are written without one).
            WriteExternProto(node);
        }
        held.clear();
        YvFieldData* data = node->getFieldData();
        const int count = data ? data->getNumFields() : 0;
        for (int i = 0; i < count; ++i) {
            if (!isFieldKind(data->getEntry(i)->kind)) continue;
            YvField* field = node->getField(i);
            if (!field || field->isDefault()) continue;
            if (field->IsA(&YvSFNode::classType)) {
                held.push_back(static_cast<YvSFNode*>(field)->getValue());
            } else if (field->IsA(&YvMFNode::classType)) {
                auto* list = static_cast<YvMFNode*>(field);
                for (int k = 0; k < list->getNum(); ++k) held.push_back(list->get1Value(k));
            }
        }
        // VRML 1.0 groups and nodes of unknown type keep children of their own.
        if (!node->childrenAreLoaded())
            for (int k = 0; k < node->getNumChildren(); ++k) held.push_back(node->getChild(k));
        pending.insert(pending.end(), held.rbegin(), held.rend());
    }
}

int YioTraversal::WriteExternProtoDeclaration(YvNode* proto, YvAtom& name, YvFieldData* interface,
                                              YvField& urls) {
    if (!claimProtoName(proto, name)) return 2;
    AStream& s = *stream;
    s.WriteToken("EXTERNPROTO");
    s.WriteToken(name.getString());
    s.IoChar('[');
    s.pendingLineBreak = 1;
    s.indent++;
    if (interface) WriteInterface(interface, 0);
    s.indent--;
    s.IoChar(']');
    s.pendingLineBreak = 1;
    writeFieldValue(nullptr, YvAtom("url"), &urls);
    s.pendingLineBreak = 1;
    return 1;
}

int YioTraversal::WriteProtoInstance(YvNode* instance, YvNode* declaration) {
    if (declaration) declaration->Do(*this);
    if (WriteNodeName(instance, false) == 2) return 2;
    AStream& s = *stream;
    YvFieldData* data = instance->getFieldData();
    s.Keyword(instance->getTypeName());
    s.IoChar('{');
    s.indent++;
    if (!vrml2 && data) {
        WriteFieldsList(data, instance);
        s.pendingLineBreak = 1;
    }
    WriteEventIsLinks(instance);
    WriteFields(data, instance);
    s.indent--;
    s.IoChar('}');
    return 1;
}

int YioTraversal::WriteScript(YvNode* script) {
    if (WriteNodeName(script, false) == 2) return 2;
    AStream& s = *stream;
    YvFieldData* data = script->getFieldData();
    s.Keyword(script->getTypeName());
    s.IoChar('{');
    s.indent++;
    s.pendingLineBreak = 1;
    if (data) {
        WriteScriptInterface(data, script, 3);
        // url, directOutput and mustEvaluate.
        for (int i = 0; i < 3 && i < data->getNumFields(); ++i) {
            YvField* field = script->getField(i);
            if (!field || (field->isDefault() && isLinkName(field).isEmpty())) continue;
            if (WriteField(data, script, i)) s.pendingLineBreak = 1;
        }
    }
    s.indent--;
    s.IoChar('}');
    return 0;
}

// ---------------------------------------------------------------------------
// Write slots of the core classes and of the multi-value fields.

int YNode::Do(YioTraversal& t) { return io(*t.stream); }

int YvNode::Do(YioTraversal& t) { return t.WriteNodeBlock(this, getTypeName(), true); }

int YvMField::Do(YioTraversal& writer) {
    AStream& s = *writer.stream;
    if (IsA(&YvMFNode::classType)) {
        auto* list = static_cast<YvMFNode*>(this);
        if (num_ == 0) {
            s.IoChar('[');
            s.IoChar(']');
        } else if (num_ == 1) {
            if (YvNode* node = list->get1Value(0)) node->Traverse(&writer);
            else s.Keyword("NULL");
        } else {
            s.IoChar(' ');
            s.IoChar('[');
            s.indent++;
            for (int32_t i = 0; i < num_; ++i) {
                if (i > 0) s.IoChar(',');
                s.pendingLineBreak = 1;
                if (YvNode* node = list->get1Value(i)) node->Traverse(&writer);
                else s.Keyword("NULL");
            }
            s.pendingLineBreak = 1;
            s.indent--;
            s.IoChar(']');
        }
        return 1;
    }
    if (num_ == 0) {
        s.IoChar(' ');
        s.IoChar('[');
        s.IoChar(']');
        return 1;
    }
    if (num_ == 1) return io1Value(s, 0);
    s.IoChar(' ');
    s.IoChar('[');
    s.indent++;
    if (num_ > 4) s.pendingLineBreak = 1;
    for (int32_t i = 0; i < num_; ++i) {
        if (i > 0) s.IoChar(',');
        if (i > 0 && i % 4 == 0) s.pendingLineBreak = 1;
        io1Value(s, i);
    }
    s.indent--;
    s.IoChar(']');
    return 1;
}

// PROTO definitions and their instances. A PROTO statement defines a node type:
// an interface of fields and events and a body of nodes and ROUTEs whose fields
// are tied to the interface by IS. An instance owns one field per interface
// entry and, once built, its own body: body nodes touched by IS links (directly,
// through node-valued fields or through routes from sensors and scripts) are
// copied per instance, all others are shared by every instance.
#pragma once

#include <cstdint>
#include <vector>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNameScope.h"
#include "vrml/YvNode.h"

class YvRoute;
class YvProtoInstance;
class YvSFNode;

class YvProto : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvProto();
    ~YvProto() override;

    // Reads a PROTO statement after its keyword; the new PROTO (entered in the
    // reader's scope, reference count as the scope left it) or null.
    static YvProto* read(YvTokenReader& reader);

    // The interface is the node's field table; a definition has no field
    // objects of its own.
    YvFieldData* getFieldData() override { return &interface; }
    YvField* getField(int index) override;
    using YvNode::getField;
    const char* getTypeName() const override { return protoName.getString(); }
    // A node of this PROTO's type: an instance (an EXTERNPROTO may answer with
    // a built-in node).
    virtual YvNode* newProtoInstance();
    // A definition of the same class with the same name and a copy of the
    // interface, without body or routes.
    YvNode* newInstance() override;

    // The definition to build instances from: this PROTO (an EXTERNPROTO
    // answers with its loaded definition and may start loading it).
    virtual YvProto* getProto(YTraversal* traversal);
    virtual YvProto* getProto();
    // Takes the base URL of the scene that declares it: an EXTERNPROTO
    // resolves its URLs against it; a PROTO has no use for it.
    virtual void setDeclarationBaseUrl(const char*) {}
    // The PROTO declaration, once per file.
    int Do(YioTraversal& t) override;

    // Records a ROUTE of the body without connecting it; true.
    bool addRoute(YvNode* from, int32_t fromIndex, YvNode* to, int32_t toIndex);
    // Records the IS link of node's field or event fieldIndex to the interface
    // entry interfaceName of the reader's PROTO. Reports a missing or mistyped
    // entry and goes on; false only when there is no PROTO being read.
    static bool addIsLink(YvTokenReader& reader, YvNode* node, int32_t fieldIndex, const YvAtom& eventName,
                          const YvAtom& interfaceName);

    // The nodes an instance's body is walked as (each shared node and nested
    // PROTO body as often as it is met), counted on first use; past
    // YvNodeCycles::MaxWalkedNodes(), instances are built empty and this says
    // so once.
    bool multipliesTooMuch();

    YvAtom protoName;
    YvMFNode body;
    YvFieldData interface;
    YvNameScope scope;
    YvMFNode routes;

private:
    int64_t walkedNodes_ = -1;
    bool saidTooMuch_ = false;
};

class YvProtoInstance : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvProtoInstance();
    explicit YvProtoInstance(YvProto* definition);
    ~YvProtoInstance() override;

    YvFieldData* getFieldData() override;
    YvField* getField(int index) override;
    using YvNode::getField;
    const char* getTypeName() const override;
    YvNode* newInstance() override;
    bool needsInstanceCopy(YvPtrDict& visited) override;
    int OnChanged() override { return 1; }
    YvNode* effectiveNode() override;
    YvNode* effectiveNode(YTraversal* traversal) override;

    int Do(YTraversal& t) override;
    int Do(YPathTraversal& t) override;
    // The declaration first (once per file), then the instance's own fields.
    int Do(YioTraversal& t) override;

    // Builds the body from the definition; false while no definition is at
    // hand (an EXTERNPROTO still loading), to be tried again later.
    bool instantiate(YTraversal* traversal);
    void uninstantiate();
    // Rebuilds the fields from the interface defaults.
    void refreshFields();
    bool isInstantiated() const { return instantiated_; }
    YvProto* getProtoNode() const { return proto_.get(); }
    // A pick inside the instance's body reports the instance.
    bool isSubsceneRoot() const override { return true; }

    // The instance's field index for an interface index of the definition.
    int32_t mapFieldIndex(int32_t interfaceIndex) const;

    // Copying of the definition's body into this instance; the dictionary maps
    // source nodes to their copies.
    YvNode* copyNode(YvPtrDict& copies, YvNode* node);
    void copyNodeList(YvPtrDict& copies, const YvMFNode& source, YvMFNode& target);
    void copyNodeField(YvPtrDict& copies, const YvSFNode& source, YvSFNode& target);
    bool copyRoute(YvPtrDict& copies, YvRoute* route);

    YvMFNode body;

private:
    int walkBody(YTraversal& t, bool withPath);
    void buildFields();

    YvRef<YvProto> proto_;
    YvFieldList fields_;
    std::vector<int32_t> fieldMap_;
    bool instantiated_ = false;
    YBrowserServices* copyBrowser_ = nullptr;
    // The definitions of the instances whose bodies this instance was copied
    // from, outermost first; empty for an instance of the world. An
    // EXTERNPROTO can name a PROTO whose body uses that EXTERNPROTO again, so
    // that each instance would make the next without end: an instance of a
    // definition already among its makers, or nested deeper than inlines may
    // be, keeps an empty body.
    std::vector<YvRef<YvProto>> makers_;
    YvProto* makingFrom_ = nullptr;  // the definition being copied by instantiate

public:
    static constexpr size_t kMaxNesting = 32;
};

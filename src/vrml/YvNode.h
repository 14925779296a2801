// The base of every VRML node: an intrusive reference count, an interned DEF
// name, the parents that hold the node through SFNode fields, the owning
// browser, a word of flag bits, field access through the class's static field
// table, and the incoming connections (back-references of routes that end here
// and the IS records of PROTO bodies).
#pragma once

#include <cstdint>

#include "vrml/YNode.h"
#include "vrml/YvAtom.h"
#include "vrml/YvField.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvPtrList.h"

class Box3;
class Matrix4;
class YBrowserServices;
class YTraversal;
class YvConnection;
class YvFieldData;
class YvFieldEntry;
class YvMFNode;
class YvPtrDict;
class YvTokenReader;

class YvNode : public YNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // Flag bits.
    static constexpr uint32_t kChanged = 0x01;        // set by setChanged and OnChanged
    static constexpr uint32_t kStandardNode = 0x02;   // a standard VRML 1.0/2.0 node class
    static constexpr uint32_t kInstanceCopy = 0x04;   // must be copied per PROTO instance
    static constexpr uint32_t kOrderPending = 0x08;   // children order not yet arranged
    static constexpr uint32_t kRouteSource = 0x10;    // an eventOut of the node is routed
    static constexpr uint32_t kRouteTarget = 0x20;    // routes arrive at the node
    static constexpr uint32_t kWalkCut = 0x40;        // a walk from here passed its bound
    static constexpr uint32_t kDepthCut = 0x80;       // a walk from here passed its depth bound

    YvNode();
    YvNode(const YvNode&) = delete;
    YvNode& operator=(const YvNode&) = delete;
    ~YvNode() override;

    // Reference counting. Code holds nodes through YvNodeRef (YvNodeRef.h); a
    // count starts at 0, and unref deletes the node only when the count drops
    // from 1 (a count of 0 goes to -1 and nothing is deleted).
    void ref() { ++refCount_; }
    int unref();
    // Lowers the count and never deletes (the end of a temporary hold, YvNodeHold).
    void unrefNoDelete() { --refCount_; }
    // Releases a node that nobody holds: deletes it when its count is 0.
    bool refUnref();
    int32_t getRefCount() const { return refCount_; }

    // Parents: nodes holding this one through an SFNode field, once per field.
    void addParent(YvNode* parent) { parents_.append(parent); }
    // A node many fields hold (a sensor many routes name) loses them mostly in
    // the reverse order they came: the search starts at the newest.
    void removeParent(YvNode* parent) { parents_.removeLastItem(parent); }
    void clearParents();
    int getNumParents() const { return parents_.getLength(); }
    YvNode* getParent(int index) const { return static_cast<YvNode*>(parents_[index]); }

    // The owning browser (not owned). Giving a node a browser calls
    // onBrowserSet.
    YBrowserServices* getBrowser() const { return browser_; }
    void setBrowser(YBrowserServices* browser);
    // Called when the node is given a browser (not null); nothing by default.
    virtual void onBrowserSet() {}
    // What a node reads of its browser: touchBrowser asks for a redraw and
    // returns the browser; without a browser the redraw flag reads false, the
    // time 0 and its address null.
    YBrowserServices* touchBrowser();
    bool isBrowserChanged() const;
    double getBrowserTime() const;
    const double* getBrowserTimeRef() const;

    uint32_t getFlags() const { return flags_; }
    bool hasFlag(uint32_t bit) const { return (flags_ & bit) != 0; }
    void setFlag(uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }

    // Counts the node's field changes, so that a cache built from the node
    // (a VRML 1.0 shape built from the current Coordinate3, Material, ...) can
    // notice an edit by comparing counts.
    uint32_t getEditCount() const { return editCount_; }
    void noteEdit() { ++editCount_; }

    // DEF name: the empty atom when unnamed. setName rewrites characters that
    // the VRML 2.0 (vrml2) or 1.0 naming rules refuse and lists the node in the
    // global name dictionary under the name it stores.
    const YvAtom& getName() const { return name_; }
    void setName(const YvAtom& name, bool vrml2);
    static void addName(YvNode* node, const YvAtom& name);
    // Removes node from the list of name; reports when it is not listed there.
    static void removeName(YvNode* node, const YvAtom& name);
    // name, or its rewritten form when a character breaks the naming rules: "_"
    // before a refused first character, "_" for every refused character.
    static YvAtom makeValidName(const YvAtom& name, bool vrml2);

    // Field access through the class's field table.
    int getNumFields();
    // Null for an index the node's table does not have.
    YvFieldEntry* getFieldEntry(int index);
    int getFieldIndex(const YvField* field);
    YvAtom getEventInName(int index);
    YvAtom getEventOutName(int index);

    // Incoming connections (owned). New ones go to the front.
    YvConnection* getIncoming() const { return connectionsIn_; }
    bool addIncoming(YvConnection* connection);
    bool removeIncoming(YvConnection* connection);
    bool removeIncomingIf(YvField::Predicate predicate, const void* userData);
    YvConnection* findIncoming(YvField::Predicate predicate, const void* userData) const;
    void deleteIncoming();

    // Routes by field index. connectEvent refuses a self-route of one field and
    // a duplicate; the route made last is triggered first.
    static bool connectEvent(YvNode* from, int fromIndex, YvNode* to, int toIndex);
    static bool disconnectEvent(YvNode* from, int fromIndex, YvNode* to, int toIndex);
    // Whether that route is in place.
    static bool isEventConnected(YvNode* from, int fromIndex, YvNode* to, int toIndex);
    // Delivers value to an eventIn without a route.
    static bool sendEventIn(const YvField* value, YvNode* node, int index);
    static bool sendEventInByName(const YvField* value, YvNode* node, const char* name);

    // Node creation by type name (YvNodeTypeTable.cpp). createBuiltinNode: the
    // built-in type of that name for VRML 2.0 or 1.0 files, null when there is
    // none. createInstance: a PROTO in the reader's scope, else the built-in
    // type, else a placeholder (reporting an unknown class).
    static YvNode* createBuiltinNode(const char* typeName, bool vrml2);
    static YvNode* createInstance(YvTokenReader& reader, const YvAtom& typeName);

    // Walks over the nodes held in SFNode and MFNode fields.
    int traverseNodeFields(YTraversal* traversal);
    int traverseNodeFieldsWithPath(YTraversal* traversal);
    int clearNodeFields();

    // Virtual operations added to those of YNode.
    virtual YvField* getEventIn(const char* name);
    virtual YvField* getEventOut(const char* name);
    virtual YvField* getField(int index);
    virtual YvField* getField(const char* name);
    // The registered class name without its "Yv2", "Yv" or "Y" prefix.
    virtual const char* getTypeName() const;
    virtual int setChanged();
    virtual YvFieldData* getFieldData() = 0;
    virtual bool needsInstanceCopy(YvPtrDict& visited);
    virtual bool getBBox(Box3& box);
    // The box of a bounding-box walk over the node that visits every child of
    // switches and levels of detail, without culling; false when it is empty.
    bool computeBBoxByTraversal(Box3& box);
    virtual bool getEffectBBox(Box3& box);
    virtual bool getMatrix(Matrix4& matrix);
    virtual bool readInstance(YvTokenReader& reader);
    virtual int Traverse(YTraversal* traversal);
    // A new default instance of the node's own class.
    virtual YvNode* newInstance();
    virtual bool copyFieldsFrom(YvNode* other);
    // Copies this node's fields into target (when of this class) or a new instance.
    virtual YvNode* copy(YvNode* target);
    virtual int markDefaultFields(int mode);
    virtual YvNode* effectiveNode();
    virtual YvNode* effectiveNode(YTraversal* traversal);
    virtual int OnFieldChanged(YvField* field);
    virtual int OnChanged();
    // This node when its class is exactly type; geometry nodes build a shell.
    virtual YvNode* convertTo(const RtType* type, int flag);
    virtual int OnChildChanged(YvNode* child);
    virtual int notifyParents();

    // What the scene-graph core asks of node kinds defined above it (groups,
    // inlines, sensors, scripts), so that it walks, edits and writes them
    // without knowing their classes. The defaults describe a node that is none
    // of them.
    // A child list of the node body (VRML 1.0 groups): none by default.
    virtual int getNumChildren() const;
    virtual YvNode* getChild(int index) const;
    // -1 where the node keeps no child list.
    virtual int insertChild(int index, YvNode* child);
    virtual int removeChild(int index);
    // The product of the local matrices of the children before index; false
    // with matrix untouched where there is none.
    virtual bool getChildMatrix(Matrix4& matrix, int index);
    // The children field of a VRML 2.0 group; null for other nodes.
    virtual YvMFNode* getChildrenField();
    // True for the root of a scene of its own inside the world (PROTO
    // instances, inlines): a pick on its content reports the root.
    virtual bool isSubsceneRoot() const;
    // True where the child list holds what the node loaded from another file
    // (WWWInline): the writer writes the node and leaves its children out.
    virtual bool childrenAreLoaded() const;
    // True where the writer gives the node no EXTERNPROTO declaration of its
    // own type (Scripts, nodes of unknown type).
    virtual bool isWrittenWithoutNodeBlock() const;
    // The world and base URL of the scope the node opens for the nodes inside
    // it (inlines, scenes, EXTERNPROTOs); false where it opens none.
    virtual bool getScopeWorldUrl(const char*& url, int64_t* loadTime);
    virtual bool getScopeBaseUrl(const char*& url);
    // A pointing-device sensor records itself in the walk for group (the
    // sensors of the geometry beside it); 0 for other nodes.
    virtual int pushSensorElement(YTraversal& t, YvNode* group);
    // pushSensorElement of every node of list (by its effective node); 1 when
    // a sensor recorded itself, else 0.
    static int pushSensorsOf(YTraversal& t, const YvMFNode& list, YvNode* group);

    // The writer's node block: DEF/USE, type name, the fields not at their defaults.
    int Do(YioTraversal& t) override;

private:
    void removeIncomingRoutes();

    YvPtrList parents_;
    YBrowserServices* browser_ = nullptr;
    YvAtom name_;
    uint32_t flags_ = kOrderPending;
    uint32_t editCount_ = 0;
    int32_t refCount_ = 0;
    YvConnection* connectionsIn_ = nullptr;
};

// The node error reporter: sends "VRML error in <function>(): <message>" to the
// current sink as a warning.
int postReadError(const char* function, const char* format, ...) __attribute__((format(printf, 2, 3)));

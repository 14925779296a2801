// Traversals: every walk over a scene (drawing, boxes, picking, writing,
// searching, loading inlines, editing) is a traversal handed down the node tree.
//
// A traversal carries the state of the walk as state elements (YStackableAttribute),
// one current element per element kind. A node that changes state installs a new
// element with ReplaceElement; the element it replaced is kept in the new one and
// the new one goes on the undo list. Pop (or RestoreLevel, for nodes that open a
// level by hand) takes back every element installed at the current level or
// deeper and re-applies the one that becomes current again, so device state
// follows the walk.
//
// Calling order of a walk: construct, set cameras and settings, InitElements (or
// RegisterElement by hand), hand the root to the browser's traverse operation or
// to Dispatch, EndTraversal for render kinds, destroy.
#pragma once

#include <cstdint>

#include "base/Box3.h"
#include "base/Matrix4.h"
#include "base/Point3.h"
#include "base/PointArray.h"
#include "base/YArray.h"
#include "vrml/YNode.h"
#include "vrml/YvPtrDict.h"

class YAttribute;
class YGeometry;
class YStackableAttribute;
class YMatrixStack;
class YCamera;
class YBrowserServices;
class YvNode;
class YvField;
class YvSFVec3f;

// The value of the render traversal's cache slots before anything was applied;
// never dereferenced.
inline YvNode* const kYvNotApplied = reinterpret_cast<YvNode*>(~uintptr_t(0));

// One link of the chain of grouping nodes above the current node. Grouping nodes
// in path traversals keep one on the C stack while they walk their children.
struct YPathFrame {
    YNode* node = nullptr;
    YPathFrame* previous = nullptr;
    YvField* field = nullptr;  // the field through which the walk continues
    int index = -1;            // index of the current child (-1 before the first)
    int extra = 0;
};

// Pushes a path frame for a node on a traversal for the life of a scope.
class YPathScope {
public:
    YPathScope(YTraversal& t, YNode* node);
    ~YPathScope();
    YPathScope(const YPathScope&) = delete;
    YPathScope& operator=(const YPathScope&) = delete;
    YPathFrame frame;

private:
    YTraversal& t_;
};

class YTraversal : public RtRoot {
    RT_DECLARE_TYPE()
public:
    YTraversal() = default;
    YTraversal(const YTraversal&) = delete;
    YTraversal& operator=(const YTraversal&) = delete;
    // Unwinds the undo list, recycles every element still installed.
    ~YTraversal() override;

    // URL of the world or inline the walk is inside; loadTime receives the file
    // time of an inline (seconds since 1970) and is left alone otherwise.
    virtual const char* GetWorldUrl(int64_t* loadTime);
    virtual const char* GetBaseUrl();
    // Hands an attribute to its generic Do slot.
    virtual int Do(YAttribute* attribute);
    // Opens a level: level + 1; returns 1.
    virtual int Push(YNode* node);
    // Hands a geometry to its generic Do slot.
    virtual int Do(YGeometry* geometry);
    // Calls the node's Do slot of this traversal's kind; the result is passed on.
    virtual int Dispatch(YNode* node);
    // What a node that the walk leaves alone (met again inside itself, or past
    // a bound of the walk) gives instead of its slot's result: 0.
    virtual int LeftAlone(YNode* node);
    virtual int EndDo(YNode* node);
    // Restores the elements installed at the current level or deeper; level - 1.
    virtual int Pop(YNode* node);
    // Registers the traversal's initial elements and marks it initialised.
    virtual void InitElements();
    // What a node class that does not override this kind's slot does, for the
    // kinds whose default belongs to the traversal (display tree, optimise,
    // shell building): here the node's generic slot.
    virtual int DefaultSlot(YNode& node);

    // Installs an initial element. Kinds are numbered from 1 in the order in which
    // element classes are first registered in the process; the first element
    // registered for a kind wins and a later one is recycled.
    void RegisterElement(YStackableAttribute* element);
    // The current element of a kind; null for a kind beyond the array.
    YStackableAttribute* GetElement(int kind) const;
    // Installs `element` as the current element of `kind` at the current level and
    // applies it. When the traversal has no element of that kind the element is
    // recycled at once and nothing changes.
    void ReplaceElement(int kind, YStackableAttribute* element);
    // Takes back exactly one entry, which must be the head of the undo list.
    void UndoElement(YStackableAttribute* element);
    // Takes back every entry installed at the current level or deeper (the first
    // half of Pop), without changing the level.
    void RestoreLevel();
    // For nodes that open a level by hand: -1 (refused, nothing changed) when the
    // level has reached maxLevel, else level + 1 and 1. LeaveLevel takes back the
    // level's elements and lowers the level again.
    int EnterLevel();
    void LeaveLevel();
    // Registers the default VRML state elements, each without node.
    void PushDefaultVrmlElements();
    // Installs a model-matrix element holding m times the current matrix (m is
    // applied first to a point). 0 when the traversal has no model matrix.
    int PushTransform(const Matrix4& m);

    YStackableAttribute* UndoHead() const { return undoHead; }
    int ElementCount() const { return elements.count; }

    // Current state element per kind (index 0 unused).
    YArray<YStackableAttribute*> elements;
    YStackableAttribute* undoHead = nullptr;
    // The browser's default nodes, set by the view (not owned): the Appearance of
    // shapes without one, the VRML 2.0 Material of appearances whose texture failed
    // to bind, a spare slot, and the VRML 1.0 Material of the first material element.
    YvNode* defaultAppearance = nullptr;
    YvNode* defaultMaterial = nullptr;
    YvNode* spareDefault = nullptr;
    YvNode* defaultVrml1Material = nullptr;
    // Set: point and spot lights do nothing in the walk.
    uint8_t suppressLights = 0;
    uint8_t renderPass = 0;
    // The appearance cache of the render Do slots. The node slots hold
    // kYvNotApplied until something was applied; null means "applied: none".
    // Geometry nodes build their missing shells in the generic traversal.
    uint8_t buildShells = 1;
    // The current appearance has been applied.
    uint8_t appearanceApplied = 0;
    YvNode* currentAppearance = nullptr;
    // The Shape being drawn; null between shapes.
    YvNode* currentShape = kYvNotApplied;
    // The VRML 2.0 material applied last.
    YvNode* currentMaterial = kYvNotApplied;
    int32_t appearanceFlags = 0;  // 1 unlit, 2 transparent, 4 white diffuse, 8 invisible
    // The texture applied last and its flags (1 applied, 2 alpha, 4 colour key,
    // 8 image alpha, 0x10 loaded by this apply).
    YvNode* currentTexture = kYvNotApplied;
    int32_t textureFlags = 0;
    // The texture transform applied last.
    YvNode* currentTextureTransform = kYvNotApplied;
    // Facing from the current shape hints or geometry fields (render and pick).
    uint8_t solid = 1;
    uint8_t clockwise = 0;
    int32_t word0 = 0, word1 = 0;

    int32_t level = 0;
    int32_t maxLevel = 128;  // nodes that open a level refuse (-1) at this level
    int32_t inlineDepth = 0;
    int32_t maxInlineDepth = 32;
    int32_t word2 = 0;
    int32_t stop = 0;           // non-zero ends every child loop
    uint8_t visitAll = 0;       // switches and LODs visit all children
    uint8_t skipFieldNodes = 0;
    // Above 0 while a PROTO instance walks the nodes held in its fields (they
    // are met again where its body places them).
    int32_t fieldNodePass = 0;
    uint8_t flags6 = 1;
    int32_t word3 = 0;
    // Load policies; a node starts loading its URL only when its policy is above 1.
    int32_t loadInlines = 0, loadImages = 0, loadMovies = 0, loadSounds = 0, loadScripts = 0;
    int32_t word5 = 0;
    // Loads seen pending during the walk (raised by the loading nodes).
    int32_t pendingLoads = 0;
    // Flags handed to the load requests that nodes start during the walk.
    uint32_t requestFlags = 0;
    // VRML 2.0 inlines parse their files on a worker thread.
    uint8_t threadedInlines = 0;
    YBrowserServices* browser = nullptr;
    int32_t word6 = 0;
    uint8_t initialised = 0;
    YPathFrame* pathFrame = nullptr;
    // Nodes the walk has entered (the browser counts each pass over its world
    // afresh), and the most it may enter: past them every further node is left
    // alone. The reader refuses files that multiply past the bound; this keeps
    // to it graphs built while the world runs. The writer has no bound: it
    // writes each shared node once, and a saved file is whole. A large real
    // world (thousands of shapes, a forest of shared trees) stays far below.
    static constexpr int64_t kMaxVisits = int64_t(1) << 22;
    // The bound new traversals take; tests lower it to reach it with small graphs.
    static inline int64_t defaultMaxVisits = kMaxVisits;
    int64_t visits = 0;
    int64_t maxVisits = defaultMaxVisits;
    // The most node walks that may be open at once on a thread, walks inside
    // walks counted together: a node deeper is left alone. Each open walk
    // holds a few frames of the thread's stack, and PROTOs whose bodies each
    // nest the one before, inlines inside them and graphs a script built can
    // nest a world far deeper than any one file may (1000 levels; a file of
    // 2 KB can stand for 30,000). Real worlds nest a few dozen levels, rarely
    // hundreds; at this bound the deepest walk takes about 2 MB of stack with
    // the sanitizers (well inside the 8 MB of the main thread), far less
    // without.
    static constexpr int32_t kMaxDepth = 2048;

protected:
    // Takes back undo entries newest first: all of them, or those at the current
    // level or deeper.
    void Unwind(bool wholeList);
};

// A traversal with cameras and the view volume used for culling.
class YGeometryTraversal : public YTraversal {
    RT_DECLARE_TYPE()
public:
    YGeometryTraversal() = default;

    void InitElements() override;

    // Store the camera and compute eye, corners and planes from it. The frame sets
    // the viewer camera first and the culling camera second.
    void SetViewerCamera(YCamera* c);
    void SetCamera(YCamera* c);

    // The current model-matrix element, also remembered in lastMatrix.
    YMatrixStack* GetModelMatrixElement();
    // Brings the element's local eye point (cache bit 2) and local view-volume
    // corners (bit 4) up to date from eye and corners. Shapes and groups under one
    // element share them.
    void UpdateLocalView(YMatrixStack& m);

    YCamera* viewerCamera = nullptr;
    YCamera* camera = nullptr;
    void* viewMatrices = nullptr;
    uint8_t cull = 0;
    uint8_t byte1 = 0;
    // Order of BSP tree visits: 0 plain order, 2 near side first, any other
    // value far side first. Set by the view for render and inline-loading walks.
    int32_t bspMode = 0;
    float float0 = 1.0f;
    int32_t word7 = 0;
    YMatrixStack* lastMatrix = nullptr;
    Point3 eye{0, 0, 0};
    // The four corners of the view volume's far rectangle and the five planes of
    // the pyramid from the eye to it, in world coordinates (see SetupViewVolume).
    PointArray corners;
    PlaneArray planes;
    int32_t word8 = 0;

private:
    void SetupViewVolume(const YCamera& c);
};

class YRenderTraversal : public YGeometryTraversal {
    RT_DECLARE_TYPE()
public:
    YRenderTraversal();

    void InitElements() override;
    // Called after the walk; the base draws nothing and returns -1.
    virtual int EndTraversal();

    // The view-volume test of a shape's box in the local space of the current
    // model matrix (remembered in lastMatrix): true when the box lies wholly
    // outside one plane. Leaves needsClip 0 for a box wholly inside, 1 for one
    // that straddles a plane. A mirroring matrix skips the test (false,
    // needsClip 1). Always false with culling off or without a matrix.
    bool IsOutsideView(const Box3& localBox);
    // The test of geometry that culls before it builds: true with culling off;
    // false under a mirroring matrix (needsClip 1); else false only for a box
    // wholly outside the view volume. needsClip is otherwise left alone.
    bool IsBoxVisible(const Box3& localBox);
    // Forgets what the appearance apply cached: nothing applied, flags 0.
    void ResetAppearanceCache();
    // The browser's settings and services; null without a browser.
    YBrowserServices* Services() const;

    // Set by the culling tests: 0 wholly inside, 1 straddling or mirrored.
    int32_t needsClip = 1;
    // Light count base: the light index the first scene light gets (the device
    // lights switched on before the walk, the headlight).
    int32_t lightsOn = 0;
    // Deferral count: above 0, transparent VRML 2.0 shapes are queued, not drawn.
    int32_t deferTransparent = 0;
    // Textures are used; installs the texture element.
    uint8_t texturing = 1;
    uint8_t proximitySensors = 1;
    uint8_t visibilitySensors = 1;
    int32_t word9 = 0;
    int32_t words[11] = {};
    float floats[2] = {1.0f, 1.0f};
    int32_t word10 = 0;
};

class YPathTraversal : public YGeometryTraversal {
    RT_DECLARE_TYPE()
public:
    int Dispatch(YNode* node) override;
    int32_t pathWord = 0;
    // Whether the walk gathers the pointer sensors above the geometry it meets:
    // the pointer's pick does, collision and the other path walks don't.
    virtual bool GathersSensors() const { return false; }
    // Set by the caller that wants compiled Script nodes started after the
    // walk has passed them (their node fields walked first).
    uint8_t initializeScripts = 0;
    // PROTO instances already walked while every branch is visited: an
    // instance reached again (by USE) is walked once.
    YvPtrDict visited;
};

class YBBoxTraversal : public YGeometryTraversal {
    RT_DECLARE_TYPE()
public:
    YBBoxTraversal() { box.SetEmpty(); }
    int Dispatch(YNode* node) override;
    // Grows the accumulated box by a box given in the current local space (the
    // box around its transformed corners). An empty box is ignored.
    void AddBox(const Box3& local);
    Box3 box;
    int32_t boxWord = 0;
};

// The kind of the render slot. The render layer's traversals draw through a
// render state (RenderStateOf); the matrix and texture matrix elements installed
// here write to it whenever they become current.
class YglRenderTraversal : public YRenderTraversal {
    RT_DECLARE_TYPE()
public:
    YglRenderTraversal() = default;

    int Dispatch(YNode* node) override;
    // The device-applying elements first (through deviceElements), then those
    // of a render traversal.
    void InitElements() override;
    // Registers the matrix elements that write to the render state; set by the
    // renderer at static initialisation. Null: the plain matrix elements.
    static inline void (*deviceElements)(YglRenderTraversal& t) = nullptr;
};

// A walk of the Y world that prints what it meets to standard output: geometry,
// groups entered and left, attributes applied and undone. A debugging aid; each
// slot prints and answers 1 without changing state.
class YTraceTraversal : public YTraversal {
public:
    int Do(YAttribute* attribute) override;
    int Push(YNode* node) override;
    int Do(YGeometry* geometry) override;
    int EndDo(YNode* node) override;
    int Pop(YNode* node) override;
};

// The box test of grouping nodes in render traversals. A size with x < 0 means no
// box was given: visible. A current matrix that mirrors or collapses an axis makes
// the local test invalid: visible, and the shape must be clipped (needsClip = 1).
// Otherwise false when the box lies wholly outside one plane of the view volume.
bool IsBBoxVisible(YRenderTraversal& t, const Point3& center, const Point3& size);
// The same for the bboxCenter and bboxSize fields of a grouping node.
bool IsBBoxVisible(YRenderTraversal& t, const YvSFVec3f& center, const YvSFVec3f& size);

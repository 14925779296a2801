// The root of everything read from one VRML text: the top-level nodes as
// children, and an inventory of the text's PROTOs, ROUTE records, time
// sensors, viewpoints, pending URL creations, its world and base URL, its
// WorldInfo node, time span and VRML version, with its own name scope.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNameScope.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/YvSceneListed.h"

class Reporter;
class YvRoute;

class YvScene : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvScene();
    ~YvScene() override;

    YvFieldData* getFieldData() override;
    // As the VRML 2.0 groups: a new Anchor or Transform sharing the children.
    YvNode* convertTo(const RtType* type, int flag) override;
    // Walks the children in order; the last child's result, 0 without children.
    int Do(YTraversal& t) override;
    // Lights and proximity/visibility sensors move to the front on the first render.
    int Do(YglRenderTraversal& t) override;
    // The children with a path entry (the scene, `children`, the index); a
    // pointer pick first makes the sensors among them active.
    int Do(YPathTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override;
    // Declarations, then the children, then the ROUTEs, without a wrapping node.
    int Do(YioTraversal& t) override;

    // Reads the rest of the reader's input as the scene's children.
    bool read(YvTokenReader& reader);
    // A new scene (reference count 0) read from a VRML 2.0 fragment that may USE
    // this scene's names and PROTOs; its own DEFs stay in the new scene.
    YvScene* createVrmlFromString(const char* text, Reporter* reporter);
    const char* getWorldUrl() const { return worldUrl.getValue(); }
    const char* getBaseUrl() const { return baseUrl.getValue(); }
    // The scene is the scope of the nodes inside it: its own URLs.
    bool getScopeWorldUrl(const char*& url, int64_t*) override {
        url = getWorldUrl();
        return true;
    }
    bool getScopeBaseUrl(const char*& url) override {
        url = getBaseUrl();
        return true;
    }
    // Releases all content; sends nothing.
    void clear();

    // Names and PROTOs of this scene's own scope.
    YvNameScope& getNameScope() { return nameScope_; }
    YvNode* findNode(const YvAtom& name) { return nameScope_.findNode(name); }
    void renameNode(YvNode* node, const YvAtom& name);
    bool addChild(YvNode* node);
    using YvNode::removeChild;  // the index form stays reachable
    bool removeChild(YvNode* node);
    bool addProto(YvNode* proto);
    bool addProto(const YvAtom& name, YvNode* proto);
    bool removeProto(YvNode* proto);
    YvNode* findProto(const char* name) const;
    YvNode* newProtoInstance(const YvAtom& type);
    YvNode* createNode(const YvAtom& type);

    // Inventory lists.
    bool addTimeSensor(YvNode* node) { return addTo(timeSensors, node); }
    bool removeTimeSensor(YvNode* node) { return removeFrom(timeSensors, node); }
    bool addViewpoint(YvNode* node) { return addTo(viewpoints, node); }
    bool removeViewpoint(YvNode* node) { return removeFrom(viewpoints, node); }
    bool addCreateVrmlFromUrl(YvNode* node) { return addTo(createVrmlFromUrls, node); }
    bool removeCreateVrmlFromUrl(YvNode* node) { return removeFrom(createVrmlFromUrls, node); }
    // Delivers the result of every pending request whose file has been read and
    // drops it from the list; true when any was delivered.
    bool completeCreateVrmlFromUrls();
    bool setWorldInfo(YvNode* node);
    bool clearWorldInfo() { return setWorldInfo(nullptr); }
    void addChildScene(YvScene* scene);
    void removeChildScene(YvScene* scene);
    void addParentScene(YvScene* scene) { parentScenes.add(scene); }
    void removeParentScene(YvScene* scene) { parentScenes.remove(scene); }
    // Steps the listed time sensors, then those of the child scenes, recursively;
    // true when any sensor is active.
    bool updateTime(double time);

    // Routes and their records.
    bool addRoute(YvNode* from, int32_t fromIndex, YvNode* to, int32_t toIndex);
    bool addRouteNode(YvRoute* route, bool connected);
    bool removeRoute(YvRoute* route);
    YvRoute* findRoute(const YvRoute& route) const;
    // Disconnects and drops the records whose ends only the record holds.
    bool pruneRoutes();
    bool connectRoute(YvNode* from, int32_t fromIndex, YvNode* to, int32_t toIndex) {
        return YvNode::connectEvent(from, fromIndex, to, toIndex);
    }

    int addChildren(YvField* value);
    int removeChildren(YvField* value);

    YvSFVec3f bboxSize{-1, -1, -1};
    YvSFVec3f bboxCenter;
    YvMFNode children;
    YvMFNode protos;
    YvMFNode routes;
    YvMFNode timeSensors;
    YvMFNode viewpoints;
    YvMFNode createVrmlFromUrls;
    YvSFString worldUrl;
    YvSFString baseUrl;
    YvSFNode worldInfo;
    YvSFTime worldStartTime{-1};
    YvSFTime worldEndTime{-1};
    YvSFBool vrml2;

    YvMFNode parentScenes;
    YvMFNode childScenes;

    static YvClassFields fields;

private:
    bool addTo(YvMFNode& list, YvNode* node);
    bool removeFrom(YvMFNode& list, YvNode* node);
    // Reads node values into children until the end of the input.
    bool readChildren(YvTokenReader& reader);

    YvNameScope nameScope_;
};

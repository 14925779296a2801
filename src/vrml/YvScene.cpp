/*
 * Holds the top-level nodes read from one VRML text, together with inventory lists of its PROTOs,
 * ROUTE records, time sensors, viewpoints, pending URL creations and linked child and parent
 * scenes, and a name scope of its own. Reading runs through a token reader with this scene set as
 * the reader's scene and its scope pushed, and the reader fills `children` one value at a time.
 * Route records are kept beside the event connections that `YvNode::connectEvent` makes, and
 * removing or pruning a record also disconnects it. The traversals walk `children` in order.
 * Writing emits PROTOs, then declarations, then children, then each connected route once.
 * `updateTime` steps the listed sensors and then recurses into the child scenes.
 */
#include "vrml/YvScene.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "base/Reporter.h"
#include "vrml/YTraversal.h"
#include "vrml/YvNodeCycles.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvNodeReader.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvNodeTypeTable.h"
#include "vrml/YvProto.h"
#include "vrml/YvRoute.h"
#include "vrml/YvTokenReader.h"
#include "vrml/YioTraversal.h"

RT_DEFINE_TYPE(YvScene, YvNode);

// Each entry names a field, its kind and its accessor; `addChildren` and `removeChildren` are
// event-ins that dispatch to the methods of those names and accept only MFNode values.
static const YvFieldDecl kSceneFields[] = {
    {"bboxSize", kYvExposedField, yvFieldOf<&YvScene::bboxSize>},
    {"bboxCenter", kYvExposedField, yvFieldOf<&YvScene::bboxCenter>},
    {"children", kYvExposedField, yvFieldOf<&YvScene::children>},
    {"addChildren", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&YvScene::addChildren),
     &YvMFNode::classType, kYvMFNode},
    {"removeChildren", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&YvScene::removeChildren),
     &YvMFNode::classType, kYvMFNode},
    {"protos", kYvExposedField, yvFieldOf<&YvScene::protos>},
    {"routes", kYvExposedField, yvFieldOf<&YvScene::routes>},
    {"timeSensors", kYvExposedField, yvFieldOf<&YvScene::timeSensors>},
    {"viewpoints", kYvExposedField, yvFieldOf<&YvScene::viewpoints>},
    {"createVrmlFromUrls", kYvExposedField, yvFieldOf<&YvScene::createVrmlFromUrls>},
    {"worldUrl", kYvExposedField, yvFieldOf<&YvScene::worldUrl>},
    {"baseUrl", kYvExposedField, yvFieldOf<&YvScene::baseUrl>},
    {"worldInfo", kYvExposedField, yvFieldOf<&YvScene::worldInfo>},
    {"worldStartTime", kYvExposedField, yvFieldOf<&YvScene::worldStartTime>},
    {"worldEndTime", kYvExposedField, yvFieldOf<&YvScene::worldEndTime>},
    {"vrml2", kYvExposedField, yvFieldOf<&YvScene::vrml2>},
};
YvClassFields YvScene::fields(kSceneFields);

YvScene::YvScene() {
    fields.attach(this);
    setFlag(kStandardNode, false);
    // Every list, including the parent and child scene links, starts allocated and empty.
    for (YvMFNode* list : {&children, &protos, &routes, &timeSensors, &viewpoints, &createVrmlFromUrls,
                           &parentScenes, &childScenes})
        list->allocValues(0);
    // ROUTEs are added one at a time as they are read: the list doubles, so
    // that a world of many routes reads in linear time.
    routes.setGrowing(true);
}

YvScene::~YvScene() { clear(); }

YvFieldData* YvScene::getFieldData() { return fields.data(); }

// As the VRML 2.0 groups convert: a new Anchor or Transform holding the
// scene's children, else the scene itself when of exactly the type, else null.
YvNode* YvScene::convertTo(const RtType* type, int) {
    // Looked up once; either lookup may yield null when that class is not registered.
    static const RtType* const anchor = RtType::FindByName("Yv2Anchor");
    static const RtType* const transform = RtType::FindByName("Yv2Transform");
    // The `type &&` test keeps a null type from matching a null lookup.
    if (type && (type == anchor || type == transform)) {
        // The group may be null, and is returned as it is.
        auto* group = static_cast<YvNode*>(type->CreateInstance());
        // The group gets the same node pointers as the scene's children, and the scene keeps its
        // own list.
        if (YvMFNode* list = group ? group->getChildrenField() : nullptr)
            list->setValues(children.getNum(), children.getValues());
        return group;
    }
    // Otherwise only a request for exactly this class returns the scene itself.
    return GetType().Get() == type ? this : nullptr;
}

void YvScene::clear() {
    timeSensors.setNum(0);
    viewpoints.setNum(0);
    // `worldInfo` is reset with notification off, and the earlier notify state is restored
    // afterwards.
    if (worldInfo.getValue()) {
        bool was = worldInfo.enableNotify(false);
        worldInfo.setValue(nullptr);
        worldInfo.enableNotify(was);
    }
    protos.setNum(0);
    createVrmlFromUrls.setNum(0);
    children.setNum(0);
    routes.setNum(0);
}

// ---------------------------------------------------------------------------
// Reading.

bool YvScene::readChildren(YvTokenReader& reader) {
    bool ok = true;
    // The nodes the children read so far are walked as, each shared node and
    // PROTO body as often as it is met.
    YvNodeCycles::WalkCounter counter;
    // Each child's walk count is summed here to find files whose shared nodes multiply.
    int64_t walked = 0;
    // Growing mode makes the many single appends below linear.
    children.setGrowing(true);
    for (;;) {
        char c;
        if (!reader.readChar(c)) break;
        if (c == ',') continue;
        reader.putBack(c);
        // A slot is appended first so that `read1Value` fills index i; it is trimmed again when
        // nothing usable is read.
        int32_t i = children.getNum();
        children.setNum(i + 1);
        if (children.read1Value(reader, i)) {
            YvNode* child = children.get1Value(i);
            if (!child) {
                children.setNum(i);  // NULL or statements only
                continue;
            }
            // The sum is clamped at limit + 1 so it cannot overflow. With a limit of 1000, walked
            // 995 and a child counting 10, min(1005, 1001) gives 1001, which passes the limit and
            // stops the read.
            walked = std::min(walked + counter.count(child), counter.limit() + 1);
            if (walked <= counter.limit()) continue;
            // Shared nodes and PROTOs that multiply: no walk could pass the
            // file, and a part of it would still be too large to show.
            if (reader.getReportErrors() && reader.getReporter()) {
                const YvAtom& name = child->getName();
                ReportWarning(reader.getReporter(), YvNodeMsg::kFileTooManyNodes,
                              reader.getInputName() ? reader.getInputName() : "VRML",
                              name.isEmpty() ? child->getTypeName() : name.getString(), (long long)counter.limit());
            }
            // Everything read so far is dropped, not only the offending child.
            clear();
            ok = false;
            break;
        }
        // A failed read drops its slot and marks the whole result as failed, but reading goes on.
        children.setNum(i);
        ok = false;
        // A character that starts no node is dropped, so that reading goes on.
        if (reader.readChar(c)) {
            // A character that may start an identifier is put back for the next read. A stray '}'
            // is put back and then taken again, so it is consumed without a message.
            if (IsIdentFirstChar(c, reader.isVrml2()) || c == '}') {
                reader.putBack(c);
                if (c == '}') reader.getChar(c);
            } else {
                reader.reportError(YvNodeMsg::kSyntaxError, YvNodeMsg::kIdentifierExpected, c);
            }
        }
    }
    // Growing mode is turned off, and `children` is marked as set even when it is empty.
    children.setGrowing(false);
    children.setDefault(false);
    // A file past the reader's bound of nodes was read only in part: none of
    // it is shown (its message is the reader's).
    if (reader.nodeBoundPassed()) {
        clear();
        ok = false;
    }
    // A bad header fails the read even when every node was read.
    return ok && reader.isHeaderOk();
}

bool YvScene::read(YvTokenReader& reader) {
    // The reader's scene and scopes are put back also when reading throws
    // (memory running out), so that no scope keeps a link to the reader's.
    struct Within {
        // The reader's current scene is saved here and restored by the destructor.
        Within(YvTokenReader& r, YvScene* scene, YvNameScope* scope) : reader(r), previous(r.getScene()) {
            reader.setScene(scene);
            reader.pushScope(scope);
        }
        ~Within() {
            reader.popScope();
            reader.setScene(previous);
        }
        YvTokenReader& reader;
        YvScene* previous;
    } within(reader, this, &nameScope_);
    bool ok = readChildren(reader);
    // Taken after reading, since the header read during the call decides the version.
    vrml2.setValue(reader.isVrml2());
    return ok;
}

YvScene* YvScene::createVrmlFromString(const char* text, Reporter* reporter) {
    auto* scene = new YvScene();
    // The hold keeps the new scene alive while it is read.
    YvNodeHold hold(scene);  // handed back with count 0
    scene->setBrowser(getBrowser());
    scene->vrml2.setValue(true);
    scene->worldUrl.setValue(getWorldUrl());
    scene->baseUrl.setValue(getBaseUrl());
    YvTokenReader reader;
    // A null text is read as an empty input.
    reader.setBuffer(text ? text : "", false);
    reader.setVrml2(true);
    reader.setVersion(2.0f);
    reader.setInputName("createVrmlFromString");
    reader.setScene(scene);
    reader.setReporter(reporter);
    reader.setReportErrors(reporter != nullptr);
    // This scene's scope is pushed before the new scene's scope. With outer search on, USE can
    // find names here, while DEFs still go to the innermost scope.
    reader.pushScope(&nameScope_);
    reader.pushScope(&scene->nameScope_);
    reader.setSearchOuterScopes(true);
    // The read's result is not returned; errors reach the caller only through the reporter.
    scene->readChildren(reader);
    // The scopes are popped in reverse order, and the reader's scene is cleared before the reader
    // goes away.
    reader.popScope();
    reader.popScope();
    reader.setScene(nullptr);
    return scene;
}

// ---------------------------------------------------------------------------
// Traversal.

int YvScene::Do(YTraversal& t) {
    t.Push(this);
    int result = children.Traverse(&t);
    t.Pop(this);
    return result;
}

namespace {
int WalkWithPath(YTraversal& t, YvScene& scene, bool sensors) {
    t.Push(&scene);
    // Sensors among the children are pushed before any child is walked.
    if (sensors) YvNode::pushSensorsOf(t, scene.children, &scene);
    int result = 0;
    {
        // Each child is walked with a path frame naming `children` and its index. The result is
        // the last non-null child's.
        YPathScope frame(t, &scene);
        frame.frame.field = &scene.children;
        for (int i = 0; i < scene.children.getNum(); ++i) {
            frame.frame.index = i;
            if (YvNode* child = scene.children.get1Value(i)) result = child->Traverse(&t);
        }
    }
    t.Pop(&scene);
    return result;
}
}  // namespace

int YvScene::Do(YPathTraversal& t) { return WalkWithPath(t, *this, false); }

int YvScene::DoRaySelect(YPathTraversal& t) { return WalkWithPath(t, *this, t.GathersSensors()); }

int YvScene::Do(YglRenderTraversal& t) {
    // The reordering runs once, then the pending flag is cleared.
    if (hasFlag(kOrderPending)) {
        children.moveLightsAndSensorsFirst();
        setFlag(kOrderPending, false);
    }
    return Do(static_cast<YTraversal&>(t));
}

// ---------------------------------------------------------------------------
// Names, children and PROTOs.

void YvScene::renameNode(YvNode* node, const YvAtom& name) {
    if (!node) return;
    // The old name is dropped from the scope only while it still maps to this node.
    if (!node->getName().isEmpty()) nameScope_.removeNodeIf(node->getName(), node);
    node->setName(name, vrml2.getValue());
    nameScope_.addNode(node->getName(), node);
}

bool YvScene::addChild(YvNode* node) {
    // When the list refuses the node, nothing is registered or announced.
    if (!children.add(node)) return false;
    if (!node->getName().isEmpty()) nameScope_.addNode(node->getName(), node);
    // The field change is announced first, then the browser is touched.
    OnFieldChanged(&children);
    touchBrowser();
    return true;
}

bool YvScene::removeChild(YvNode* node) {
    if (!node || children.find(node) < 0) return false;
    // The list may hold the last reference; the hold keeps the node alive for the scope removal.
    YvNodeRef hold(node);
    children.remove(node);
    if (!node->getName().isEmpty()) nameScope_.removeNodeIf(node->getName(), node);
    OnFieldChanged(&children);
    touchBrowser();
    return true;
}

int YvScene::addChildren(YvField* value) {
    // The result is 0 for a missing or non-MFNode value, and 1 otherwise, whatever each add
    // returns.
    if (!value || value->getType() != kYvMFNode) return 0;
    auto* list = static_cast<YvMFNode*>(value);
    for (int32_t i = 0; i < list->getNum(); ++i) addChild(list->get1Value(i));
    return 1;
}

int YvScene::removeChildren(YvField* value) {
    if (!value || value->getType() != kYvMFNode) return 0;
    auto* list = static_cast<YvMFNode*>(value);
    for (int32_t i = 0; i < list->getNum(); ++i) removeChild(list->get1Value(i));
    return 1;
}

bool YvScene::addProto(YvNode* proto) {
    if (!protos.add(proto)) return false;
    // A YvProto records the scene's base URL current at the time it is added.
    if (proto->IsA(&YvProto::classType)) static_cast<YvProto*>(proto)->setDeclarationBaseUrl(getBaseUrl());
    protos.setDefault(false);
    protos.sendChanged();
    return true;
}

bool YvScene::addProto(const YvAtom& name, YvNode* proto) {
    if (!proto) return false;
    // The name is registered even when the list then refuses the proto.
    nameScope_.addProto(name, proto);
    return addProto(proto);
}

bool YvScene::removeProto(YvNode* proto) {
    if (!protos.remove(proto)) return false;
    protos.sendChanged();
    return true;
}

YvNode* YvScene::findProto(const char* name) const {
    // A null or empty name asks for the first listed proto.
    if (!name || !*name) return protos.get1Value(0);
    return nameScope_.findProto(YvAtom(name), false);
}

YvNode* YvScene::newProtoInstance(const YvAtom& type) {
    YvNode* proto = nameScope_.findProto(type, true);
    // The instantiation hook may be unset; then no instance is made.
    if (!proto || !YvNodeReader::newProtoInstance) return nullptr;
    YvTokenReader reader;
    YvNode* node = YvNodeReader::newProtoInstance(proto, reader);
    if (node) node->setBrowser(getBrowser());
    return node;
}

YvNode* YvScene::createNode(const YvAtom& type) {
    YvNode* node = newProtoInstance(type);
    // Without a matching PROTO, a built-in node of that type name is made for the scene's version.
    if (!node) node = YvNode::createBuiltinNode(type.getString(), vrml2.getValue());
    if (node) node->setBrowser(getBrowser());
    return node;
}

// ---------------------------------------------------------------------------
// Inventory lists.

bool YvScene::addTo(YvMFNode& list, YvNode* node) {
    // Null and duplicate nodes are refused, so each node appears once in a list.
    if (!node || list.find(node) >= 0) return false;
    list.append(node);
    list.setDefault(false);
    list.sendChanged();
    return true;
}

bool YvScene::removeFrom(YvMFNode& list, YvNode* node) {
    if (!node || !list.remove(node)) return false;
    list.setDefault(false);
    list.sendChanged();
    return true;
}

// This always succeeds; null clears the WorldInfo node.
bool YvScene::setWorldInfo(YvNode* node) {
    worldInfo.setValue(node);
    return true;
}

void YvScene::addChildScene(YvScene* scene) {
    if (!scene) return;
    // Both directions are linked, so `updateTime` can reach the child.
    childScenes.add(scene);
    scene->parentScenes.add(this);
}

void YvScene::removeChildScene(YvScene* scene) {
    if (!scene) return;
    // The links are undone in the reverse order of `addChildScene`.
    scene->parentScenes.remove(this);
    childScenes.remove(scene);
}

bool YvScene::completeCreateVrmlFromUrls() {
    bool any = false;
    // The index advances only past entries that stay; a removal shifts the next entry into index
    // i.
    for (int32_t i = 0; i < createVrmlFromUrls.getNum();) {
        YvNode* node = createVrmlFromUrls.get1Value(i);
        auto* request = dynamic_cast<YvUrlCreation*>(node);
        if (!request || !request->isComplete()) {
            ++i;
            continue;
        }
        // The list may hold the last reference; the request lives until it is done.
        YvNodeRef hold(node);
        request->sendResult();
        removeCreateVrmlFromUrl(node);
        any = true;
    }
    return any;
}

bool YvScene::updateTime(double time) {
    bool active = false;
    for (int32_t i = 0; i < timeSensors.getNum(); ++i) {
        // The hold keeps the sensor alive through a step that may change the list.
        YvNodeRef hold(timeSensors.get1Value(i));
        if (auto* sensor = dynamic_cast<YvTimeStepped*>(hold.get()); sensor && sensor->updateTime(time) >= 1)
            active = true;
    }
    for (int32_t i = 0; i < childScenes.getNum(); ++i) {
        // Child scenes are held and stepped recursively; any active sensor among them makes the
        // result true.
        YvRef<YvScene> scene(dynamic_cast<YvScene*>(childScenes.get1Value(i)));
        if (scene && scene->updateTime(time)) active = true;
    }
    return active;
}

// ---------------------------------------------------------------------------
// Routes.

bool YvScene::addRoute(YvNode* from, int32_t fromIndex, YvNode* to, int32_t toIndex) {
    auto* route = new YvRoute();
    // The record is kept even when the connection is refused; the return value tells which case
    // happened.
    YvNodeRef hold(route);
    route->set(from, fromIndex, to, toIndex);
    bool connected = YvNode::connectEvent(from, fromIndex, to, toIndex);
    routes.append(route);
    routes.setDefault(false);
    routes.sendChanged();
    return connected;
}

bool YvScene::addRouteNode(YvRoute* route, bool connected) {
    if (!route) return false;
    // Passing `connected` as true skips connecting again.
    bool result = connected || YvNode::connectEvent(route->getFrom(), route->fromEventIndex.getValue(),
                                                    route->getTo(), route->toEventIndex.getValue());
    // A record already in the list is not appended a second time.
    if (routes.find(route) < 0) {
        routes.append(route);
        routes.setDefault(false);
        routes.sendChanged();
    }
    return result;
}

bool YvScene::removeRoute(YvRoute* route) {
    if (!route) return false;
    YvNodeRef hold(route);
    // A disconnect is tried only when both ends exist; the record is dropped in either case.
    bool result = route->getFrom() && route->getTo() &&
                  YvNode::disconnectEvent(route->getFrom(), route->fromEventIndex.getValue(), route->getTo(),
                                          route->toEventIndex.getValue());
    if (routes.remove(route)) routes.sendChanged();
    return result;
}

YvRoute* YvScene::findRoute(const YvRoute& route) const {
    for (int32_t i = 0; i < routes.getNum(); ++i) {
        auto* r = static_cast<YvRoute*>(routes.get1Value(i));
        if (r && r->equals(route)) return r;
    }
    return nullptr;
}

bool YvScene::pruneRoutes() {
    bool any = false;
    // The list is walked backwards so that `removeAt` shifts no unvisited entry.
    for (int32_t i = routes.getNum() - 1; i >= 0; --i) {
        auto* r = static_cast<YvRoute*>(routes.get1Value(i));
        if (!r || !r->endsHeldOnlyByRoute()) continue;
        if (r->getFrom() && r->getTo())
            YvNode::disconnectEvent(r->getFrom(), r->fromEventIndex.getValue(), r->getTo(),
                                    r->toEventIndex.getValue());
        routes.removeAt(i);
        any = true;
    }
    // Any number of removals sends a single change notice.
    if (any) routes.sendChanged();
    return any;
}

int YvScene::Do(YioTraversal& t) {
    // Uses are counted before anything is written, which decides DEF and USE in the output.
    t.CountUsesFrom(this);
    t.Push(this);
    // PROTOs are written before the nodes that may instance them.
    for (int i = 0; i < protos.getNum(); ++i)
        if (YvNode* proto = protos.get1Value(i)) proto->Do(t);
    // The top-level declarations the nodes need follow the scene's own, so that
    // the file reads back to a scene that writes the same text: read
    // declarations are written first.
    for (int i = 0; i < children.getNum(); ++i)
        if (YvNode* child = children.get1Value(i)) t.WriteDeclarationsFor(child);
    int result = t.WriteChildren(children);
    // Only routes in place are written, each once: a record whose connection
    // was refused, or that repeats a route, stands for no route of its own.
    std::set<std::tuple<YvNode*, int32_t, YvNode*, int32_t>> written;
    for (int i = 0; i < routes.getNum(); ++i) {
        YvNode* node = routes.get1Value(i);
        if (!node) continue;
        // Entries that are not route records are always written.
        if (node->IsA(&YvRoute::classType)) {
            auto* route = static_cast<YvRoute*>(node);
            const auto ends = std::make_tuple(route->getFrom(), route->fromEventIndex.getValue(), route->getTo(),
                                              route->toEventIndex.getValue());
            // Two records of A event 0 to B event 1 write only the first; a record whose events
            // are not connected writes nothing.
            if (!YvNode::isEventConnected(std::get<0>(ends), std::get<1>(ends), std::get<2>(ends),
                                          std::get<3>(ends)) ||
                !written.insert(ends).second)
                continue;
        }
        node->Traverse(&t);
    }
    t.Pop(this);
    return result;
}

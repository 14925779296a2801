#include "core/Ymodel.h"

#include <cstring>

#include "base/Reporter.h"
#include "render/YLoadInlinesTraversal.h"
#include "vrml/Yv2Inline.h"
#include "vrml/YvProto.h"
#include "vrml/YvScene.h"

RT_DEFINE_TYPE(YView, YvNode);

static const YvFieldDecl kBrowserFields[] = {
    {"name", kYvExposedField, yvFieldOf<&YView::name>},
    {"version", kYvExposedField, yvFieldOf<&YView::version>},
    {"worldUrl", kYvExposedField, yvFieldOf<&YView::worldUrl>},
    {"protoScenes", kYvExposedField, yvFieldOf<&YView::protoScenes>},
};
YvClassFields YView::fields(kBrowserFields);

YView::YView() {
    fields.attach(this);
    setFlag(kStandardNode, false);
    protoScenes.allocValues(0);
    pendingExternProtos.allocValues(0);
    setName(YvAtom("Browser"), true);
}

YView::~YView() {
    SetScene(nullptr);
    sceneInfo.reset();
    protoScenes.setNum(0);
}

YvFieldData* YView::getFieldData() { return fields.data(); }

Reporter* YView::GetReporter() const { return theReporter; }

const char* YView::GetWorldUrl() const { return scene ? scene->getWorldUrl() : nullptr; }

const char* YView::GetBaseUrl() const { return scene ? scene->getBaseUrl() : nullptr; }

void YView::SetScene(YvScene* newScene) {
    pendingExternProtos.setNum(0);
    sceneInfo.reset();
    scene = newScene;
    if (newScene) {
        newScene->setBrowser(this);
        worldUrl.setValue(newScene->getWorldUrl());
        sceneInfo = std::make_unique<YvSceneInfo>();
    }
    sceneChanged = 1;
}

YView* YView::TouchBrowser(YvNode* node) {
    YView* browser = node ? node->getBrowser() : nullptr;
    if (browser) browser->sceneChanged = 1;
    return browser;
}

YvProto* YView::FindProto(const char* url, const char* protoName) {
    const char* wanted = url ? url : "";
    if (*wanted) {
        for (int32_t i = 0; i < protoScenes.getNum(); ++i) {
            auto* s = static_cast<YvScene*>(protoScenes.get1Value(i));
            if (s && std::strcmp(s->getWorldUrl(), wanted) == 0)
                return static_cast<YvProto*>(s->findProto(protoName));
        }
    }
    if (scene && (!*wanted || std::strcmp(scene->getWorldUrl(), wanted) == 0))
        return static_cast<YvProto*>(scene->findProto(protoName));
    return nullptr;
}

bool YView::AddProtoScene(YvScene* protoScene) {
    if (!protoScene || protoScenes.find(protoScene) >= 0) return false;
    protoScenes.append(protoScene);
    return true;
}

bool YView::AddPendingExternProto(YvNode* node) {
    if (!node || pendingExternProtos.find(node) >= 0) return false;
    pendingExternProtos.append(node);
    return true;
}

bool YView::RemovePendingExternProto(YvNode* node) { return node && pendingExternProtos.remove(node); }

void YView::RegisterInline(Yv2Inline* node) {
    if (!sceneInfo || !node) return;
    sceneInfo->inlines.append(node);
    node->registered = true;
}

void YView::RegisterProtoNode(YvNode* node) {
    if (auto* inlineNode = dynamic_cast<Yv2Inline*>(node)) RegisterInline(inlineNode);
}

void YView::SetupLoadTraversal(YTraversal& t) const {
    t.PushDefaultVrmlElements();
    t.InitElements();
    t.browser = const_cast<YView*>(this);
    t.maxInlineDepth = inlineDepthLimit;
    t.loadInlines = t.loadImages = t.loadMovies = t.loadSounds = t.loadScripts = loadLevel;
}

void YView::CreateVrmlFromUrl(const YvMFString& url, YvNode* node, const char* eventIn) {
    if (!scene) return;
    auto* loader = new Yv2CreateVrmlFromUrl();
    YvNodeRef hold(loader);
    loader->setBrowser(this);
    loader->url = url;
    loader->baseUrl.setValue(GetBaseUrl());
    loader->request.contextUrl = GetBaseUrl() ? GetBaseUrl() : "";
    if (node) {
        loader->node.setValue(node);
        YvFieldData* data = node->getFieldData();
        loader->nodeEvent.setValue(data && eventIn ? data->findEventIn(eventIn) : -1);
    }
    YLoadInlinesTraversal t;
    SetupLoadTraversal(t);
    loader->loadStep(&t);
    if (loader->request.file) loader->request.state = loader->request.Poll();
    int state = loader->request.state;
    if (state == 0 || state == 7 || state == 9) {
        auto* world = static_cast<YvScene*>(scene.get());
        world->addCreateVrmlFromUrl(loader);
        return;
    }
    loader->Traverse(&t);
    loader->sendResult();
    RequestSceneInfo();
}

bool YView::CompleteCreateVrmlFromUrls() {
    if (!scene) return false;
    YvMFNode& pending = scene->createVrmlFromUrls;
    bool any = false;
    for (int32_t i = 0; i < pending.getNum(); ++i) {
        auto* loader = static_cast<Yv2CreateVrmlFromUrl*>(pending.get1Value(i));
        YvNodeRef hold(loader);
        YLoadInlinesTraversal t;
        SetupLoadTraversal(t);
        loader->loadStep(&t);
        if (loader->request.file) loader->request.state = loader->request.Poll();
        int state = loader->request.state;
        if (state == 0 || state == 7 || state == 9) continue;
        loader->Traverse(&t);
        loader->sendResult();
        scene->removeCreateVrmlFromUrl(loader);
        --i;
        any = true;
    }
    if (any) RequestSceneInfo();
    return any;
}

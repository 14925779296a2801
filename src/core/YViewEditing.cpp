// What the editing commands and tools ask of the browser: the world merged
// into one shell, a material file as the default material, the object
// library, and the running scripts told about a save of the world.
#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "geometry/YShell.h"
#include "nodes/YBuildShellTraversal.h"
#include "media/ReadVrmlFile.h"
#include "platform/DataRoot.h"
#include "render/RenderNames.h"
#include "render/RenderState.h"
#include "script/YvScript.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/Yv2Group.h"

namespace {

// The object library's file, in the data folder.
std::string ObjectLibraryFile() { return platform::DataPath("tovelLib.wrl"); }

// The single object as a plain shell (the object itself when it is one);
// null for other objects.
YShell* PlainShellOf(YObject* object) {
    auto* shell = dynamic_cast<YShell*>(object);
    if (!shell) return nullptr;
    YvNode* plain = shell->convertTo(&YShell::classType, 1);
    return plain && plain->IsA(&YShell::classType) ? static_cast<YShell*>(plain) : nullptr;
}

template <void (YvScript::*Step)()>
void ForRunningScripts(YvSceneInfo* info) {
    if (!info) return;
    YvMFNode scripts;
    scripts = info->scripts;
    for (int32_t i = 0; i < scripts.getNum(); ++i) {
        auto* script = static_cast<YvScript*>(scripts.get1Value(i));
        if (!script || script->state != YvScript::kRunning) continue;
        YvNodeRef hold(script);
        (script->*Step)();
    }
}

}  // namespace

namespace {

// The world merged by the build-shell traversal: one shell in world
// coordinates with a colour per face (reference count 0), or null.
YShell* SceneShell(YView& view) {
    YBuildShellTraversal t;
    t.InitElements();
    t.browser = &view;
    t.PushDefaultVrmlElements();
    view.Traverse(&t);
    YShell* shell = t.shell;
    t.shell = nullptr;
    return shell;
}

}  // namespace

int YView::BuildShellFromScene() {
    if (scene) {
        YvRef<YShell> merged(SceneShell(*this));
        if (!merged) return -1;
        SetObject(merged.get(), true);
        // The faces are drawn in the colours the shell carries.
        renderState->drawKinds[RenderState::kFaces] |= RenderState::kKindFlag;
        return 1;
    }
    YvRef<YObject> current = object;
    YvRef<YShell> plain(PlainShellOf(current.get()));
    if (!plain) return -1;
    if (plain.get() != current.get()) SetObject(plain.get(), false);
    return 1;
}

YShell* YView::BuildShell() {
    YShell* shell = scene ? SceneShell(*this) : PlainShellOf(object.get());
    if (shell) shell->Update();
    return shell;
}

int YView::LoadMaterialFile(const char* path) {
    MaterialSpec fresh;
    const int result = path ? fresh.ReadFile(path) : 0;
    // A file that cannot be opened or is no material file changes nothing:
    // the zero start of the record is no material to draw with.
    if (result == 0) return 0;
    RenderState& rs = *renderState;
    rs.defaultMaterialValues = fresh.desc;
    rs.defaultMaterialValues.hTexture = rs.currentTextureHandle;
    rs.SetDefaultMaterial(rs.defaultMaterial, rs.defaultMaterialValues);
    rs.materialChanged = true;
    return result;
}

bool YView::LoadObjectLibrary(const char* path) {
    YvRef<YvScene> library(new YvScene());
    library->setBrowser(this);
    const int result = path ? ReadVrmlFile(path, theReporter, library.get(), 0) : -1;
    objectLibrary.setValue(library.get());
    objectLibraryLoaded = 1;
    return result >= 0;
}

YvScene* YView::GetObjectLibraryScene() {
    if (!objectLibraryLoaded && !LoadObjectLibrary(ObjectLibraryFile().c_str())) return nullptr;
    return static_cast<YvScene*>(objectLibrary.getValue());
}

YvMFNode* YView::GetObjectLibrary() {
    if (!objectLibraryLoaded && !LoadObjectLibrary(ObjectLibraryFile().c_str())) return nullptr;
    auto* library = static_cast<YvScene*>(objectLibrary.getValue());
    YvNode* objects = library ? library->findNode(YvAtom("Objects")) : nullptr;
    if (!objects || !objects->IsA(&Yv2Group::classType)) return nullptr;
    return &static_cast<Yv2Group*>(objects)->children;
}

void YView::PrepareScriptsForSave() { ForRunningScripts<&YvScript::presave>(sceneInfo.get()); }

void YView::RestoreScriptsAfterSave() { ForRunningScripts<&YvScript::postsave>(sceneInfo.get()); }

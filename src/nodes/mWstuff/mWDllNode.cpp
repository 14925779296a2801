#include "nodes/mWstuff/mWDllNode.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unordered_set>

#include "base/Reporter.h"
#include "media/LoaderReport.h"
#include "nodes/YNodeBrowser.h"
#include "vrml/YvFieldForward.h"
#include "platform/DataRoot.h"
#include "platform/DynamicLibrary.h"
#include "platform/MessageBox.h"

RT_DEFINE_TYPE(mWDllNode, YvNode);

namespace {
const YvFieldDecl kDllNodeFields[] = {
    {"InterfaceDescription", kYvExposedField, yvFieldOf<&mWDllNode::InterfaceDescription>},
    {"fromDll", kYvEventOut, yvFieldOf<&mWDllNode::fromDll>},
    {"toDll", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&mWDllNode::toDll),
     &YvMFString::classType, kYvMFString},
};

// Exports looked up first, and the pair tried only when both are missing.
constexpr const char* kFromScene = "fromScene";
constexpr const char* kCallBackInit = "CallBackInit";
constexpr const char* kFallbackFromScene = "_fromScene";
constexpr const char* kFallbackCallBackInit = "_CallBackInit";

// The nodes alive now. A plug-in keeps the context of the node that bound it
// last and may call back after that node is gone; such a context is not
// found here and is refused. Only the user-interface thread uses the set.
std::unordered_set<const void*>& LiveNodes() {
    static auto* nodes = new std::unordered_set<const void*>;
    return *nodes;
}

void ShowBox(const std::string& text) {
    platform::ShowMessageBox(platform::BoxKind::Error, text.c_str(), platform::BoxButtons::Ok);
}

// A file name without any folder part: not empty, not "." or "..", without
// separators, drive colons and control characters.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f) return false;
    return true;
}

// Library names written for Windows ("x.dll") name the platform's "x.so".
std::string PlatformName(std::string name) {
    constexpr size_t kSuffix = 4;
    if (name.size() > kSuffix && strcasecmp(name.c_str() + name.size() - kSuffix, ".dll") == 0)
        name.replace(name.size() - kSuffix, kSuffix, ".so");
    return name;
}

// Owned by this user and writable by nobody else, so nobody else can plant a
// library there.
bool OnlyOursToWrite(const std::string& path, bool file) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    if (file ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The exchange list as the plug-in sees it.
int ListCount(void* handle) { return int(static_cast<std::vector<std::string>*>(handle)->size()); }

const char* ListGet(void* handle, int index) {
    const auto& list = *static_cast<std::vector<std::string>*>(handle);
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)].c_str() : "";
}

void ListClear(void* handle) { static_cast<std::vector<std::string>*>(handle)->clear(); }

void ListAppend(void* handle, const char* text) {
    if (text) static_cast<std::vector<std::string>*>(handle)->emplace_back(text);
}

}  // namespace

YvClassFields mWDllNode::fields(kDllNodeFields);

mWDllNode::mWDllNode() {
    fields.attach(this);
    LiveNodes().insert(this);
}

mWDllNode::~mWDllNode() {
    LiveNodes().erase(this);
    platform::FreeDynamicLibrary(library_);
}

YvFieldData* mWDllNode::getFieldData() { return fields.data(); }

std::string mWDllNode::PluginFolder() { return platform::DataRoot() + "mWstuff/mWDlls/"; }

int mWDllNode::OnFieldChanged(YvField* field) {
    // A library that does not load or bind ends the change there.
    if (field == &InterfaceDescription && !load()) return 0;
    return YvNode::OnFieldChanged(field);
}

bool mWDllNode::load() {
    const std::string name = InterfaceDescription.getNum() > 0 ? InterfaceDescription.getString(0) : "";
    const std::string root = platform::DataRoot();
    const std::string folder = PluginFolder();
    const bool plain = IsPlainName(name);
    const std::string path = folder + (plain ? PlatformName(name) : name);
    // Only a file of the plug-in folder under the data root, by its absolute
    // path so that the loader searches nowhere else. A library loaded earlier
    // stays loaded (its fromScene may stay bound), so its handle is not freed.
    library_ = nullptr;
    if (plain && !root.empty() && root.front() == '/' && OnlyOursToWrite(root + "mWstuff", false) &&
        OnlyOursToWrite(folder, false) && OnlyOursToWrite(path, true))
        library_ = platform::LoadDynamicLibrary(path.c_str());
    if (!library_) {
        reportFailure("Dll not found: " + path);
        return false;
    }
    fromScene_ = reinterpret_cast<mWFromSceneFunction>(platform::FindLibrarySymbol(library_, kFromScene));
    auto init = reinterpret_cast<mWCallBackInitFunction>(platform::FindLibrarySymbol(library_, kCallBackInit));
    if (!fromScene_ && !init) {
        fromScene_ =
            reinterpret_cast<mWFromSceneFunction>(platform::FindLibrarySymbol(library_, kFallbackFromScene));
        init = reinterpret_cast<mWCallBackInitFunction>(platform::FindLibrarySymbol(library_, kFallbackCallBackInit));
    }
    if (!init) {
        reportFailure("Dll init failed");
        return false;
    }
    init(this, &mWDllNode::DllCallback);
    return true;
}

void mWDllNode::reportFailure(const std::string& text) {
    // A world that changes the name by events would otherwise block the
    // window with one modal box after another.
    if (!failureShown_) {
        failureShown_ = true;
        ShowBox(text);
        return;
    }
    YNodeBrowser* view = NodeBrowserOf(this);
    SendReport(view ? view->GetReporter() : theReporter, ReportKind::Warning, text);
}

int mWDllNode::toDll(YvField* value) {
    if (!value || !value->IsA(&YvMFString::classType)) return 0;
    const auto* list = static_cast<const YvMFString*>(value);
    exchange_.clear();
    for (int32_t i = 0; i < list->getNum(); ++i) exchange_.emplace_back(list->getString(i));
    if (fromScene_) {
        // Held while the plug-in and the cascade of its answer run.
        YvNodeHold hold(this);
        mWStringList exchange{&exchange_, ListCount, ListGet, ListClear, ListAppend};
        fromScene_(this, &exchange);
    }
    return 1;
}

void mWDllNode::DllCallback(void* node, mWStringList* list) {
    if (!node || !list || !LiveNodes().count(node)) {
        ShowBox("if(!DllNode || !param) return");
        return;
    }
    auto* self = static_cast<mWDllNode*>(node);
    std::vector<std::string> strings;
    const int count = list->count ? list->count(list->handle) : 0;
    for (int i = 0; i < count; ++i) {
        const char* text = list->get ? list->get(list->handle, i) : nullptr;
        strings.emplace_back(text ? text : "");
    }
    const bool notify = self->fromDll.enableNotify(false);
    self->fromDll.setValues(&strings);  // stored without the change reaction
    self->fromDll.enableNotify(notify);
    yvForwardChanged(self->fromDll);
}

/*
 * Opens shared libraries through null-guarded wrappers over dlopen, dlsym and dlclose, and loads
 * named modules on demand. LoadModuleEntry searches the folders from ModuleFolders: first the
 * folder of the file holding this code, then the program's folder. It caches each name's outcome
 * under one mutex, failures and their messages included, so a module that failed is not tried
 * again in this process.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

namespace platform {

// RTLD_NOW resolves every symbol at open, so a missing dependency fails here rather than at a
// later call.
void* LoadDynamicLibrary(const char* name) { return name ? dlopen(name, RTLD_NOW | RTLD_LOCAL) : nullptr; }

void* FindLibrarySymbol(void* library, const char* name) {
    return library && name ? dlsym(library, name) : nullptr;
}

void FreeDynamicLibrary(void* library) {
    if (library) dlclose(library);
}

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Where modules are looked for, best first, without repeats. Every folder comes
// from where the engine or the program lies, never from the current folder.
std::vector<std::string> ModuleFolders() {
    std::vector<std::string> folders;
    auto add = [&](const std::string& folder) {
        if (folder.empty()) return;
        for (const std::string& known : folders)
            if (known == folder) return;
        folders.push_back(folder);
    };
    Dl_info info{};
    // dladdr on LoadModuleEntry's own address names the file holding this code; only absolute
    // paths are kept, so a relative one cannot resolve against the current folder.
    if (dladdr(reinterpret_cast<void*>(&LoadModuleEntry), &info) && info.dli_fname && info.dli_fname[0] == '/')
        add(FolderOf(info.dli_fname));
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) add(FolderOf(std::string(exe, size_t(n))));
    return folders;
}

struct LoadedModule {
    void* handle = nullptr;
    std::string error;
};

}  // namespace

void* LoadModuleEntry(const char* name, const char* entry, std::string* error) {
    static std::mutex mutex;
    static std::map<std::string, LoadedModule> modules;
    std::lock_guard<std::mutex> lock(mutex);
    const std::string file = std::string(name) + ".so";
    auto found = modules.find(name);
    if (found == modules.end()) {
        LoadedModule module;
        std::string reasons;
        for (const std::string& folder : ModuleFolders()) {
            const std::string path = folder + "/" + file;
            // Absent files are skipped, so reasons gathers only dlopen errors of files that exist.
            if (access(path.c_str(), F_OK) != 0) continue;
            module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module.handle) break;
            const char* why = dlerror();
            reasons += why ? why : path;
            reasons += "; ";
        }
        if (!module.handle) {
            if (reasons.empty()) reasons = "not found beside the program or the engine library";
            else reasons.resize(reasons.size() - 2);
            module.error = "The module " + file + " could not be loaded (" + reasons + ").";
        }
        // The cache key is the bare name; a missing "web" is stored, and every later call reports
        // "The module web.so could not be loaded (...)".
        found = modules.emplace(name, std::move(module)).first;
    }
    const LoadedModule& module = found->second;
    if (!module.handle) {
        if (error) *error = module.error;
        return nullptr;
    }
    void* address = dlsym(module.handle, entry);
    if (!address && error) *error = "The module " + file + " lacks its entry point " + entry + ".";
    return address;
}

}  // namespace platform

#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace platform {

void* LoadDynamicLibrary(const char* name) { return name ? dlopen(name, RTLD_NOW | RTLD_LOCAL) : nullptr; }

void* FindLibrarySymbol(void* library, const char* name) {
    return library && name ? dlsym(library, name) : nullptr;
}

void FreeDynamicLibrary(void* library) {
    if (library) dlclose(library);
}

}  // namespace platform

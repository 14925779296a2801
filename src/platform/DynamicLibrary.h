// Libraries loaded at run time by name, and their entry points looked up by name.
// A library that is missing is an ordinary outcome: the caller falls back.
#pragma once

namespace platform {

// Opens a shared library; null when it cannot be loaded.
void* LoadDynamicLibrary(const char* name);
// The address of an exported entry point; null when the library lacks it.
void* FindLibrarySymbol(void* library, const char* name);
// Closes a library opened with LoadDynamicLibrary.
void FreeDynamicLibrary(void* library);

}  // namespace platform

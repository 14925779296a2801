// Libraries loaded at run time by name, and their entry points looked up by name.
// A library that is missing is an ordinary outcome: the caller falls back.
//
// Modules are parts of the engine built as libraries of their own (web pages,
// sound output, movie decoding, downloads), so that the heavy system libraries
// behind them load only when a world first uses the service and not in every
// process that links the engine. They sit beside the engine library.
#pragma once

#include <string>

namespace platform {

// Opens a shared library; null when it cannot be loaded.
void* LoadDynamicLibrary(const char* name);
// The address of an exported entry point; null when the library lacks it.
void* FindLibrarySymbol(void* library, const char* name);
// Closes a library opened with LoadDynamicLibrary.
void FreeDynamicLibrary(void* library);

// The entry point entry of the module name (the file name.so), loading the
// module on first use; it stays loaded for the process's life. The module is
// looked for in the folder of the engine library, then beside the program;
// never in the current folder nor in a folder fixed when building. Null when
// the module or its entry cannot be loaded; error (when given) then says why,
// as a sentence for the user. Safe from any thread.
void* LoadModuleEntry(const char* name, const char* entry, std::string* error = nullptr);

}  // namespace platform

// The example plug-in library: it answers every list of strings it receives
// with the single string "34", sent back through the program's callback. It
// keeps one context and one callback for all nodes that bind it; the last
// CallBackInit wins.
#include "mWstuff/mWDlls/mWDllCount.h"
#include "mWstuff/mWDlls/mWDllInterface.h"

namespace {

void* storedContext = nullptr;
mWDllCallback storedCallback = nullptr;

}  // namespace

void mWDllCount(mWStringList* list) { mWDllCountUp(list, storedContext, storedCallback, -1, 500); }

extern "C" {

MWDLL_EXPORT void MWDLL_CALL CallBackInit(void* context, mWDllCallback callback) {
    storedContext = context;
    storedCallback = callback;
}

// The program calls CallBackInit right after loading, before any fromScene.
// The context given here is not used: the answer goes to the stored one.
MWDLL_EXPORT void MWDLL_CALL fromScene(void*, mWStringList* list) {
    list->clear(list->handle);
    list->append(list->handle, "34");
    storedCallback(storedContext, list);
}

}  // extern "C"

/* Plug-ins for the tests, one per combination of exports (chosen by the
 * EXPORT_* definitions). Each fromScene appends its own name to the list and
 * then, when a callback was stored, calls it with the stored context. */
#include "mWstuff/mWDlls/mWDllInterface.h"

static void* storedContext;
static mWDllCallback storedCallback;

/* Not every combination of exports uses both helpers. */
__attribute__((unused)) static void Init(void* context, mWDllCallback callback) {
    storedContext = context;
    storedCallback = callback;
}

__attribute__((unused)) static void Answer(mWStringList* list, const char* name) {
    list->append(list->handle, name);
    if (storedCallback) storedCallback(storedContext, list);
}

#ifdef EXPORT_CALLBACKINIT
MWDLL_EXPORT void MWDLL_CALL CallBackInit(void* context, mWDllCallback callback) { Init(context, callback); }
#endif

#ifdef EXPORT_FROMSCENE
MWDLL_EXPORT void MWDLL_CALL fromScene(void* context, mWStringList* list) { Answer(list, "fromScene"); }
#endif

#ifdef EXPORT_FALLBACK_PAIR
MWDLL_EXPORT void MWDLL_CALL _CallBackInit(void* context, mWDllCallback callback) { Init(context, callback); }
MWDLL_EXPORT void MWDLL_CALL _fromScene(void* context, mWStringList* list) { Answer(list, "_fromScene"); }
#endif

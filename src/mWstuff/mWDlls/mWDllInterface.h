/* The interface between the program and a plug-in library, shared by both
 * sides. A plug-in exports two functions with C linkage, CallBackInit and
 * fromScene; the program hands it a callback of the same shape. Each of the
 * three takes two pointer-sized arguments (a context, then a callback or a
 * string list) and all three use the one calling convention MWDLL_CALL.
 *
 * The context is the program's node, opaque to the plug-in: it only hands it
 * back to the callback. The string list belongs to the program; the plug-in
 * reaches it only through the functions the list carries, so that no C++
 * object and no allocator crosses the boundary: strings that get returns stay
 * the program's, and append copies the plug-in's text. */
#ifndef MWDLL_INTERFACE_H
#define MWDLL_INTERFACE_H

#ifdef __cplusplus
extern "C" {
#endif

/* The platform's C calling convention, the same for all three functions. */
#define MWDLL_CALL

/* What a plug-in exports visibly; everything else stays inside the library. */
#define MWDLL_EXPORT __attribute__((visibility("default")))

/* A list of strings owned by the program. */
typedef struct mWStringList {
    void* handle; /* the program's list; only passed back to the functions below */
    int (*count)(void* handle);
    /* The string at index (0 .. count - 1), valid until the list changes; an
     * empty string for an index out of range. */
    const char* (*get)(void* handle, int index);
    void (*clear)(void* handle);
    /* Appends a copy of text (nothing for null). */
    void (*append)(void* handle, const char* text);
} mWStringList;

/* The program's callback: the context given to CallBackInit, and a list. */
typedef void(MWDLL_CALL* mWDllCallback)(void* context, mWStringList* list);

/* The plug-in's exports. */
typedef void(MWDLL_CALL* mWCallBackInitFunction)(void* context, mWDllCallback callback);
typedef void(MWDLL_CALL* mWFromSceneFunction)(void* context, mWStringList* list);

#ifdef __cplusplus
}
#endif

#endif

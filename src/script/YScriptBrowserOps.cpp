#include "script/YScriptBrowserOps.h"

#include "vrml/YBrowserServices.h"
#include "vrml/YvNode.h"

// Only a browser derives from both; anything else (no browser, a plain node)
// gives null.
YScriptBrowser* ScriptBrowserOf(YBrowserServices* browser) { return dynamic_cast<YScriptBrowser*>(browser); }

YScriptBrowser* ScriptBrowserOf(YvNode* node) { return dynamic_cast<YScriptBrowser*>(node); }

// The methods of the Browser object that every compiled script sees: an SFNode
// object whose node is the browser, whose method calls come here. Arguments are
// expressions, evaluated in argument order as each method uses them.
#pragma once

#include "script/ScriptValue.h"

class YScriptBrowserOps;

class ScriptBrowserObject {
public:
    // A wrong argument count or a failed conversion reports "script error: Bad
    // Browser method call %s in %s" and gives 0, as does an unknown name; a
    // null browser gives 0 silently.
    static void callMethod(ScriptValue& out, YScriptBrowserOps* browser, YvAtom name, ScriptArray& args, ScriptCall* context);
};

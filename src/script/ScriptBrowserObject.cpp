/*
 * Dispatches the Browser method calls of scripts by name through a fixed table. callMethod clears
 * the result and holds the browser node for the length of the call. It then finds the first entry
 * whose name matches, checks the argument count against that entry's rule, and runs the handler
 * with a Call that bundles the result, the browser operations, the arguments and the context.
 * Handlers evaluate an argument only when they read it, so a script expression runs only if its
 * method asks for it. A false handler, a count mismatch or an unknown name all end in the same
 * warning, with the result left at 0.
 */
#include "script/ScriptBrowserObject.h"

#include <cstring>
#include <memory>

#include "base/Matrix4.h"
#include "base/Point3.h"
#include "base/Reporter.h"
#include "nodes/interaction/YvEvent.h"
#include "script/ScriptFieldObject.h"
#include "script/ScriptProgram.h"
#include "script/YScriptBrowserOps.h"
#include "script/YvScript.h"
#include "vrml/WallClock.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/YvScene.h"

namespace {

// One call: the browser, the evaluated-on-demand arguments and the result.
struct Call {
    ScriptValue& out;
    YScriptBrowserOps& ops;
    ScriptArray& args;
    ScriptCall* context;
    const char* name;

    int32_t count() const { return args.getCount(); }
    // The Script node of the running function, or null.
    YvNode* script() const {
        return context && context->getFunction() ? context->getFunction()->scriptNode() : nullptr;
    }
    // Argument i evaluated; false when there is none.
    bool value(int32_t i, ScriptValue& v) const {
        auto* argument = static_cast<ScriptObject*>(args.peek(i));
        if (i >= count()) return false;
        // A null slot inside the count still answers true and leaves v as it was constructed.
        if (argument) argument->eval(v, context);
        return true;
    }
    // Any value in its text form (empty when absent).
    YvString text(int32_t i) const {
        ScriptValue v;
        YvString t;
        if (value(i, v)) v.toString(t);
        return t;
    }
    YvNodeRef node(int32_t i) const {
        ScriptValue v;
        // A missing argument gives an empty reference; otherwise the reference wraps whatever
        // getNode yields.
        return value(i, v) ? YvNodeRef(v.getNode()) : YvNodeRef();
    }
    std::unique_ptr<YvMFString> urls(int32_t i) const {
        ScriptValue v;
        // Never returns null: a missing argument and a failed conversion both give an empty list,
        // so callers dereference the result without checking.
        if (!value(i, v)) return std::make_unique<YvMFString>();
        std::unique_ptr<YvMFString> list(toMFString(v, context));
        return list ? std::move(list) : std::make_unique<YvMFString>();
    }
    std::unique_ptr<YvMFNode> nodes(int32_t i) const {
        ScriptValue v;
        if (!value(i, v)) return std::make_unique<YvMFNode>();
        std::unique_ptr<YvMFNode> list(toMFNode(v, context));
        return list ? std::move(list) : std::make_unique<YvMFNode>();
    }
    bool number(int32_t i, double& n) const { return getDoubleArg(args, i, context, n); }
    bool flag(int32_t i, bool& f) const {
        double n = 0;
        if (!number(i, n)) return false;
        // Only strictly positive numbers count as true: 0.5 gives true, while 0 and -1 give false.
        f = n > 0;
        return true;
    }
    bool integer(int32_t i, int32_t& n) const { return getIntArg(args, i, context, n); }

    void setNumber(double n) { out.setNumber(n); }
    // Booleans go back to scripts as the numbers 1 and 0.
    void setFlag(bool f) { out.setNumber(f ? 1 : 0); }
    // A null text becomes an empty string, so the script always receives a string object.
    void setString(const char* text) { out.setObject(ScriptFieldObject::newString(text ? text : "")); }
    void setNode(YvNode* node) {
        // The node goes back wrapped in a new SFNode field object.
        out.setObject(ScriptFieldObject::create(kYvSFNode, new YvSFNode(node), false, nullptr));
    }
};

// A handler answers false for a bad call (after any converter message).
using Handler = bool (*)(Call& c);

// Sets one switch of the browser from a flag argument.
template <YScriptBrowserOps::Flag Flag>
bool setSwitch(Call& c) {
    bool f = false;
    // A failed conversion returns false before the browser is touched, which leads to the warning.
    if (!c.flag(0, f)) return false;
    c.ops.SetFlag(Flag, f);
    return true;
}

template <YScriptBrowserOps::Flag Flag>
bool getSwitch(Call& c) {
    c.setFlag(c.ops.GetFlag(Flag));
    return true;
}

template <YScriptBrowserOps::Setting Setting>
bool getSetting(Call& c) {
    c.setNumber(c.ops.GetSetting(Setting));
    return true;
}

bool setUnload(Call& c) {
    int32_t mode = 0;
    if (!c.integer(0, mode)) return false;
    double factor = 0;
    // The second argument is read only when it exists; with one argument hasFactor is false and
    // the factor passed is 0.
    const bool hasFactor = c.count() > 1 && c.number(1, factor);
    c.ops.SetUnloadMode(mode, hasFactor, float(factor));
    return true;
}

// An optional integer: only the converter's message when it is not a number.
int32_t optionalInteger(Call& c, int32_t i, int32_t fallback) {
    int32_t n = fallback;
    // Evaluates argument i only when it exists; a failed conversion also gives the fallback, and
    // the calling method still succeeds.
    if (c.count() > i && !c.integer(i, n)) n = fallback;
    return n;
}

struct Size {
    float x = 0, y = 0;
};

Size windowSize(Call& c) {
    // Both fields start at 0.
    Size size;
    c.ops.GetWindowSize(size.x, size.y);
    return size;
}

bool computeRayHit(Call& c) {
    Point3 start, end;
    // Both end points must convert, or the call fails and the warning follows.
    if (!getVec3fArg(c.args, 0, c.context, start) || !getVec3fArg(c.args, 1, c.context, end)) return false;
    YvRef<YvRayHitInfo> info(new YvRayHitInfo());
    // The info node is handed to the browser before the query. It reaches the script only on a
    // hit; otherwise the result stays 0.
    c.ops.AdoptNode(*info);
    YvNodeRef from = c.count() >= 3 ? c.node(2) : YvNodeRef();
    if (c.count() >= 4) {
        ScriptValue v;
        c.value(3, v);
        // A non-number fourth argument is reported, but the call still goes ahead.
        if (!v.isNumber()) reportBadArgument(3, "integer Number expected", c.context);
    }
    if (c.ops.ComputeRayHit(start, end, from.get(), *info)) c.setNode(info.get());
    return true;
}

bool computeCollision(Call& c) {
    YvRef<YvCollisionInfo> info(new YvCollisionInfo());
    c.ops.AdoptNode(*info);
    YvNodeRef a = c.node(0);
    Matrix4 matrixA, matrixB;
    matrixA.SetIdentity();
    matrixB.SetIdentity();
    // Missing matrices stay at identity; the results of these conversions are not checked, and the
    // call goes on either way.
    if (c.count() > 1) getMatrixArg(c.args, 1, c.context, matrixA);
    YvNodeRef b = c.count() > 2 ? c.node(2) : YvNodeRef();
    if (c.count() > 3) getMatrixArg(c.args, 3, c.context, matrixB);
    int32_t flags = 0;
    if (c.count() > 4) {
        ScriptValue v;
        c.value(4, v);
        // The fifth argument is clamped to int32; a non-number is reported and the flags stay 0.
        if (v.isNumber()) flags = scriptClampInt32(v.getNumber());
        else reportBadArgument(4, "integer Number expected", c.context);
    }
    if (c.ops.ComputeCollision(a.get(), matrixA, b.get(), matrixB, flags, *info)) c.setNode(info.get());
    return true;
}

bool getViewpointByValue(Call& c) {
    YvField* position = nullptr;
    YvField* orientation = nullptr;
    ScriptValue holdPosition, holdOrientation;
    // Writes into the script's own field arguments instead of returning a value. If either
    // argument is not a field of the right type, the call ends with true and a result of 0, so the
    // Browser warning is not given.
    if (!getFieldArg(c.args, 0, c.context, kYvSFVec3f, position, holdPosition)) return true;
    if (!getFieldArg(c.args, 1, c.context, kYvSFRotation, orientation, holdOrientation)) return true;
    const int32_t mode = optionalInteger(c, 2, 0);
    Point3 p;
    // Starts as a zero rotation about z.
    float r[4] = {0, 0, 1, 0};
    c.ops.GetViewpointByValue(mode, p, r);
    auto* pf = static_cast<YvSFVec3f*>(position);
    pf->x = p.x, pf->y = p.y, pf->z = p.z;
    auto* rf = static_cast<YvSFRotation*>(orientation);
    rf->x = r[0], rf->y = r[1], rf->z = r[2], rf->angle = r[3];
    // Position first, then orientation: each field is marked non-default and its change is sent.
    for (YvField* field : {position, orientation}) {
        field->setDefault(false);
        field->sendChanged();
    }
    return true;
}

// loadURL without the calling Script, loadURLrel with it.
template <bool Relative>
bool loadUrl(Call& c) {
    auto urls = c.urls(0);
    auto parameters = c.urls(1);
    c.ops.LoadUrl(*urls, *parameters, Relative ? c.script() : nullptr);
    return true;
}

// addRoute and deleteRoute: nothing without both nodes or without a world.
template <void (YScriptBrowserOps::*Op)(YvNode*, const char*, YvNode*, const char*)>
bool route(Call& c) {
    YvNodeRef from = c.node(0);
    const YvString out = c.text(1);
    YvNodeRef to = c.node(2);
    const YvString in = c.text(3);
    // All four arguments are evaluated before this check, so their expressions run even when no
    // route is changed.
    if (from && to && c.ops.GetScene()) (c.ops.*Op)(from.get(), out.getString(), to.get(), in.getString());
    return true;
}

// showMyAvatar and setThirdPersonView.
bool thirdPerson(Call& c) {
    int32_t n = 0;
    if (!c.integer(0, n)) return false;
    c.ops.SetThirdPersonMode(n > 0);
    // Always answers 1 once the mode is set; any n above 0 switches the mode on.
    c.setNumber(1);
    return true;
}

// count -1 accepts any number of arguments. Otherwise atLeast makes count a minimum, and without
// it count must match exactly. For example {1, true} accepts one or more arguments, while {4,
// false} accepts exactly four.
struct Method {
    const char* name;
    int32_t count;  // -1 any
    bool atLeast;
    Handler handler;
};

// Searched in order; only the first entry with a matching name is ever tried.
const Method kMethods[] = {
    {"isKeyPressed", 1, false,
     [](Call& c) {
         double n = 0;
         if (!c.number(0, n)) return false;
         // The key code is clamped to int32 before the lookup.
         c.setFlag(c.ops.IsKeyPressed(scriptClampInt32(n)));
         return true;
     }},
    {"getName", -1, false, [](Call& c) { return c.setString(c.ops.GetName()), true; }},
    {"getVersion", -1, false, [](Call& c) { return c.setString(c.ops.GetVersion()), true; }},
    {"getCurrentSpeed", -1, false, [](Call& c) { return c.setNumber(c.ops.GetSetting(YScriptBrowserOps::kNavigationSpeed)), true; }},
    {"getCurrentFrameRate", -1, false, [](Call& c) { return c.setNumber(c.ops.GetCurrentFrameRate()), true; }},
    {"getCurrentTime", -1, false, [](Call& c) { return c.setNumber(GetWallClockTime()), true; }},
    {"getTime", -1, false, [](Call& c) { return c.setNumber(c.ops.Time()), true; }},
    {"getWorldStartTime", -1, false, [](Call& c) { return c.setNumber(c.ops.StartTime()), true; }},
    {"getWorldURL", -1, false, [](Call& c) { return c.setString(c.ops.GetWorldUrl()), true; }},
    {"getWorldBaseURL", -1, false, [](Call& c) { return c.setString(c.ops.GetWorldBaseUrl()), true; }},
    {"setDescription", 1, false, [](Call& c) { return c.ops.SetDescription(c.text(0).getString()), true; }},
    {"print", 1, false, [](Call& c) { return c.ops.Trace(c.text(0).getString()), true; }},
    {"getBaseURL", -1, false,
     [](Call& c) {
         YvNode* script = c.script();
         // Only a Script node supplies a base URL; any other node, or none, gives an empty string.
         const bool isScript = script && script->IsA(&YvScript::classType);
         return c.setString(isScript ? static_cast<YvScript*>(script)->getBaseUrl() : ""), true;
     }},
    {"createVrmlFromString", 1, true,
     [](Call& c) {
         const YvString text = c.text(0);
         YvMFNode* nodes = c.ops.CreateVrmlFromString(text.getString(), c.script());
         if (!nodes) {
             // A failure is reported as an error, but the call still counts as good: no Browser
             // warning is given, and the result stays 0.
             ReportError(theReporter, "Browser.createVrmlFromString(%s) failed ", text.getString());
             return true;
         }
         // The returned list goes back to the script as an MFNode object.
         c.out.setObject(ScriptFieldObject::create(kYvMFNode, nodes, false, nullptr));
         return true;
     }},
    {"createVrmlFromURL", 1, true,
     [](Call& c) {
         auto urls = c.urls(0);
         // The node and the eventIn name are optional; missing ones give null and an empty name.
         // The method itself returns 0.
         YvNodeRef node = c.count() > 1 ? c.node(1) : YvNodeRef();
         const YvString eventIn = c.count() > 2 ? c.text(2) : YvString();
         c.ops.CreateVrmlFromUrl(*urls, node.get(), eventIn.getString(), c.script());
         return true;
     }},
    {"loadURL", 1, true, loadUrl<false>},
    {"loadURLrel", 1, true, loadUrl<true>},
    {"addRoute", 4, false, route<&YScriptBrowserOps::AddRoute>},
    {"deleteRoute", 4, false, route<&YScriptBrowserOps::DeleteRoute>},
    {"replaceWorld", 1, false, [](Call& c) { return c.ops.ReplaceWorld(*c.nodes(0)), true; }},
    {"computeRayHit", 2, true, computeRayHit},
    {"computeCollision", 1, true, computeCollision},
    {"prefetch", 1, true,
     [](Call& c) {
         auto nodes = c.nodes(0);
         // Both options default to 1; any nonzero value switches them on. The second flag passed
         // to the browser is always false.
         const int32_t forceInlines = optionalInteger(c, 1, 1);
         const int32_t loadMedia = optionalInteger(c, 2, 1);
         c.setNumber(c.ops.PrefetchNodes(*nodes, false, forceInlines != 0, loadMedia != 0));
         return true;
     }},
    {"getWorld", -1, false, [](Call& c) { return c.setNode(c.ops.GetScene()), true; }},
    {"getScript", -1, false, [](Call& c) { return c.setNode(c.script()), true; }},
    {"setViewpointByValue", 2, true,
     [](Call& c) {
         Point3 position;
         float orientation[4];
         // The mode is read only after both values convert. A failed conversion leaves the
         // viewpoint unchanged, and the call still succeeds.
         if (getVec3fArg(c.args, 0, c.context, position) && getRotationArg(c.args, 1, c.context, orientation))
             c.ops.SetViewpointByValue(optionalInteger(c, 2, 0), position, orientation);
         return true;
     }},
    {"getViewpointByValue", 2, true, getViewpointByValue},
    {"setMyAvatar", 1, false, [](Call& c) { return c.ops.SetMyAvatar(c.node(0).get()), true; }},
    {"showMyAvatar", 1, false, thirdPerson},
    {"setThirdPersonView", 1, false, thirdPerson},
    {"setRenderMode", 1, false, [](Call& c) { return c.ops.SetDrawStyleByName(c.text(0).getString()), true; }},
    {"setNavigationMode", 1, false,
     [](Call& c) { return c.ops.SetNavigationModeName(c.text(0).getString()), true; }},
    {"setCollisionDetection", 1, false, setSwitch<YScriptBrowserOps::kCollision>},
    {"setGravity", 1, false, setSwitch<YScriptBrowserOps::kGravity>},
    {"setHeadlight", 1, false, setSwitch<YScriptBrowserOps::kHeadlight>},
    {"setSoundEnabled", 1, false,
     [](Call& c) {
         bool f = false;
         if (!c.flag(0, f)) return false;
         return c.ops.EnableSound(f), true;
     }},
    {"setViewpointAnimation", 1, false, setSwitch<YScriptBrowserOps::kViewpointAnimation>},
    {"setAvatarHeight", 1, false,
     [](Call& c) {
         double n = 0;
         if (!c.number(0, n)) return false;
         return c.ops.SetSetting(YScriptBrowserOps::kAvatarHeight, float(n)), true;
     }},
    {"setCollisionDistance", 1, false,
     [](Call& c) {
         double n = 0;
         if (!c.number(0, n)) return false;
         return c.ops.SetSetting(YScriptBrowserOps::kCollisionDistance, float(n)), true;
     }},
    {"setVisibilityLimit", 1, false,
     [](Call& c) {
         double n = 0;
         if (!c.number(0, n)) return false;
         // Values of 0 or below are ignored without a warning.
         if (n > 0) c.ops.SetSetting(YScriptBrowserOps::kVisibilityLimit, float(n));
         return true;
     }},
    {"setWalkSpeed", 1, false,
     [](Call& c) {
         double n = 0;
         if (!c.number(0, n)) return false;
         // Negative speeds are ignored, while 0 is accepted.
         if (n >= 0) c.ops.SetSetting(YScriptBrowserOps::kNavigationSpeed, float(n));
         return true;
     }},
    {"setBspMode", 1, true,
     [](Call& c) {
         int32_t n = 0;
         if (!c.integer(0, n)) return false;
         return c.ops.SetBspMode(n), true;
     }},
    {"setBspLoadingMode", 1, true,
     [](Call& c) {
         int32_t n = 0;
         if (!c.integer(0, n)) return false;
         return c.ops.SetBspLoadingMode(n), true;
     }},
    {"getCap", 1, true,
     [](Call& c) {
         int32_t n = 0;
         if (!c.integer(0, n)) return false;
         return c.setNumber(c.ops.GetCap(n)), true;
     }},
    {"getOption", 1, false,
     [](Call& c) {
         std::string result;
         c.ops.GetOption(c.text(0).getString(), result);
         return c.setString(result.c_str()), true;
     }},
    {"setOption", 2, false,
     [](Call& c) {
         const YvString name = c.text(0);
         const YvString value = c.text(1);
         // A nonzero answer from the browser becomes 1.
         return c.setFlag(c.ops.SetOption(name.getString(), value.getString()) != 0), true;
     }},
    {"getNavigationMode", -1, false,
     [](Call& c) {
         const char* mode = c.ops.GetNavigationModeName();
         // A null mode name gives an empty string.
         return c.setString(mode ? mode : ""), true;
     }},
    {"getInstallDirectory", -1, false, [](Call& c) { return c.setString(c.ops.GetProgramDir().c_str()), true; }},
    {"setUnloadMode", 1, true, setUnload},
    {"setFocus", -1, false, [](Call&) { return true; }},
    {"getWindowSizeX", -1, false, [](Call& c) { return c.setNumber(scriptClampInt32(windowSize(c).x)), true; }},
    {"getWindowSizeY", -1, false, [](Call& c) { return c.setNumber(scriptClampInt32(windowSize(c).y)), true; }},
    {"getWindowAspect", -1, false, [](Call& c) { return c.setNumber(c.ops.GetWindowAspect()), true; }},
    {"getGravity", -1, false, getSwitch<YScriptBrowserOps::kGravity>},
    {"getCollisionDetection", -1, false, getSwitch<YScriptBrowserOps::kCollision>},
    {"getHeadLight", -1, false, getSwitch<YScriptBrowserOps::kHeadlight>},
    {"getViewpointAnimation", -1, false, getSwitch<YScriptBrowserOps::kViewpointAnimation>},
    {"getVisibilityLimit", -1, false, getSetting<YScriptBrowserOps::kVisibilityLimit>},
    {"getCollisionDistance", -1, false, getSetting<YScriptBrowserOps::kCollisionDistance>},
    {"getAvatarHeight", -1, false, getSetting<YScriptBrowserOps::kAvatarHeight>},
    {"getStepOverSize", -1, false, getSetting<YScriptBrowserOps::kStepOverSize>},
    {"getZNear", -1, false, [](Call& c) { return c.setNumber(c.ops.GetZNear()), true; }},
    {"getZFar", -1, false, [](Call& c) { return c.setNumber(c.ops.GetZFar()), true; }},
    {"getThirdPersonView", -1, false, getSwitch<YScriptBrowserOps::kThirdPerson>},
    {"getSoundEnabled", -1, false, [](Call& c) { return c.setFlag(c.ops.GetSoundEnabled()), true; }},
};

}  // namespace

void ScriptBrowserObject::callMethod(ScriptValue& out, YScriptBrowserOps* browser, YvAtom name, ScriptArray& args,
                                     ScriptCall* context) {
    // Cleared first, so a null browser and every failure path return 0.
    out.setZero();
    if (!browser) return;
    // Holds a reference to the browser's node while a handler runs.
    YvNodeRef hold(browser->BrowserNode());
    const char* method = name.getString();
    for (const Method& m : kMethods) {
        if (std::strcmp(m.name, method) != 0) continue;
        const int32_t n = args.getCount();
        // For example, "addRoute" called with three arguments fails here, so the handler and every
        // argument expression are skipped.
        const bool countOk = m.count < 0 || (m.atLeast ? n >= m.count : n == m.count);
        Call call{out, *browser, args, context, method};
        if (countOk && m.handler(call)) return;
        // A handler returning false may already have touched out, so the result is reset.
        out.setZero();
        // Ends the search, so a failed call falls through to the warning.
        break;
    }
    // Also reached when no entry matches the name.
    ReportWarning(theReporter, "script error: Bad Browser method call %s in %s", method,
                  ScriptCall::functionName(context));
}

#include "script/ScriptBrowserObject.h"

#include <cstring>
#include <memory>

#include "base/Matrix4.h"
#include "base/Point3.h"
#include "base/Reporter.h"
#include "core/YScriptBrowserOps.h"
#include "core/Ymodel.h"
#include "nodes/interaction/YvEvent.h"
#include "script/ScriptFieldObject.h"
#include "script/ScriptProgram.h"
#include "script/YvScript.h"
#include "vrml/WallClock.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/YvScene.h"

namespace {

// One call: the view, the evaluated-on-demand arguments and the result.
struct Call {
    ScriptValue& out;
    YView& view;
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
        return value(i, v) ? YvNodeRef(v.getNode()) : YvNodeRef();
    }
    std::unique_ptr<YvMFString> urls(int32_t i) const {
        ScriptValue v;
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
        f = n > 0;
        return true;
    }
    bool integer(int32_t i, int32_t& n) const { return getIntArg(args, i, context, n); }

    void setNumber(double n) { out.setNumber(n); }
    void setFlag(bool f) { out.setNumber(f ? 1 : 0); }
    void setString(const char* text) { out.setObject(ScriptFieldObject::newString(text ? text : "")); }
    void setNode(YvNode* node) {
        out.setObject(ScriptFieldObject::create(kYvSFNode, new YvSFNode(node), false, nullptr));
    }
    YScriptBrowserOps& ops() const { return view.ScriptOps(); }
};

// A handler answers false for a bad call (after any converter message).
using Handler = bool (*)(Call& c);

// Sets one byte flag of the view from a flag argument.
template <uint8_t YView::*Member>
bool setFlagMember(Call& c) {
    bool f = false;
    if (!c.flag(0, f)) return false;
    c.view.*Member = f ? 1 : 0;
    c.view.MarkRedraw();
    return true;
}

template <uint8_t YView::*Member>
bool getFlagMember(Call& c) {
    c.setFlag(c.view.*Member != 0);
    return true;
}

template <float YView::*Member>
bool getFloatMember(Call& c) {
    c.setNumber(c.view.*Member);
    return true;
}

bool setUnload(Call& c) {
    int32_t mode = 0;
    if (!c.integer(0, mode)) return false;
    double factor = 0;
    const bool hasFactor = c.count() > 1 && c.number(1, factor);
    c.ops().SetUnloadMode(c.view, mode, hasFactor, float(factor));
    return true;
}

// An optional integer: only the converter's message when it is not a number.
int32_t optionalInteger(Call& c, int32_t i, int32_t fallback) {
    int32_t n = fallback;
    if (c.count() > i && !c.integer(i, n)) n = fallback;
    return n;
}

bool computeRayHit(Call& c) {
    Point3 start, end;
    if (!getVec3fArg(c.args, 0, c.context, start) || !getVec3fArg(c.args, 1, c.context, end)) return false;
    YvRef<YvRayHitInfo> info(new YvRayHitInfo());
    info->setBrowser(&c.view);
    YvNodeRef from = c.count() >= 3 ? c.node(2) : YvNodeRef();
    if (c.count() >= 4) {
        ScriptValue v;
        c.value(3, v);
        if (!v.isNumber()) reportBadArgument(3, "integer Number expected", c.context);
    }
    if (c.ops().ComputeRayHit(c.view, start, end, from.get(), *info)) c.setNode(info.get());
    return true;
}

bool computeCollision(Call& c) {
    YvRef<YvCollisionInfo> info(new YvCollisionInfo());
    info->setBrowser(&c.view);
    YvNodeRef a = c.node(0);
    Matrix4 matrixA, matrixB;
    matrixA.SetIdentity();
    matrixB.SetIdentity();
    if (c.count() > 1) getMatrixArg(c.args, 1, c.context, matrixA);
    YvNodeRef b = c.count() > 2 ? c.node(2) : YvNodeRef();
    if (c.count() > 3) getMatrixArg(c.args, 3, c.context, matrixB);
    int32_t flags = 0;
    if (c.count() > 4) {
        ScriptValue v;
        c.value(4, v);
        if (v.isNumber()) flags = scriptClampInt32(v.getNumber());
        else reportBadArgument(4, "integer Number expected", c.context);
    }
    if (c.ops().ComputeCollision(c.view, a.get(), matrixA, b.get(), matrixB, flags, *info)) c.setNode(info.get());
    return true;
}

bool getViewpointByValue(Call& c) {
    YvField* position = nullptr;
    YvField* orientation = nullptr;
    ScriptValue holdPosition, holdOrientation;
    if (!getFieldArg(c.args, 0, c.context, kYvSFVec3f, position, holdPosition)) return true;
    if (!getFieldArg(c.args, 1, c.context, kYvSFRotation, orientation, holdOrientation)) return true;
    const int32_t mode = optionalInteger(c, 2, 0);
    Point3 p;
    float r[4] = {0, 0, 1, 0};
    c.ops().GetViewpointByValue(c.view, mode, p, r);
    auto* pf = static_cast<YvSFVec3f*>(position);
    pf->x = p.x, pf->y = p.y, pf->z = p.z;
    auto* rf = static_cast<YvSFRotation*>(orientation);
    rf->x = r[0], rf->y = r[1], rf->z = r[2], rf->angle = r[3];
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
    c.ops().LoadUrl(c.view, *urls, *parameters, Relative ? c.script() : nullptr);
    return true;
}

// addRoute and deleteRoute: nothing without both nodes or without a world.
template <void (YScriptBrowserOps::*Op)(YView&, YvNode*, const char*, YvNode*, const char*)>
bool route(Call& c) {
    YvNodeRef from = c.node(0);
    const YvString out = c.text(1);
    YvNodeRef to = c.node(2);
    const YvString in = c.text(3);
    if (from && to && c.view.GetScene()) (c.ops().*Op)(c.view, from.get(), out.getString(), to.get(), in.getString());
    return true;
}

// showMyAvatar and setThirdPersonView.
bool thirdPerson(Call& c) {
    int32_t n = 0;
    if (!c.integer(0, n)) return false;
    c.ops().SetThirdPersonMode(c.view, n > 0);
    c.setNumber(1);
    return true;
}

struct Method {
    const char* name;
    int32_t count;  // -1 any
    bool atLeast;
    Handler handler;
};

const Method kMethods[] = {
    {"isKeyPressed", 1, false,
     [](Call& c) {
         double n = 0;
         if (!c.number(0, n)) return false;
         c.setFlag(c.ops().IsKeyPressed(c.view, scriptClampInt32(n)));
         return true;
     }},
    {"getName", -1, false, [](Call& c) { return c.setString(c.view.name.getValue()), true; }},
    {"getVersion", -1, false, [](Call& c) { return c.setString(c.view.version.getValue()), true; }},
    {"getCurrentSpeed", -1, false, [](Call& c) { return c.setNumber(c.view.navigationSpeed), true; }},
    {"getCurrentFrameRate", -1, false, [](Call& c) { return c.setNumber(c.view.GetCurrentFrameRate()), true; }},
    {"getCurrentTime", -1, false, [](Call& c) { return c.setNumber(GetWallClockTime()), true; }},
    {"getTime", -1, false, [](Call& c) { return c.setNumber(c.view.time), true; }},
    {"getWorldStartTime", -1, false, [](Call& c) { return c.setNumber(c.view.startTime), true; }},
    {"getWorldURL", -1, false, [](Call& c) { return c.setString(c.view.worldUrl.getValue()), true; }},
    {"getWorldBaseURL", -1, false, [](Call& c) { return c.setString(c.view.GetWorldUrl()), true; }},
    {"setDescription", 1, false, [](Call& c) { return c.view.SetDescription(c.text(0).getString()), true; }},
    {"print", 1, false, [](Call& c) { return c.view.Trace(c.text(0).getString()), true; }},
    {"getBaseURL", -1, false,
     [](Call& c) {
         YvNode* script = c.script();
         const bool isScript = script && script->IsA(&YvScript::classType);
         return c.setString(isScript ? static_cast<YvScript*>(script)->getBaseUrl() : ""), true;
     }},
    {"createVrmlFromString", 1, true,
     [](Call& c) {
         const YvString text = c.text(0);
         YvMFNode* nodes = c.ops().CreateVrmlFromString(c.view, text.getString(), c.script());
         if (!nodes) {
             ReportError(theReporter, "Browser.createVrmlFromString(%s) failed ", text.getString());
             return true;
         }
         c.out.setObject(ScriptFieldObject::create(kYvMFNode, nodes, false, nullptr));
         return true;
     }},
    {"createVrmlFromURL", 1, true,
     [](Call& c) {
         auto urls = c.urls(0);
         YvNodeRef node = c.count() > 1 ? c.node(1) : YvNodeRef();
         const YvString eventIn = c.count() > 2 ? c.text(2) : YvString();
         c.ops().CreateVrmlFromUrl(c.view, *urls, node.get(), eventIn.getString(), c.script());
         return true;
     }},
    {"loadURL", 1, true, loadUrl<false>},
    {"loadURLrel", 1, true, loadUrl<true>},
    {"addRoute", 4, false, route<&YScriptBrowserOps::AddRoute>},
    {"deleteRoute", 4, false, route<&YScriptBrowserOps::DeleteRoute>},
    {"replaceWorld", 1, false, [](Call& c) { return c.ops().ReplaceWorld(c.view, *c.nodes(0)), true; }},
    {"computeRayHit", 2, true, computeRayHit},
    {"computeCollision", 1, true, computeCollision},
    {"prefetch", 1, true,
     [](Call& c) {
         auto nodes = c.nodes(0);
         const int32_t forceInlines = optionalInteger(c, 1, 1);
         const int32_t loadMedia = optionalInteger(c, 2, 1);
         c.setNumber(c.ops().PrefetchNodes(c.view, *nodes, false, forceInlines != 0, loadMedia != 0));
         return true;
     }},
    {"getWorld", -1, false, [](Call& c) { return c.setNode(c.view.GetScene()), true; }},
    {"getScript", -1, false, [](Call& c) { return c.setNode(c.script()), true; }},
    {"setViewpointByValue", 2, true,
     [](Call& c) {
         Point3 position;
         float orientation[4];
         if (getVec3fArg(c.args, 0, c.context, position) && getRotationArg(c.args, 1, c.context, orientation))
             c.ops().SetViewpointByValue(c.view, optionalInteger(c, 2, 0), position, orientation);
         return true;
     }},
    {"getViewpointByValue", 2, true, getViewpointByValue},
    {"setMyAvatar", 1, false, [](Call& c) { return c.ops().SetMyAvatar(c.view, c.node(0).get()), true; }},
    {"showMyAvatar", 1, false, thirdPerson},
    {"setThirdPersonView", 1, false, thirdPerson},
    {"setRenderMode", 1, false, [](Call& c) { return c.view.SetDrawStyleByName(c.text(0).getString()), true; }},
    {"setNavigationMode", 1, false,
     [](Call& c) { return c.view.SetNavigationModeName(c.text(0).getString()), true; }},
    {"setCollisionDetection", 1, false, setFlagMember<&YView::collisionEnabled>},
    {"setGravity", 1, false, setFlagMember<&YView::gravityEnabled>},
    {"setHeadlight", 1, false, setFlagMember<&YView::headlight>},
    {"setSoundEnabled", 1, false,
     [](Call& c) {
         bool f = false;
         if (!c.flag(0, f)) return false;
         return c.view.EnableSound(f), true;
     }},
    {"setViewpointAnimation", 1, false, setFlagMember<&YView::viewpointAnimationOn>},
    {"setAvatarHeight", 1, false,
     [](Call& c) {
         double n = 0;
         if (!c.number(0, n)) return false;
         return c.view.avatarHeight = float(n), true;
     }},
    {"setCollisionDistance", 1, false,
     [](Call& c) {
         double n = 0;
         if (!c.number(0, n)) return false;
         return c.view.collisionDistance = float(n), true;
     }},
    {"setVisibilityLimit", 1, false,
     [](Call& c) {
         double n = 0;
         if (!c.number(0, n)) return false;
         if (n > 0) c.view.visibilityLimit = float(n);
         return true;
     }},
    {"setWalkSpeed", 1, false,
     [](Call& c) {
         double n = 0;
         if (!c.number(0, n)) return false;
         if (n >= 0) c.view.navigationSpeed = float(n);
         return true;
     }},
    {"setBspMode", 1, true,
     [](Call& c) {
         int32_t n = 0;
         if (!c.integer(0, n)) return false;
         return c.ops().SetBspMode(c.view, n), true;
     }},
    {"setBspLoadingMode", 1, true,
     [](Call& c) {
         int32_t n = 0;
         if (!c.integer(0, n)) return false;
         return c.ops().SetBspLoadingMode(c.view, n), true;
     }},
    {"getCap", 1, true,
     [](Call& c) {
         int32_t n = 0;
         if (!c.integer(0, n)) return false;
         return c.setNumber(c.view.GetCap(n)), true;
     }},
    {"getOption", 1, false,
     [](Call& c) {
         std::string result;
         c.view.GetOption(c.text(0).getString(), result);
         return c.setString(result.c_str()), true;
     }},
    {"setOption", 2, false,
     [](Call& c) {
         const YvString name = c.text(0);
         const YvString value = c.text(1);
         return c.setFlag(c.view.SetOption(name.getString(), value.getString()) != 0), true;
     }},
    {"getNavigationMode", -1, false,
     [](Call& c) {
         const char* mode = c.view.GetNavigationModeName();
         return c.setString(mode ? mode : ""), true;
     }},
    {"getInstallDirectory", -1, false, [](Call& c) { return c.setString(c.view.GetProgramDir().c_str()), true; }},
    {"setUnloadMode", 1, true, setUnload},
    {"setFocus", -1, false, [](Call&) { return true; }},
    {"getWindowSizeX", -1, false, [](Call& c) { return c.setNumber(scriptClampInt32(c.view.windowSize.x)), true; }},
    {"getWindowSizeY", -1, false, [](Call& c) { return c.setNumber(scriptClampInt32(c.view.windowSize.y)), true; }},
    {"getWindowAspect", -1, false, [](Call& c) { return c.setNumber(c.view.windowAspect.getValue()), true; }},
    {"getGravity", -1, false, getFlagMember<&YView::gravityEnabled>},
    {"getCollisionDetection", -1, false, getFlagMember<&YView::collisionEnabled>},
    {"getHeadLight", -1, false, getFlagMember<&YView::headlight>},
    {"getViewpointAnimation", -1, false, getFlagMember<&YView::viewpointAnimationOn>},
    {"getVisibilityLimit", -1, false, getFloatMember<&YView::visibilityLimit>},
    {"getCollisionDistance", -1, false, getFloatMember<&YView::collisionDistance>},
    {"getAvatarHeight", -1, false, getFloatMember<&YView::avatarHeight>},
    {"getStepOverSize", -1, false, getFloatMember<&YView::stepOverSize>},
    {"getZNear", -1, false, [](Call& c) { return c.setNumber(c.view.GetZNear()), true; }},
    {"getZFar", -1, false, [](Call& c) { return c.setNumber(c.view.GetZFar()), true; }},
    {"getThirdPersonView", -1, false, getFlagMember<&YView::thirdPersonActive>},
    {"getSoundEnabled", -1, false, [](Call& c) { return c.setFlag(c.view.GetSoundEnabled()), true; }},
};

}  // namespace

void ScriptBrowserObject::callMethod(ScriptValue& out, YView* browser, YvAtom name, ScriptArray& args,
                                     ScriptCall* context) {
    out.setZero();
    if (!browser) return;
    YvNodeRef hold(browser);
    const char* method = name.getString();
    for (const Method& m : kMethods) {
        if (std::strcmp(m.name, method) != 0) continue;
        const int32_t n = args.getCount();
        const bool countOk = m.count < 0 || (m.atLeast ? n >= m.count : n == m.count);
        Call call{out, *browser, args, context, method};
        if (countOk && m.handler(call)) return;
        out.setZero();
        break;
    }
    ReportWarning(theReporter, "script error: Bad Browser method call %s in %s", method,
                  ScriptCall::functionName(context));
}

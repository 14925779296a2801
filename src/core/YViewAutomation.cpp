// The browser's automation object (see YViewAutomation.h) and the observer
// that it registers: held with one reference until the next registration or
// the browser's end, and told of viewpoint changes by the frame.
#include "core/YViewAutomation.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/Ymodel.h"
#include "core/YViewHost.h"
#include "platform/WideString.h"
#include "render/RenderNames.h"
#include "vrml/YvComDispatch.h"
#include "vrml/YvScene.h"

namespace yvcom {

namespace {

// Render and navigation mode names pass through this, so late-bound callers may use any letter
// case. Each byte goes through unsigned char, so bytes above 127 do not reach tolower as negative
// values.
std::string Lower(const BStr* text) {
    std::string s = Narrow(text);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A null text is sent as an empty string. A null out is skipped, and the call still returns S_OK.
HRESULT PutText(BStr* out, const char* text) {
    if (out) *out = platform::MultiByteToWide(text ? text : "");
    return platform::S_OK;
}

// The operations that late-bound callers reach by name; each one's dispatch
// id is its slot in the interface. The slots without an effect have no name.
enum BrowserSlot : int32_t {
    kSlotGetName = 7,
    kSlotGetVersion = 8,
    kSlotGetCurrentSpeed = 9,
    kSlotGetCurrentFrameRate = 10,
    kSlotGetWorldUrl = 11,
    kSlotReplaceWorld = 12,
    // The gaps, 13 to 27, 30 to 32 and 34, are the methods below that only return S_OK.
    kSlotGetEventOut = 28,
    kSlotGetEventIn = 29,
    kSlotSetEventSink = 33,
    kSlotSetFullscreen = 35,
    kSlotSetCollisionDetection = 36,
    kSlotSetRenderMode = 37,
    kSlotSetNavigationMode = 38,
    kSlotSetViewpoint = 39,
    kSlotSetHeadlight = 40,
    kSlotSetAvatarHeight = 41,
    kSlotSetCollisionDistance = 42,
    kSlotSetVisibilityLimit = 43,
    kSlotSetWalkSpeed = 44,
};

// LookUpDispIds gets a filter that admits every entry, so every name here resolves to its slot id.
const platform::DispMember kBrowserMembers[] = {
    {"getName", kSlotGetName},
    {"getVersion", kSlotGetVersion},
    {"getCurrentSpeed", kSlotGetCurrentSpeed},
    {"getCurrentFrameRate", kSlotGetCurrentFrameRate},
    {"getWorldURL", kSlotGetWorldUrl},
    {"replaceWorld", kSlotReplaceWorld},
    {"getEventOut", kSlotGetEventOut},
    {"getEventIn", kSlotGetEventIn},
    {"setEventSink", kSlotSetEventSink},
    {"setFullscreen", kSlotSetFullscreen},
    {"setCollisionDetection", kSlotSetCollisionDetection},
    {"setRenderMode", kSlotSetRenderMode},
    {"setNavigationMode", kSlotSetNavigationMode},
    {"setViewpoint", kSlotSetViewpoint},
    {"setHeadlight", kSlotSetHeadlight},
    {"setAvatarHeight", kSlotSetAvatarHeight},
    {"setCollisionDistance", kSlotSetCollisionDistance},
    {"setVisibilityLimit", kSlotSetVisibilityLimit},
    {"setWalkSpeed", kSlotSetWalkSpeed},
};

class Automation final : public BrowserAutomation {
public:
    explicit Automation(YView* view) : view_(view) {}

    HRESULT QueryInterface(const Guid& iid, void** out) override {
        // out is cleared before any return, so a refused interface leaves no stale pointer.
        if (!out) return platform::E_POINTER;
        *out = nullptr;
        // IID_Node is answered with the browser node's own Node interface rather than this object,
        // so this object's count is not raised. WithNode releases what getNodeInterface returns,
        // so its caller owns a reference.
        if (iid == IID_Node) {
            *out = getNodeInterface(view_.get());
            return platform::S_OK;
        }
        if (!(iid == platform::IID_IUnknown || iid == platform::IID_IDispatch || iid == IID_Browser))
            return platform::E_NOINTERFACE;
        *out = static_cast<BrowserAutomation*>(this);
        AddRef();
        return platform::S_OK;
    }
    // count_ starts at 0 and NewBrowserAutomation adds the first reference. The Release that
    // brings the count to zero deletes the object, and the private destructor allows deletion only
    // from inside the class.
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override {
        const uint32_t left = --count_;
        if (left == 0) delete this;
        return left;
    }

    // Every name in the table resolves to its slot, and the interface and locale arguments are
    // ignored.
    HRESULT GetIDsOfNames(const Guid&, const char16_t** names, uint32_t count, uint32_t, int32_t* ids) override {
        return platform::LookUpDispIds(kBrowserMembers, std::size(kBrowserMembers), [](int32_t) { return true; },
                                       names, count, ids);
    }
    HRESULT Invoke(int32_t id, const Guid&, uint32_t, uint16_t flags, const platform::DispParams* params,
                   Variant* result, void*, uint32_t* argErr) override;

    HRESULT getName(BStr* out) override { return PutText(out, view_->GetName()); }
    HRESULT getVersion(BStr* out) override { return PutText(out, view_->GetVersion()); }
    // A null out is skipped, and the call still succeeds.
    HRESULT getCurrentSpeed(float* out) override {
        if (out) *out = view_->GetCurrentSpeed();
        return platform::S_OK;
    }
    HRESULT getCurrentFrameRate(float* out) override {
        if (out) *out = view_->GetCurrentFrameRate();
        return platform::S_OK;
    }
    HRESULT getWorldURL(BStr* out) override { return PutText(out, view_->GetWorldUrl()); }

    // The node becomes the next world (at the idle step): a scene as it is,
    // taking the current world's URLs when it has none; any other node as the
    // only child of a new scene with the current world's URLs.
    HRESULT replaceWorld(Node* node) override {
        YvNode* native = nullptr;
        // A null node, or one without a native node, is ignored with S_OK.
        if (!node || node->getNativeNode(&native) != platform::S_OK || !native) return platform::S_OK;
        YView& v = *view_;
        // current keeps a reference to the current scene while its URLs are copied.
        YvRef<YvScene> current(v.GetScene());
        YvRef<YvScene> next;
        if (native->IsA(&YvScene::classType)) {
            next = static_cast<YvScene*>(native);
            const char* own = next->getWorldUrl();
            // A scene with its own URL keeps it. Only here does sendChanged notify the URL fields'
            // listeners; the wrapping branch sets its values without it.
            if ((!own || !*own) && current) {
                next->worldUrl.setValue(current->getWorldUrl());
                next->worldUrl.sendChanged();
                next->baseUrl.setValue(current->getBaseUrl());
                next->baseUrl.sendChanged();
            }
        } else {
            next = new YvScene();
            next->setBrowser(&v);
            YvMFNode children;
            // The node becomes the new scene's only child through a temporary MFNode that is
            // assigned as a whole.
            children.set1Value(0, native);
            next->children = children;
            if (current) {
                next->worldUrl.setValue(current->getWorldUrl());
                next->baseUrl.setValue(current->getBaseUrl());
            }
        }
        // The change is only staged: pendingWorld holds the scene and replacePending asks the idle
        // step to switch, so this call returns before the world changes.
        v.pendingWorld.setValue(next.get());
        v.replacePending = 1;
        return platform::S_OK;
    }

    HRESULT unused13(void*, void*, void*, void*) override { return platform::S_OK; }
    HRESULT unused14(void*) override { return platform::S_OK; }
    HRESULT unused15(void*, void*) override { return platform::S_OK; }
    HRESULT unused16(void*, void*, void*) override { return platform::S_OK; }
    HRESULT unused17(void*, void*) override { return platform::S_OK; }
    HRESULT unused18(void*, void*, void*, void*) override { return platform::S_OK; }
    HRESULT unused19(void*, void*, void*, void*) override { return platform::S_OK; }
    HRESULT unused20(void*, void*) override { return platform::S_OK; }
    HRESULT unused21(void*) override { return platform::S_OK; }
    HRESULT unused22() override { return platform::S_OK; }
    HRESULT unused23() override { return platform::S_OK; }
    HRESULT unused24(void*) override { return platform::S_OK; }
    HRESULT unused25(void*, void*) override { return platform::S_OK; }
    HRESULT unused26(void*, void*) override { return platform::S_OK; }
    HRESULT unused27(void*, void*) override { return platform::S_OK; }

    HRESULT getEventOut(const BStr* name, EventOut** out) override {
        // Both look-ups go through the browser node's own Node interface, so event names are
        // resolved against that node.
        return WithNode([&](Node* n) { return n->getEventOut(name, out); });
    }
    HRESULT getEventIn(const BStr* name, EventIn** out) override {
        return WithNode([&](Node* n) { return n->getEventIn(name, out); });
    }

    HRESULT unused30(void*) override { return platform::S_OK; }
    HRESULT unused31(void*, void*) override { return platform::S_OK; }
    HRESULT unused32(void*) override { return platform::S_OK; }

    HRESULT setEventSink(IUnknown* observer, int32_t mask, VariantBool* out) override {
        void* sink = nullptr;
        YView& v = *view_;
        // A new observer must offer BrowserObserver. The old sink is released first, the mask
        // keeps only its low six bits (0x44 becomes 0x04), and scriptSinkFresh is reset.
        if (observer && observer->QueryInterface(IID_BrowserObserver, &sink) == platform::S_OK && sink) {
            v.ReleaseScriptSink();
            v.scriptSink = static_cast<BrowserObserver*>(sink);
            v.scriptSinkMask = uint32_t(mask) & 0x3F;
            v.scriptSinkFresh = 0;
            if (out) *out = platform::kVariantTrue;
            return platform::S_OK;
        }
        // Any other call only clears the sink: a null observer counts as success (true), and an
        // observer without the interface gives false.
        v.ReleaseScriptSink();
        if (out) *out = observer ? platform::kVariantFalse : platform::kVariantTrue;
        return platform::S_OK;
    }

    HRESULT unused34(void*, void*, void*, void*) override { return platform::S_OK; }

    HRESULT setFullscreen(VariantBool on, VariantBool* out) override {
        const int state = view_->SetFullScreen(on != 0);
        // The reply is the low 16 bits of SetFullScreen's result.
        if (out) *out = VariantBool(state & 0xFFFF);
        return platform::S_OK;
    }
    HRESULT setCollisionDetection(VariantBool on) override {
        view_->collisionEnabled = on ? 1 : 0;
        return platform::S_OK;
    }
    HRESULT setRenderMode(const BStr* mode) override {
        // sceneChanged is set after the new draw style.
        view_->SetDrawStyle(DrawStyleFromName(Lower(mode).c_str()));
        view_->sceneChanged = 1;
        return platform::S_OK;
    }
    HRESULT setNavigationMode(const BStr* mode) override {
        view_->SetNavigationModeName(Lower(mode).c_str());
        return platform::S_OK;
    }
    HRESULT setViewpoint(const BStr* name) override {
        // The viewpoint name keeps its case, and the move animates according to the view's
        // viewpointAnimationOn setting.
        view_->GoToViewpoint(Narrow(name).c_str(), view_->viewpointAnimationOn != 0);
        return platform::S_OK;
    }
    HRESULT setHeadlight(VariantBool on) override {
        view_->SetHeadlight(on != 0);
        return platform::S_OK;
    }
    HRESULT setAvatarHeight(float value) override {
        view_->SetAvatarHeight(value);
        return platform::S_OK;
    }
    HRESULT setCollisionDistance(float value) override {
        view_->SetCollisionDistance(value);
        return platform::S_OK;
    }
    HRESULT setVisibilityLimit(float value) override {
        view_->SetVisibilityLimit(value);
        return platform::S_OK;
    }
    HRESULT setWalkSpeed(float value) override {
        view_->SetWalkSpeed(value);
        return platform::S_OK;
    }
    HRESULT unused45(void*) override { return platform::S_OK; }
    // The reply is always false.
    HRESULT query46(VariantBool* out) override {
        if (out) *out = platform::kVariantFalse;
        return platform::S_OK;
    }

private:
    ~Automation() = default;

    // The browser node's own Node interface for the event look-ups.
    template <class F>
    HRESULT WithNode(F f) {
        // The interface is released after the call, whatever f returned.
        Node* node = getNodeInterface(view_.get());
        const HRESULT result = f(node);
        node->Release();
        return result;
    }

    // Held through YvRef, so the view stays alive as long as this object does.
    YvRef<YView> view_;
    uint32_t count_ = 0;
};

// A late-bound call: the arguments in call order, the out-parameter as the
// call's result.
HRESULT Automation::Invoke(int32_t id, const Guid&, uint32_t, uint16_t flags, const platform::DispParams* params,
                           Variant* result, void*, uint32_t* argErr) {
    DispCall call(params, result, argErr);
    // Only method calls and property reads are served; a property write gets
    // DISP_E_MEMBERNOTFOUND.
    if (!(flags & (platform::kDispatchMethod | platform::kDispatchPropertyGet))) return DISP_E_MEMBERNOTFOUND;
    // Each helper checks the argument count with call.has before calling anything. A getter's text
    // or number becomes the call's result.
    auto text = [&](HRESULT (Automation::*get)(BStr*)) {
        if (!call.has(0)) return call.badCount();
        BStr out;
        const HRESULT hr = (this->*get)(&out);
        call.setResult(Variant::fromString(std::move(out)));
        return hr;
    };
    auto number = [&](HRESULT (Automation::*get)(float*)) {
        if (!call.has(0)) return call.badCount();
        float out = 0;
        const HRESULT hr = (this->*get)(&out);
        call.setResult(Variant::fromFloat(out));
        return hr;
    };
    // Each setter helper needs one argument, read at index 0; a failed conversion returns mismatch
    // without calling the setter.
    auto withText = [&](HRESULT (Automation::*set)(const BStr*)) {
        BStr in;
        if (!call.has(1)) return call.badCount();
        if (!call.get(0, in)) return call.mismatch();
        return (this->*set)(&in);
    };
    auto withFloat = [&](HRESULT (Automation::*set)(float)) {
        float in = 0;
        if (!call.has(1)) return call.badCount();
        if (!call.get(0, in)) return call.mismatch();
        return (this->*set)(in);
    };
    // Flags arrive as 16-bit integers and are passed on as VariantBool, so any non-zero value
    // means on in both setters.
    auto withFlag = [&](HRESULT (Automation::*set)(VariantBool)) {
        int16_t in = 0;
        if (!call.has(1)) return call.badCount();
        if (!call.get(0, in)) return call.mismatch();
        return (this->*set)(VariantBool(in));
    };
    switch (id) {
        case kSlotGetName: return text(&Automation::getName);
        case kSlotGetVersion: return text(&Automation::getVersion);
        case kSlotGetWorldUrl: return text(&Automation::getWorldURL);
        case kSlotGetCurrentSpeed: return number(&Automation::getCurrentSpeed);
        case kSlotGetCurrentFrameRate: return number(&Automation::getCurrentFrameRate);
        case kSlotReplaceWorld: {
            // The argument may be any object. One without IID_Node becomes null, which
            // replaceWorld ignores.
            platform::IUnknown* object = nullptr;
            if (!call.has(1)) return call.badCount();
            if (!call.get(0, object)) return call.mismatch();
            Node* node = nullptr;
            if (object && object->QueryInterface(IID_Node, reinterpret_cast<void**>(&node)) != platform::S_OK)
                node = nullptr;
            const HRESULT hr = replaceWorld(node);
            // The reference from QueryInterface is released after replaceWorld returns.
            if (node) node->Release();
            return hr;
        }
        case kSlotGetEventOut:
        case kSlotGetEventIn: {
            BStr name;
            if (!call.has(1)) return call.badCount();
            if (!call.get(0, name)) return call.mismatch();
            IDispatch* out = nullptr;
            HRESULT hr;
            if (id == kSlotGetEventIn) {
                EventIn* in = nullptr;
                hr = getEventIn(&name, &in);
                out = in;
            } else {
                EventOut* eventOut = nullptr;
                hr = getEventOut(&name, &eventOut);
                out = eventOut;
            }
            // The returned reference is handed to the result through adoptDispatch; a failed
            // look-up leaves it null.
            call.setResult(Variant::adoptDispatch(out));
            return hr;
        }
        case kSlotSetEventSink: {
            platform::IUnknown* observer = nullptr;
            int32_t mask = 0;
            // The call takes two arguments, observer and then mask; its result says whether the
            // sink was taken.
            if (!call.has(2)) return call.badCount();
            if (!call.get(0, observer) || !call.get(1, mask)) return call.mismatch();
            VariantBool taken = platform::kVariantFalse;
            const HRESULT hr = setEventSink(observer, mask, &taken);
            call.setResult(ToVariant(taken != 0));
            return hr;
        }
        case kSlotSetFullscreen: {
            int16_t on = 0;
            if (!call.has(1)) return call.badCount();
            if (!call.get(0, on)) return call.mismatch();
            VariantBool state = 0;
            const HRESULT hr = setFullscreen(VariantBool(on), &state);
            // The fullscreen state is returned as an integer rather than as a boolean.
            call.setResult(Variant::fromInt(state));
            return hr;
        }
        case kSlotSetCollisionDetection: return withFlag(&Automation::setCollisionDetection);
        case kSlotSetHeadlight: return withFlag(&Automation::setHeadlight);
        case kSlotSetRenderMode: return withText(&Automation::setRenderMode);
        case kSlotSetNavigationMode: return withText(&Automation::setNavigationMode);
        case kSlotSetViewpoint: return withText(&Automation::setViewpoint);
        case kSlotSetAvatarHeight: return withFloat(&Automation::setAvatarHeight);
        case kSlotSetCollisionDistance: return withFloat(&Automation::setCollisionDistance);
        case kSlotSetVisibilityLimit: return withFloat(&Automation::setVisibilityLimit);
        case kSlotSetWalkSpeed: return withFloat(&Automation::setWalkSpeed);
        default: return DISP_E_MEMBERNOTFOUND;
    }
}

// InstallBrowserAutomation registers this provider; each call makes a new automation object for
// the browser's view.
IDispatch* ProvideBrowserInterface(YBrowserServices* browser) { return NewBrowserAutomation(ViewOf(browser)); }

}  // namespace

void InstallBrowserAutomation() { setBrowserInterfaceProvider(&ProvideBrowserInterface); }

BrowserAutomation* NewBrowserAutomation(YView* browser) {
    // Returns null without a view. The object comes back holding one reference, which the receiver
    // owns.
    if (!browser) return nullptr;
    auto* object = new Automation(browser);
    object->AddRef();
    return object;
}

}  // namespace yvcom

void YView::ReleaseScriptSink() {
    // The observer's reference is released and the mask is cleared, so no further notifications
    // are sent.
    if (scriptSink) scriptSink->Release();
    scriptSink = nullptr;
    scriptSinkMask = 0;
}

void YView::NotifyViewpointChanged() {
    // Viewpoint notifications need mask bit 0x4; without a sink or that bit, nothing is sent.
    if (!scriptSink || !(scriptSinkMask & 0x4)) return;
    const float position[3] = {viewpointPosition.x, viewpointPosition.y, viewpointPosition.z};
    // The orientation is sent as axis x, y, z and then the angle.
    const float orientation[4] = {viewpointOrientation.x, viewpointOrientation.y, viewpointOrientation.z,
                                  viewpointOrientation.angle};
    scriptSink->viewpointChanged(position, orientation);
}

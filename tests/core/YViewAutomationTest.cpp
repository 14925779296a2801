// The browser's automation interface: facts, the deferred replaceWorld, event
// access, the observer registration and the setters with their limits.
#include <gtest/gtest.h>

#include <vector>

#include "core/BrowserFixture.h"
#include "core/YViewAutomation.h"
#include "nodes/grouping/Yv2Transform.h"

using namespace browsertest;
using namespace yvcom;
// Every call in these tests is compared against this success code, and the observer's own methods
// return it as well.
constexpr platform::HRESULT kOk = platform::S_OK;
using platform::Variant;

namespace {

// An object that answers the observer interface only when asked to, and
// records the viewpoints it is told of.
class Observer : public BrowserObserver {
public:
    // The answers flag decides whether QueryInterface hands out the observer interface.
    // IID_IUnknown is given either way, so a browser that asks an Observer(false) for
    // IID_BrowserObserver gets E_NOINTERFACE.
    explicit Observer(bool answers) : answers_(answers) {}
    HRESULT QueryInterface(const Guid& iid, void** out) override {
        *out = nullptr;
        if (!(iid == platform::IID_IUnknown || (answers_ && iid == IID_BrowserObserver)))
            return platform::E_NOINTERFACE;
        *out = static_cast<BrowserObserver*>(this);
        // A successful query counts one reference, as COM requires. The tests read refs to see how
        // many references the browser still holds.
        AddRef();
        return kOk;
    }
    // These are plain counters that delete nothing at zero, because the object lives on the test's
    // stack. refs therefore measures only the references the browser holds.
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    // The four unusedN slots do nothing and report success.
    HRESULT unused7() override { return kOk; }
    HRESULT unused8() override { return kOk; }
    HRESULT unused9() override { return kOk; }
    HRESULT unused10() override { return kOk; }
    // Keeps x, y and z of each reported position, and only the fourth orientation value. The tests
    // check how many positions arrived and what they were.
    HRESULT viewpointChanged(const float* position, const float* orientation) override {
        positions.push_back({position[0], position[1], position[2]});
        angles.push_back(orientation[3]);
        return kOk;
    }
    uint32_t refs = 0;
    std::vector<std::vector<float>> positions;
    std::vector<float> angles;

private:
    bool answers_;
};

// Owns a bare view and an automation object made over it. Unlike the Browser fixture, nothing is
// started, so there is no device and no world.
struct Automated {
    // NewBrowserAutomation receives view.get(). This works only because view is declared above
    // object, since members are initialised in declaration order.
    Automated() : object(NewBrowserAutomation(view.get())) {}
    ~Automated() {
        // The automation object is released before the view it was made for is terminated.
        object->Release();
        view->Term();
    }
    YvRef<YView> view{new YView()};
    BrowserAutomation* object;
};

// Narrows a wide BStr so that EXPECT_EQ can compare it with plain string literals.
std::string Text(const BStr& s) { return platform::WideToMultiByte(s.c_str()); }

}  // namespace

TEST(YViewAutomation, FactsOfTheBrowser) {
    Automated a;
    BStr text;
    EXPECT_EQ(a.object->getName(&text), kOk);
    EXPECT_EQ(Text(text), "tovel");
    a.object->getVersion(&text);
    EXPECT_EQ(Text(text), "2.05");
    // rate starts at -1, so a call that wrote nothing would fail the check against 0.
    float rate = -1;
    a.object->getCurrentFrameRate(&rate);
    EXPECT_EQ(rate, 0.0f) << "before the first frame";
    // With frames of 20 ms the rate is 1000 / 20 = 50 frames per second.
    a.view->frameTimeMs = 20;
    a.object->getCurrentFrameRate(&rate);
    EXPECT_EQ(rate, 50.0f);
    // answer starts true, so reading false afterwards shows that query46 wrote it.
    VariantBool answer = platform::kVariantTrue;
    EXPECT_EQ(a.object->query46(&answer), kOk);
    EXPECT_EQ(answer, platform::kVariantFalse);
    a.object->setFullscreen(platform::kVariantTrue, &answer);
    EXPECT_EQ(answer, 0) << "no device, no full screen";

    void* node = nullptr;
    // The Node interface is asked of the automation object itself. The reference it returns is
    // dropped at the n->Release() further down.
    ASSERT_EQ(a.object->QueryInterface(IID_Node, &node), kOk);
    auto* n = static_cast<Node*>(node);
    n->getName(&text);
    EXPECT_EQ(Text(text), "tovel") << "the name field, not the node name";
    // A late-bound caller of the Node interface gets the same answer.
    const char16_t* member = u"getName";
    int32_t id = 0;
    // GetIDsOfNames maps the single member name to a dispatch id. Invoke with an empty argument
    // list then returns getName's out-parameter in result.
    ASSERT_EQ(n->GetIDsOfNames(platform::IID_IDispatch, &member, 1, 0, &id), kOk);
    const platform::DispParams none{nullptr, 0};
    platform::Variant result;
    ASSERT_EQ(n->Invoke(id, platform::IID_IDispatch, 0, platform::kDispatchMethod, &none, &result, nullptr, nullptr),
              kOk);
    ASSERT_TRUE(result.toString(text));
    EXPECT_EQ(Text(text), "tovel") << "late-bound getName";
    n->Release();
    EventOut* out = nullptr;
    const BStr name = u"viewpointPosition";
    // getEventOut returns a referenced EventOut, which the test releases.
    EXPECT_EQ(a.object->getEventOut(&name, &out), kOk);
    ASSERT_NE(out, nullptr);
    out->Release();
}

TEST(YViewAutomation, ReplaceWorldWaitsAndKeepsTheWorldUrl) {
    Automated a;
    YvRef<YvScene> world{new YvScene()};
    // The world is bound to the browser and given a worldUrl before it is shown, so the test can
    // later check that replaceWorld keeps that URL.
    world->setBrowser(a.view.get());
    world->worldUrl.setValue("http://example.org/w.wrl");
    a.view->SetScene(world.get(), true, true);
    YvRef<Yv2Transform> transform{new Yv2Transform()};
    // getNodeInterface returns a referenced Node. It is released right after replaceWorld, so
    // whatever the browser keeps must hold its own reference.
    Node* node = getNodeInterface(transform.get());
    // replaceWorld only queues the change; the scene stays the same until ProcessPendingRequests
    // runs.
    EXPECT_EQ(a.object->replaceWorld(node), kOk);
    node->Release();
    EXPECT_EQ(a.view->GetScene(), world.get()) << "the world changes at the idle step";
    // A second, null request also succeeds. After processing, the new scene's first child is still
    // the transform, so the null call did not displace the queued one.
    EXPECT_EQ(a.object->replaceWorld(nullptr), kOk);
    a.view->ProcessPendingRequests();
    YvScene* now = a.view->GetScene();
    ASSERT_TRUE(now && now != world.get());
    EXPECT_EQ(now->children.get1Value(0), transform.get());
    BStr url;
    // The replacement scene reports the old world's URL.
    a.object->getWorldURL(&url);
    EXPECT_EQ(Text(url), "http://example.org/w.wrl");
}

TEST(YViewAutomation, SettersIgnoreValuesOutOfRange) {
    Automated a;
    YView& v = *a.view;
    // The values are saved before the out-of-range calls, to show that those calls leave them
    // untouched.
    const float speed = v.navigationSpeedDefault, limit = v.visibilityLimit;
    // A negative walk speed and a zero visibility limit are both ignored.
    a.object->setWalkSpeed(-1);
    EXPECT_EQ(v.navigationSpeedDefault, speed);
    a.object->setVisibilityLimit(0);
    EXPECT_EQ(v.visibilityLimit, limit);
    // An accepted limit of 50 sets both visibilityLimitDefault and the camera's far plane.
    a.object->setVisibilityLimit(50);
    EXPECT_EQ(v.visibilityLimitDefault, 50.0f);
    EXPECT_EQ(v.camera->zfar, 50.0f);
    a.object->setAvatarHeight(2);
    EXPECT_EQ(v.avatarHeightDefault, 2.0f);
    a.object->setCollisionDistance(0.5f);
    EXPECT_EQ(v.collisionDistance, 0.5f);
    a.object->setCollisionDetection(platform::kVariantFalse);
    EXPECT_EQ(v.collisionEnabled, 0);
}

TEST(YViewAutomation, TheObserverHearsOfViewpointChanges) {
    // Unlike Automated, the Browser fixture starts the view, so worlds can be read and frames
    // drawn.
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    BrowserAutomation* object = NewBrowserAutomation(b.view.get());
    Observer first(true), lacking(false);
    VariantBool taken = 0;
    // The mask is 0x4 | 0x40 = 0x44. The view keeps 0x44 & 0x3F = 0x4, and the observer ends up
    // holding exactly one reference.
    EXPECT_EQ(object->setEventSink(&first, 0x4 | 0x40, &taken), kOk);
    EXPECT_EQ(taken, platform::kVariantTrue);
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(b.view->scriptSinkMask, 0x4u) << "low six bits";
    WriteFile(b.files / "w.wrl", kRedBox);
    // Reading and drawing the world makes the view report its first viewpoint, at (0, 0, 5).
    ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
    b.view->Redraw();
    // The flag is cleared by hand, so the next Redraw is treated as a later frame of the same
    // world.
    b.view->sceneReset = 0;  // as the view does after a world's first frame
    ASSERT_EQ(first.positions.size(), 1u);
    EXPECT_EQ(first.positions[0], (std::vector<float>{0, 0, 5}));
    // The camera has not moved, so no second position is recorded.
    b.view->Redraw();
    EXPECT_EQ(first.positions.size(), 1u) << "told only of changes";

    // An object that refuses the observer interface is not taken. The previous observer drops to
    // zero references, scriptSink becomes null, and lacking is left holding none.
    object->setEventSink(&lacking, 0x4, &taken);
    EXPECT_EQ(taken, platform::kVariantFalse);
    EXPECT_EQ(first.refs, 0u) << "the previous observer is let go";
    EXPECT_EQ(b.view->scriptSink, nullptr);
    EXPECT_EQ(lacking.refs, 0u);

    // The mask 0x1 lacks 0x4, so a moved camera does not reach the observer.
    object->setEventSink(&first, 0x1, &taken);
    b.view->camera->Translate(Point3(0, 0, -1));
    b.view->Redraw();
    EXPECT_EQ(first.positions.size(), 1u) << "not asked for viewpoints";
    // A null observer clears the sink and still answers TRUE.
    object->setEventSink(nullptr, 0, &taken);
    EXPECT_EQ(taken, platform::kVariantTrue);
    EXPECT_EQ(first.refs, 0u);
    object->Release();
}

// A container that knows the browser only by its dispatch interface calls the
// operations by name (any letter case); the out-parameter is the result.
TEST(YViewAutomation, OperationsByName) {
    Automated a;
    YView& v = *a.view;
    // With frames of 25 ms the rate is 1000 / 25 = 40, checked below as the text "40".
    v.frameTimeMs = 25;
    // Resolves one name to an id, then invokes it with args as the parameter block. It returns the
    // first failing HRESULT, so a bad name stops at GetIDsOfNames.
    auto call = [&](const char16_t* name, std::vector<Variant> args, Variant* result = nullptr) {
        int32_t id = 0;
        HRESULT hr = a.object->GetIDsOfNames(platform::IID_IDispatch, &name, 1, 0, &id);
        if (hr != kOk) return hr;
        const platform::DispParams params{args.data(), uint32_t(args.size())};
        return a.object->Invoke(id, platform::IID_IDispatch, 0, platform::kDispatchMethod, &params, result, nullptr,
                                nullptr);
    };
    // Yields "?" for a value that cannot become text, so a wrong result type shows up in the
    // failure message.
    auto text = [](const Variant& value) {
        BStr s;
        return value.toString(s) ? Text(s) : std::string("?");
    };
    struct Case {
        const char16_t* name;
        std::vector<Variant> args;
        std::string result;  // empty: not checked
    };
    // "GETVERSION" in capitals shows that name lookup ignores letter case.
    const Case cases[] = {
        {u"getName", {}, "tovel"},
        {u"GETVERSION", {}, "2.05"},
        {u"getCurrentFrameRate", {}, "40"},
        {u"setWalkSpeed", {Variant::fromFloat(3)}, ""},
        {u"setVisibilityLimit", {Variant::fromFloat(70)}, ""},
        {u"setCollisionDetection", {Variant::fromBool(false)}, ""},
        {u"setAvatarHeight", {Variant::fromFloat(2.5f)}, ""},
    };
    for (const Case& c : cases) {
        Variant result;
        EXPECT_EQ(call(c.name, c.args, &result), kOk) << platform::WideToMultiByte(c.name);
        if (!c.result.empty()) {
            EXPECT_EQ(text(result), c.result) << platform::WideToMultiByte(c.name);
        }
    }
    // The setters called by name reach the same view fields as the direct calls.
    EXPECT_EQ(v.navigationSpeedDefault, 3.0f);
    EXPECT_EQ(v.visibilityLimitDefault, 70.0f);
    EXPECT_EQ(v.collisionEnabled, 0);
    EXPECT_EQ(v.avatarHeightDefault, 2.5f);

    Variant eventOut;
    EXPECT_EQ(call(u"getEventOut", {Variant::fromString(u"viewpointPosition")}, &eventOut), kOk);
    platform::IUnknown* held = nullptr;
    // getEventOut called by name returns the eventOut as an interface held in the variant.
    EXPECT_TRUE(eventOut.toUnknown(held) && held) << "the eventOut's interface";
    Variant sinkTaken;
    // A null observer with mask 4 clears the sink, and the out-parameter comes back as the result.
    EXPECT_EQ(call(u"setEventSink", {Variant::null(), Variant::fromInt(4)}, &sinkTaken), kOk);
    bool taken = false;
    EXPECT_TRUE(sinkTaken.toBool(taken) && taken) << "a null observer clears and answers TRUE";

    // An unknown name fails with DISP_E_UNKNOWNNAME, a missing argument with DISP_E_BADPARAMCOUNT,
    // and a string where a float belongs with DISP_E_TYPEMISMATCH.
    EXPECT_EQ(call(u"noSuchOperation", {}), platform::DISP_E_UNKNOWNNAME);
    EXPECT_EQ(call(u"setWalkSpeed", {}), platform::DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(call(u"setWalkSpeed", {Variant::fromString(u"fast")}), platform::DISP_E_TYPEMISMATCH);
    // The rejected calls left the walk speed at the 3 set earlier.
    EXPECT_EQ(v.navigationSpeedDefault, 3.0f);
}

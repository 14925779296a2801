// Automation objects of fields. A field's object is made on request; its
// references are references on the field's node, so a client keeps the whole
// node alive, and the object goes when its last client reference does. Each
// object answers late-bound calls for the members of all its interfaces.
#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "vrml/YvComDispatch.h"
#include "vrml/YvComInterfaces.h"
#include "vrml/YvConnection.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFImage.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/YvString.h"

namespace yvcom {

namespace {

// A late-bound observer: each event becomes a call of its "callback" member
// with the eventOut, the time stamp and the user data.
class DispatchObserver final : public SelfCounted<EventOutObserver> {
public:
    // Takes a reference on the target that the destructor gives back, so the target lives as long
    // as this observer. callbackId is the target's own id for its "callback" member, looked up
    // once when the observer is advised.
    DispatchObserver(IDispatch* target, int32_t callbackId) : target_(target), callbackId_(callbackId) {
        target_->AddRef();
    }
    // The three arguments go in the order eventOut, time stamp, user data, and the call is made as
    // a method with no result or error slot asked for; the target's HRESULT is passed back
    // unchanged.
    HRESULT callback(EventOut* eventOut, double timeStamp, IDispatch* userData) override {
        const Variant args[3] = {Variant::fromDispatch(eventOut), Variant::fromDouble(timeStamp),
                                 Variant::fromDispatch(userData)};
        const DispParams params{args, 3};
        return target_->Invoke(callbackId_, IID_IDispatch, 0, platform::kDispatchMethod, &params, nullptr,
                               nullptr, nullptr);
    }

private:
    // Gives back the reference on the target taken in the constructor.
    ~DispatchObserver() override { target_->Release(); }
    // Answers true for the observer interface id and no other.
    bool offers(const Guid& iid) const override { return iid == IID_EventOutObserver; }
    IDispatch* target_;
    int32_t callbackId_;
};

// Bridges a client's observer to the field's observer connection. identity is
// what unAdvise compares: the observer as the client passed it.
class ObserverBridge final : public YvEventOutObserver {
public:
    // Takes a reference on the observer and, when there is one, on the user data; both are held
    // until the bridge's own count reaches zero. identity is only ever compared, never called
    // through.
    ObserverBridge(EventOutObserver* o, const void* id, IDispatch* d) : observer(o), identity(id), userData(d) {
        observer->AddRef();
        if (userData) userData->AddRef();
    }
    // count_ starts at 0, so the first AddRef, from whatever takes the bridge, makes it 1.
    unsigned long AddRef() override { return ++count_; }
    // At zero the two held references go first and then the bridge deletes itself; the result
    // comes from the local left because count_ no longer exists by then.
    unsigned long Release() override {
        unsigned long left = --count_;
        if (left == 0) {
            observer->Release();
            if (userData) userData->Release();
            delete this;
        }
        return left;
    }
    // Each event gets a fresh EventOut wrapper, because getFieldInterface makes a new object on
    // every call. Its reference is dropped after the observer returns, and the observer gets null
    // when no wrapper can be had. The observer's own result is ignored: 1 is always returned.
    int callback(YvField* eventOut, double timeStamp, YvEventOutObserver*) override {
        auto* out = static_cast<EventOut*>(getFieldInterface(eventOut, IID_EventOut));
        observer->callback(out, timeStamp, userData);
        if (out) out->Release();
        return 1;
    }
    EventOutObserver* observer;
    // The pointer unAdviseIdentity matches against: the observer as the client passed it
    // early-bound, or the interface identityOf picks for late-bound clients.
    const void* identity;
    IDispatch* userData;

private:
    ~ObserverBridge() = default;
    unsigned long count_ = 0;
};

// Base of every field object. Field, In and Out are all base classes, so one object can be handed
// out as each of them. inIid_ and outIid_ name the typed interfaces and are null for the untyped
// object.
template <class In, class Out>
class FieldObject : public Field, public In, public Out {
public:
    // No reference is taken here; the first successful QueryInterface adds the first one.
    FieldObject(YvField* f, const Guid* inIid, const Guid* outIid) : field(f), inIid_(inIid), outIid_(outIid) {}
    virtual ~FieldObject() = default;

    // Typed ids are tried before the shared ones. IUnknown and IDispatch both resolve to the Field
    // base, so one object has one identity pointer. A success adds a reference that the caller
    // owns; a miss leaves *out null and adds none.
    HRESULT QueryInterface(const Guid& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (inIid_ && iid == *inIid_) *out = static_cast<In*>(this);
        else if (outIid_ && iid == *outIid_) *out = static_cast<Out*>(this);
        else if (iid == IID_Field || iid == IID_IUnknown || iid == IID_IDispatch) *out = static_cast<Field*>(this);
        else if (iid == IID_EventIn) *out = static_cast<EventIn*>(static_cast<In*>(this));
        else if (iid == IID_EventOut) *out = static_cast<EventOut*>(static_cast<Out*>(this));
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // References count on the container node; a field without one answers 0.
    uint32_t AddRef() override {
        // count_ is the object's own count and alone decides deletion. The number returned is the
        // node's count, not count_.
        ++count_;
        YvNode* node = field->getContainer();
        // Without a container no node reference is held, but count_ still grows, so the matching
        // Release stays balanced.
        if (!node) return 0;
        node->ref();
        return uint32_t(node->getRefCount());
    }
    uint32_t Release() override {
        // The node is read from field before a possible delete this, after which no member can be
        // touched.
        YvNode* node = field->getContainer();
        uint32_t left = 0;
        bool last = --count_ == 0;
        if (last) delete this;  // before the node, which may take the field with it
        if (node) {
            // The value returned is the node's count less the reference about to be dropped: a
            // node at 3 gives 2.
            left = uint32_t(node->getRefCount() - 1);
            node->unref();
        }
        return left;
    }

    HRESULT GetIDsOfNames(const Guid&, const char16_t** names, uint32_t count, uint32_t, int32_t* ids) override {
        // Names resolve only against this object's own member set, so a member its type lacks is
        // not found.
        return LookUpMembers(members(), names, count, ids);
    }
    HRESULT Invoke(int32_t id, const Guid&, uint32_t, uint16_t flags, const DispParams* params, Variant* result,
                   void*, uint32_t* argErr) override {
        DispCall call(params, result, argErr);
        // Only method calls and property gets are served; a property put is refused.
        if (!(flags & (platform::kDispatchMethod | platform::kDispatchPropertyGet))) return DISP_E_MEMBERNOTFOUND;
        // Ids run from 1 to 63: zero and negative ids are refused, and the upper bound keeps the
        // shift below 64. An id outside members(), such as getWidth on an SFFloat object, is
        // refused before dispatch sees it.
        if (id <= 0 || id >= 64 || !(members() & (MemberSet(1) << id))) return DISP_E_MEMBERNOTFOUND;
        return dispatch(id, call);
    }

    HRESULT getType(int32_t* type) override {
        if (!type) return E_POINTER;
        *type = field->getType();
        return S_OK;
    }
    HRESULT setValueFromString(const BStr* text) override {
        // The text is narrowed and parsed by the field itself; S_FALSE when the field's set fails.
        return field->set(Narrow(text).c_str()) ? S_OK : S_FALSE;
    }
    HRESULT advise(EventOutObserver* observer, IDispatch* userData) override {
        // Early-bound advise uses the observer pointer itself as identity, so unAdvise must be
        // given that same pointer.
        if (!observer) return S_FALSE;
        return adviseAs(observer, observer, userData);
    }
    // Matching is by pointer only: another interface pointer of the same client object finds
    // nothing.
    HRESULT unAdvise(EventOutObserver* observer) override { return unAdviseIdentity(observer); }
    // On success the caller owns the new BStr; on failure *text is null and S_FALSE is returned.
    HRESULT toString(BStr** text) override {
        if (!text) return E_POINTER;
        YvString value;
        if (!field->get(value)) {
            *text = nullptr;
            return S_FALSE;
        }
        *text = new BStr(MultiByteToWide(value.getString()));
        return S_OK;
    }

    // The native field, not owned here; the object's references are held on its container node.
    YvField* field;

protected:
    // Bit mask of the dispatch ids this object answers; each typed class adds its own set to this
    // one.
    virtual MemberSet members() const { return kFieldMembers | kEventInMembers | kEventOutMembers; }
    // The members of the untyped interfaces; typed objects handle theirs first.
    virtual HRESULT dispatch(int32_t id, DispCall& call) {
        // Each case checks the argument count before the argument types: a wrong count gives
        // badCount, a wrong type gives mismatch.
        switch (id) {
            case kIdGetType: {
                if (!call.has(0)) return call.badCount();
                int32_t type = 0;
                HRESULT hr = getType(&type);
                call.setResult(Variant::fromInt(type));
                return hr;
            }
            case kIdSetValueFromString: {
                BStr text;
                if (!call.has(1)) return call.badCount();
                if (!call.get(0, text)) return call.mismatch();
                return setValueFromString(&text);
            }
            // adviseLate checks its own arguments, since it takes either one or two.
            case kIdAdvise: return adviseLate(call);
            case kIdUnAdvise: {
                if (!call.has(1)) return call.badCount();
                IUnknown* object = nullptr;
                if (!call.get(0, object)) return call.mismatch();
                // Late-bound unAdvise finds the identity with identityOf, the same pointer
                // adviseLate stored, so an observer advised late-bound can be removed late-bound.
                return unAdviseIdentity(identityOf(object));
            }
            case kIdToString: {
                if (!call.has(0)) return call.badCount();
                BStr* text = nullptr;
                // toString leaves text null on failure, so no result is set then; on success the
                // string is moved into the result and the emptied BStr is still deleted.
                HRESULT hr = toString(&text);
                if (text) call.setResult(Variant::fromString(std::move(*text)));
                delete text;
                return hr;
            }
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    HRESULT adviseAs(EventOutObserver* observer, const void* identity, IDispatch* userData) {
        // Each call makes a new bridge, so advising one observer twice makes two connections. The
        // field is given nullptr as its second argument.
        return field->advise(new ObserverBridge(observer, identity, userData), nullptr) ? S_OK : S_FALSE;
    }
    HRESULT unAdviseIdentity(const void* identity) {
        if (!identity) return S_FALSE;
        // Only observer connections whose observer is an ObserverBridge are considered; other
        // connection kinds and other observer classes are skipped.
        for (YvConnection* c = field->getConnections(); c; c = c->next) {
            if (!c->IsA(&YvComEventOutObserverConnection::classType)) continue;
            auto* bridge = dynamic_cast<ObserverBridge*>(static_cast<YvComEventOutObserverConnection*>(c)->observer);
            // Only the first match is removed, so an observer advised twice needs two unAdvise
            // calls.
            if (bridge && bridge->identity == identity) return field->unAdvise(bridge) ? S_OK : S_FALSE;
        }
        return S_FALSE;
    }
    // A late-bound client's observer is known by its observer interface when it
    // has one, else by its dispatch interface.
    static const void* identityOf(IUnknown* object) {
        if (!object) return nullptr;
        const void* identity = nullptr;
        // The observer interface is tried before IDispatch, the same order adviseLate uses, so
        // both arrive at the same identity for the same object.
        for (const Guid* iid : {&IID_EventOutObserver, &IID_IDispatch}) {
            void* out = nullptr;
            if (object->QueryInterface(*iid, &out) == S_OK && out) {
                identity = out;
                // The reference is dropped at once; only the address is kept, and only for
                // comparison.
                static_cast<IUnknown*>(out)->Release();
                break;
            }
        }
        return identity;
    }
    // advise(observer [, user data]): an object with the observer interface is
    // called directly, any other dispatch object through its "callback" member.
    HRESULT adviseLate(DispCall& call) {
        // One or two arguments; any other count gives badCount.
        if (call.count() != 1 && call.count() != 2) return call.badCount();
        IUnknown* object = nullptr;
        IUnknown* data = nullptr;
        if (!call.get(0, object)) return call.mismatch();
        if (call.count() == 2 && !call.get(1, data)) return call.mismatch();
        // A null observer is refused with S_FALSE rather than reported as a type mismatch.
        if (!object) return S_FALSE;
        IDispatch* userData = nullptr;
        // User data must offer IDispatch; anything else is a mismatch on argument 1. On success
        // userData holds a reference until the end of this method.
        if (data && (data->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&userData)) != S_OK || !userData)) {
            return call.mismatchAt(1);
        }
        HRESULT hr = S_FALSE;
        void* out = nullptr;
        if (object->QueryInterface(IID_EventOutObserver, &out) == S_OK && out) {
            auto* observer = static_cast<EventOutObserver*>(out);
            // The observer interface pointer is both the observer and its identity, as with
            // early-bound advise.
            hr = adviseAs(observer, observer, userData);
            observer->Release();
        } else if (object->QueryInterface(IID_IDispatch, &out) == S_OK && out) {
            auto* target = static_cast<IDispatch*>(out);
            const char16_t* name = u"callback";
            int32_t callbackId = platform::kDispIdUnknown;
            // A dispatch object without a "callback" member cannot be advised, and hr stays
            // S_FALSE.
            if (target->GetIDsOfNames(IID_IDispatch, &name, 1, 0, &callbackId) == S_OK) {
                auto* observer = new DispatchObserver(target, callbackId);
                // The local reference keeps the new observer alive across adviseAs; the bridge
                // takes its own, so once it is dropped here the bridge alone holds the observer.
                observer->AddRef();
                // The IDispatch pointer is the identity, matching identityOf's second choice for
                // an object without the observer interface.
                hr = adviseAs(observer, target, userData);
                observer->Release();
            }
            target->Release();
        }
        // The bridge took its own reference on the user data, so the one from QueryInterface is
        // given back here.
        if (userData) userData->Release();
        return hr;
    }

    const Guid* inIid_;
    const Guid* outIid_;
    // The object's own reference count, kept apart from the node's.
    uint32_t count_ = 0;
};

using UntypedObject = FieldObject<EventIn, EventOut>;

// The members typed objects add to the untyped ones.
constexpr MemberSet kScalarMembers = Bit(kIdSetValue) | Bit(kIdGetValue);
// Lists add setValue, set1Value, getSize, getValue and get1Value to the untyped members.
constexpr MemberSet kListMembers = Bit(kIdSetValue) | Bit(kIdSet1Value) | Bit(kIdGetSize) | Bit(kIdGetValue) |
                                   Bit(kIdGet1Value);
// Images have no getValue: size and pixels are read through separate members.
constexpr MemberSet kImageMembers = Bit(kIdSetValue) | Bit(kIdGetWidth) | Bit(kIdGetHeight) |
                                    Bit(kIdGetNumComponents) | Bit(kIdGetPixels);

// A typed object whose setValue takes one value and whose getValue gives one.
template <class In, class Out, class T>
class SingleObject : public FieldObject<In, Out> {
public:
    using FieldObject<In, Out>::FieldObject;

protected:
    MemberSet members() const override { return FieldObject<In, Out>::members() | kScalarMembers; }
    // setValue takes exactly one argument converted to T, and getValue takes none. Any other id
    // falls through to the untyped members.
    HRESULT dispatch(int32_t id, DispCall& call) override {
        if (id == kIdSetValue) {
            T value{};
            if (!call.has(1)) return call.badCount();
            if (!call.get(0, value)) return call.mismatch();
            return this->setValue(value);
        }
        if (id == kIdGetValue) {
            if (!call.has(0)) return call.badCount();
            T value{};
            // The result is set even when getValue fails, then holding the default T.
            HRESULT hr = this->getValue(&value);
            call.setResult(ToVariant(value));
            return hr;
        }
        return FieldObject<In, Out>::dispatch(id, call);
    }
};

// F is the native field class and T the value type of the interface; an SFInt32 field, for
// instance, is a YvSFLong read as int32_t.
template <class F, class T>
class ScalarObject : public SingleObject<EventInOf<T>, EventOutOf<T>, T> {
public:
    using SingleObject<EventInOf<T>, EventOutOf<T>, T>::SingleObject;
    // Always S_OK.
    HRESULT setValue(T v) override {
        static_cast<F*>(this->field)->setValue(v);
        return S_OK;
    }
    HRESULT getValue(T* v) override {
        if (!v) return E_POINTER;
        *v = static_cast<F*>(this->field)->getValue();
        return S_OK;
    }
};

// Late-bound calls pass and get plain booleans.
class BoolObject : public FieldObject<EventInSFBool, EventOutSFBool> {
public:
    using FieldObject::FieldObject;
    // Any nonzero value, not only the platform's true, sets the field true.
    HRESULT setValue(VariantBool v) override {
        static_cast<YvSFBool*>(field)->setValue(v != 0);
        return S_OK;
    }
    // Early-bound callers get the platform's own true and false values.
    HRESULT getValue(VariantBool* v) override {
        if (!v) return E_POINTER;
        *v = static_cast<YvSFBool*>(field)->getValue() ? platform::kVariantTrue : platform::kVariantFalse;
        return S_OK;
    }

protected:
    MemberSet members() const override { return FieldObject::members() | kScalarMembers; }
    HRESULT dispatch(int32_t id, DispCall& call) override {
        if (id == kIdSetValue) {
            VariantBool on = 0;
            if (!call.has(1)) return call.badCount();
            if (!call.get(0, on)) return call.mismatch();
            return setValue(on);
        }
        if (id == kIdGetValue) {
            if (!call.has(0)) return call.badCount();
            // Late-bound callers get a plain boolean variant instead.
            call.setResult(Variant::fromBool(static_cast<YvSFBool*>(field)->getValue()));
            return S_OK;
        }
        return FieldObject::dispatch(id, call);
    }
};

// SFColor, SFVec2f, SFVec3f and SFRotation: N floats in the field's own order;
// late-bound calls pass them as an array.
template <class F, int N>
class FloatsObject : public FieldObject<EventInFloats, EventOutFloats> {
public:
    using FieldObject::FieldObject;
    // Exactly N floats are read from v, so the caller's buffer must hold that many; for SFRotation
    // all four reach setValue.
    HRESULT setValue(const float* v) override {
        if (!v) return E_POINTER;
        auto* f = static_cast<F*>(field);
        if constexpr (N == 2) f->setValue(v[0], v[1]);
        else if constexpr (N == 3) f->setValue(v[0], v[1], v[2]);
        else f->setValue(v[0], v[1], v[2], v[3]);
        return S_OK;
    }
    HRESULT getValue(float* v) override {
        if (!v) return E_POINTER;
        // firstOf picks red for a color and x for the others; copying N floats from there needs
        // the components to sit one after another in the field.
        const float* first = firstOf(*static_cast<F*>(field));
        for (int i = 0; i < N; ++i) v[i] = first[i];
        return S_OK;
    }

protected:
    MemberSet members() const override { return FieldObject::members() | kScalarMembers; }
    HRESULT dispatch(int32_t id, DispCall& call) override {
        if (id == kIdSetValue) {
            std::vector<float> v;
            if (!call.has(1)) return call.badCount();
            // The array must hold exactly N elements: three floats for an SFVec2f, for example, is
            // a mismatch on argument 0.
            if (!call.getArray(0, v) || v.size() != size_t(N)) return call.mismatchAt(0);
            return setValue(v.data());
        }
        if (id == kIdGetValue) {
            if (!call.has(0)) return call.badCount();
            float v[N];
            HRESULT hr = getValue(v);
            call.setResult(ArrayVariant(v, N));
            return hr;
        }
        return FieldObject::dispatch(id, call);
    }

private:
    static const float* firstOf(const YvSFColor& c) { return &c.red; }
    template <class G>
    static const float* firstOf(const G& g) {
        return &g.x;
    }
};

class StringObject : public FieldObject<EventInSFString, EventOutSFString> {
public:
    using FieldObject::FieldObject;
    HRESULT setValue(const BStr* text) override {
        static_cast<YvSFString*>(field)->setValue(Narrow(text).c_str());
        return S_OK;
    }
    // The caller owns the new BStr.
    HRESULT getValue(BStr** text) override {
        if (!text) return E_POINTER;
        *text = new BStr(MultiByteToWide(static_cast<YvSFString*>(field)->getValue()));
        return S_OK;
    }

protected:
    MemberSet members() const override { return FieldObject::members() | kScalarMembers; }
    HRESULT dispatch(int32_t id, DispCall& call) override {
        if (id == kIdSetValue) {
            BStr text;
            if (!call.has(1)) return call.badCount();
            if (!call.get(0, text)) return call.mismatch();
            return setValue(&text);
        }
        if (id == kIdGetValue) {
            if (!call.has(0)) return call.badCount();
            call.setResult(Variant::fromString(MultiByteToWide(static_cast<YvSFString*>(field)->getValue())));
            return S_OK;
        }
        return FieldObject::dispatch(id, call);
    }
};

class SFNodeObject : public FieldObject<EventInSFNode, EventOutSFNode> {
public:
    using FieldObject::FieldObject;
    // A null Node stores a null node in the field.
    HRESULT setValue(Node* node) override {
        YvNode* native = nullptr;
        if (node) node->getNativeNode(&native);
        static_cast<YvSFNode*>(field)->setValue(native);
        return S_OK;
    }
    HRESULT getValue(Node** node) override {
        if (!node) return E_POINTER;
        *node = getNodeInterface(static_cast<YvSFNode*>(field)->getValue());
        return S_OK;
    }

protected:
    MemberSet members() const override { return FieldObject::members() | kScalarMembers; }
    HRESULT dispatch(int32_t id, DispCall& call) override {
        if (id == kIdSetValue) {
            IUnknown* object = nullptr;
            if (!call.has(1)) return call.badCount();
            if (!call.get(0, object)) return call.mismatch();
            // A null argument clears the field.
            if (!object) return setValue(nullptr);
            void* out = nullptr;
            // A non-null argument must offer Node, else it is a mismatch on argument 0; the
            // reference QueryInterface added is dropped once the value is stored.
            if (object->QueryInterface(IID_Node, &out) != S_OK || !out) {
                return call.mismatchAt(0);
            }
            HRESULT hr = setValue(static_cast<Node*>(out));
            static_cast<Node*>(out)->Release();
            return hr;
        }
        if (id == kIdGetValue) {
            if (!call.has(0)) return call.badCount();
            // The node interface is given to the result through adoptDispatch rather than released
            // here.
            call.setResult(Variant::adoptDispatch(getNodeInterface(static_cast<YvSFNode*>(field)->getValue())));
            return S_OK;
        }
        return FieldObject::dispatch(id, call);
    }
};

// The image's size and bytes. A size the field cannot hold, or a buffer that
// cannot be had, is refused (S_FALSE); at most the image's bytes are copied
// either way, whatever count the client gives.
class ImageObject : public FieldObject<EventInSFImage, EventOutSFImage> {
public:
    using FieldObject::FieldObject;
    YvSFImage* image() const { return static_cast<YvSFImage*>(field); }

    HRESULT setValue(int32_t width, int32_t height, int32_t components, int32_t byteCount,
                     const uint8_t* bytes) override {
        // A null bytes pointer sends a byte count of 0, whatever count the client passed.
        return image()->setBytes(width, height, components, bytes ? byteCount : 0, bytes) ? S_OK : S_FALSE;
    }
    HRESULT getWidth(int32_t* width) override { return put(width, image()->width); }
    HRESULT getHeight(int32_t* height) override { return put(height, image()->height); }
    HRESULT getNumComponents(int32_t* components) override { return put(components, image()->components); }
    // Always S_OK, even when nothing is copied.
    HRESULT getPixels(int32_t byteCount, uint8_t* bytes) override {
        size_t n = copyCount(byteCount);
        if (n > 0 && bytes) std::memcpy(bytes, image()->pixels, n);
        return S_OK;
    }

protected:
    MemberSet members() const override { return FieldObject::members() | kImageMembers; }
    HRESULT dispatch(int32_t id, DispCall& call) override {
        switch (id) {
            case kIdSetValue: {
                // width, height, components, byte count, bytes (an array, or
                // null for a zeroed image).
                int32_t w = 0, h = 0, c = 0, count = 0;
                if (!call.has(5)) return call.badCount();
                if (!call.get(0, w) || !call.get(1, h) || !call.get(2, c) || !call.get(3, count))
                    return call.mismatch();
                // An empty or null fifth argument sets the image with no bytes.
                if (call.arg(4).isEmptyOrNull()) return setValue(w, h, c, 0, nullptr);
                std::vector<uint8_t> bytes;
                // The client's count is the limit given to getArray; a count of 0 or less is
                // passed as 0.
                if (!call.getArray(4, bytes, count > 0 ? size_t(count) : 0)) return call.mismatch();
                // The count passed on is the size of the array actually read, not the client's
                // count.
                return setValue(w, h, c, int32_t(bytes.size()), bytes.data());
            }
            case kIdGetWidth: return getInt(call, image()->width);
            case kIdGetHeight: return getInt(call, image()->height);
            case kIdGetNumComponents: return getInt(call, image()->components);
            case kIdGetPixels: {
                int32_t count = 0;
                if (!call.has(1)) return call.badCount();
                if (!call.get(0, count)) return call.mismatch();
                // Each byte is widened to a 32-bit integer for the array variant. With no pixels
                // both ends are null and the array is empty; otherwise copyCount caps the range at
                // the image's bytes.
                std::vector<int32_t> bytes(image()->pixels ? image()->pixels : nullptr,
                                           image()->pixels ? image()->pixels + copyCount(count) : nullptr);
                call.setResult(ArrayVariant(bytes.data(), bytes.size()));
                return S_OK;
            }
            default: return FieldObject::dispatch(id, call);
        }
    }

private:
    size_t copyCount(int32_t byteCount) const {
        // For example, with byteCount() at 12, a request for 100 copies 12, one for 5 copies 5,
        // and one for 0 or -1 copies none.
        if (!image()->pixels || byteCount <= 0) return 0;
        return std::min(size_t(byteCount), image()->byteCount());
    }
    static HRESULT put(int32_t* out, int32_t value) {
        if (!out) return E_POINTER;
        *out = value;
        return S_OK;
    }
    static HRESULT getInt(DispCall& call, int32_t value) {
        if (!call.has(0)) return call.badCount();
        call.setResult(Variant::fromInt(value));
        return S_OK;
    }
};

// The shared part of the list objects' late-bound members: setValue(count,
// array), set1Value(index, element), getSize(), getValue(count), get1Value(index).
// Derived classes convert elements; a count beyond the array is cut to it.
template <class In, class Out>
class ListObject : public FieldObject<In, Out> {
public:
    using FieldObject<In, Out>::FieldObject;
    YvMField* list() const { return static_cast<YvMField*>(this->field); }

    HRESULT getSize(int32_t* count) override {
        if (!count) return E_POINTER;
        *count = list()->getNum();
        return S_OK;
    }

protected:
    MemberSet members() const override { return FieldObject<In, Out>::members() | kListMembers; }
    // n holds the first argument of every list member that takes one.
    HRESULT dispatch(int32_t id, DispCall& call) override {
        int32_t n = 0;
        switch (id) {
            case kIdSetValue:
                if (!call.has(2)) return call.badCount();
                if (!call.get(0, n)) return call.mismatch();
                // A negative count is refused before any array is read.
                if (n < 0) return S_FALSE;
                return setLate(call, size_t(n));
            case kIdSet1Value:
                if (!call.has(2)) return call.badCount();
                if (!call.get(0, n)) return call.mismatch();
                // A negative index is refused here; an index past the end is left to set1Late and
                // the field.
                if (n < 0) return S_FALSE;
                return set1Late(call, n);
            case kIdGetSize:
                if (!call.has(0)) return call.badCount();
                call.setResult(Variant::fromInt(list()->getNum()));
                return S_OK;
            case kIdGetValue:
                if (!call.has(1)) return call.badCount();
                if (!call.get(0, n)) return call.mismatch();
                // getValue takes the client's count as it is; getLate caps it.
                call.setResult(getLate(n));
                return S_OK;
            case kIdGet1Value:
                if (!call.has(1)) return call.badCount();
                if (!call.get(0, n)) return call.mismatch();
                // This bounds check is what allows get1Late to index the list without one of its
                // own.
                if (n < 0 || n >= list()->getNum()) return S_FALSE;
                call.setResult(get1Late(n));
                return S_OK;
            default: return FieldObject<In, Out>::dispatch(id, call);
        }
    }
    // Argument 1 holds the array (setLate) or the element (set1Late).
    virtual HRESULT setLate(DispCall& call, size_t count) = 0;
    virtual HRESULT set1Late(DispCall& call, int32_t index) = 0;
    // getLate must cap the count itself, while get1Late only ever receives indexes already
    // checked.
    virtual Variant getLate(int32_t count) = 0;
    virtual Variant get1Late(int32_t index) = 0;
};

// MFColor, MFFloat, MFTime, MFInt32, MFRotation, MFVec2f and MFVec3f.
template <class F, class S, int N>
class NumericListObject : public ListObject<EventInMF<S, N>, EventOutMF<S, N>> {
    using Base = ListObject<EventInMF<S, N>, EventOutMF<S, N>>;
    using Elem = std::remove_pointer_t<decltype(F::values)>;
    using Element = typename EventInMF<S, N>::Element;

public:
    using Base::Base;
    F* numbers() const { return static_cast<F*>(this->field); }

    // count counts scalars; a negative count is refused.
    HRESULT setValue(int32_t count, const S* values) override {
        // A null array is allowed only for a count of 0 or less.
        if (count > 0 && !values) return E_POINTER;
        // setEventValue answering 0 counts as success; any other answer gives S_FALSE.
        return numbers()->setEventValue(count, values) == 0 ? S_OK : S_FALSE;
    }
    // A negative index is refused with S_FALSE rather than written before the list.
    HRESULT set1Value(int32_t index, Element value) override {
        Elem element;
        if constexpr (N == 1) {
            element = value;
        } else {
            if (!value) return E_POINTER;
            // For elements of several scalars the interface passes a pointer; a whole element's
            // bytes are copied from it, so it must point at N scalars.
            std::memcpy(static_cast<void*>(&element), value, sizeof element);
        }
        return numbers()->set1EventValue(index, element) == 0 ? S_OK : S_FALSE;
    }
    HRESULT getValue(int32_t count, S* values) override {
        if (count > 0 && !values) return E_POINTER;
        numbers()->getEventValue(count, values);
        return S_OK;
    }
    HRESULT get1Value(int32_t index, S* value) override {
        if (!value) return E_POINTER;
        if (index < 0 || index >= numbers()->getNum()) return S_FALSE;
        // One whole element, N scalars, is copied into value, which must have room for all of
        // them.
        std::memcpy(value, &numbers()->values[index], sizeof(Elem));
        return S_OK;
    }

protected:
    HRESULT setLate(DispCall& call, size_t count) override {
        std::vector<S> scalars;
        // count limits how many scalars are read from argument 1, and the count passed on is the
        // number actually read.
        if (!call.getArray(1, scalars, count)) return call.mismatch();
        return setValue(int32_t(scalars.size()), scalars.data());
    }
    HRESULT set1Late(DispCall& call, int32_t index) override {
        if constexpr (N == 1) {
            S value{};
            if (!call.get(1, value)) return call.mismatch();
            return set1Value(index, value);
        } else {
            std::vector<S> scalars;
            // An element of several scalars must arrive as an array of exactly N of them, three
            // for MFColor.
            if (!call.getArray(1, scalars) || scalars.size() != size_t(N)) return call.mismatchAt(1);
            return set1Value(index, scalars.data());
        }
    }
    Variant getLate(int32_t count) override {
        // No more room than the list fills, whatever count the client names.
        int64_t room = std::min<int64_t>(count, int64_t(numbers()->getNum()) * N);
        // For example, an MFVec3f of 4 elements asked for 100 gives room 12, and a negative count
        // gives an empty buffer.
        std::vector<S> scalars(room > 0 ? size_t(room) : 0);
        int32_t n = numbers()->getEventValue(int32_t(scalars.size()), scalars.data());
        // The array holds N scalars for each of the n that getEventValue reports.
        return ArrayVariant(scalars.data(), size_t(n) * N);
    }
    Variant get1Late(int32_t index) override {
        S scalars[N];
        // No bounds check here: dispatch has already checked the index.
        std::memcpy(scalars, &numbers()->values[index], sizeof(Elem));
        if constexpr (N == 1) return ToVariant(scalars[0]);
        else return ArrayVariant(scalars, N);
    }
};

class StringListObject : public ListObject<EventInMFString, EventOutMFString> {
public:
    using ListObject::ListObject;
    YvMFString* strings() const { return static_cast<YvMFString*>(field); }

    HRESULT setValue(int32_t count, const BStr* values) override {
        if (count > 0 && !values) return E_POINTER;
        // This test follows the null check, so a negative count with a null array gives S_FALSE.
        if (count < 0) return S_FALSE;
        std::vector<std::string> texts;
        for (int32_t i = 0; i < count; ++i) texts.push_back(Narrow(&values[i]));
        return setTexts(texts);
    }
    HRESULT set1Value(int32_t index, const BStr* value) override {
        return strings()->set1EventValue(index, Narrow(value).c_str()) == 0 ? S_OK : S_FALSE;
    }
    HRESULT getValue(int32_t count, BStr* values) override {
        if (count > 0 && !values) return E_POINTER;
        // At most the list's length is filled, so values needs room for the smaller of count and
        // the size.
        for (int32_t i = 0; i < count && i < strings()->getNum(); ++i)
            values[i] = MultiByteToWide(strings()->getString(i));
        return S_OK;
    }
    HRESULT get1Value(int32_t index, BStr* value) override {
        if (!value) return E_POINTER;
        if (index < 0 || index >= strings()->getNum()) return S_FALSE;
        *value = MultiByteToWide(strings()->getString(index));
        return S_OK;
    }

protected:
    HRESULT setLate(DispCall& call, size_t count) override {
        std::vector<BStr> wide;
        if (!call.getArray(1, wide, count)) return call.mismatch();
        return setValue(int32_t(wide.size()), wide.data());
    }
    HRESULT set1Late(DispCall& call, int32_t index) override {
        BStr text;
        if (!call.get(1, text)) return call.mismatch();
        return set1Value(index, &text);
    }
    Variant getLate(int32_t count) override {
        // Example: a count of 5 on three strings gives 3, and a negative count gives 0.
        std::vector<BStr> wide(size_t(std::max(0, std::min(count, strings()->getNum()))));
        getValue(int32_t(wide.size()), wide.data());
        return ArrayVariant(wide.data(), wide.size());
    }
    Variant get1Late(int32_t index) override {
        return Variant::fromString(MultiByteToWide(strings()->getString(index)));
    }

private:
    HRESULT setTexts(const std::vector<std::string>& texts) {
        std::vector<const char*> pointers;
        // The pointers point into texts, which outlives the setEventValue call.
        for (const std::string& t : texts) pointers.push_back(t.c_str());
        return strings()->setEventValue(int32_t(pointers.size()), pointers.data()) == 0 ? S_OK : S_FALSE;
    }
};

class NodeListObject : public ListObject<EventInMFNode, EventOutMFNode> {
public:
    using ListObject::ListObject;
    YvMFNode* nodes() const { return static_cast<YvMFNode*>(field); }

    // A null array empties the list; an element without a Node interface
    // becomes an empty entry.
    HRESULT setValue(int32_t count, IUnknown* const* values) override {
        if (count < 0) return S_FALSE;
        // A null array empties the list even when count is positive.
        if (!values) return nodes()->setEventValue(0, nullptr) == 0 ? S_OK : S_FALSE;
        std::vector<YvNode*> natives;
        // Each element is turned into its native node by NativeNodeOf, one by one, in the order
        // given.
        for (int32_t i = 0; i < count; ++i) natives.push_back(NativeNodeOf(values[i]));
        return nodes()->setEventValue(count, natives.data()) == 0 ? S_OK : S_FALSE;
    }
    HRESULT set1Value(int32_t index, IUnknown* value) override {
        return nodes()->set1EventValue(index, NativeNodeOf(value)) == 0 ? S_OK : S_FALSE;
    }
    HRESULT getValue(int32_t count, IDispatch** values) override {
        if (count > 0 && !values) return E_POINTER;
        for (int32_t i = 0; i < count && i < nodes()->getNum(); ++i)
            values[i] = getNodeInterface(nodes()->get1Value(i));
        return S_OK;
    }
    HRESULT get1Value(int32_t index, Node** value) override {
        if (!value) return E_POINTER;
        if (index < 0 || index >= nodes()->getNum()) return S_FALSE;
        *value = getNodeInterface(nodes()->get1Value(index));
        return S_OK;
    }

protected:
    HRESULT setLate(DispCall& call, size_t count) override {
        // An empty or null second argument empties the list, as a null array does.
        if (call.arg(1).isEmptyOrNull()) return setValue(0, nullptr);
        std::vector<IUnknown*> objects;
        if (!call.getArray(1, objects, count)) return call.mismatch();
        return setValue(int32_t(objects.size()), objects.data());
    }
    HRESULT set1Late(DispCall& call, int32_t index) override {
        IUnknown* object = nullptr;
        if (!call.get(1, object)) return call.mismatch();
        return set1Value(index, object);
    }
    Variant getLate(int32_t count) override {
        std::vector<Variant> items;
        for (int32_t i = 0; i < count && i < nodes()->getNum(); ++i)
            items.push_back(Variant::adoptDispatch(getNodeInterface(nodes()->get1Value(i))));
        return Variant::fromArray(std::move(items));
    }
    Variant get1Late(int32_t index) override {
        return Variant::adoptDispatch(getNodeInterface(nodes()->get1Value(index)));
    }
};

// The IUnknown handed back is the Field base, the same pointer QueryInterface gives for IUnknown.
template <class T>
IUnknown* make(YvField* field, const Guid& in, const Guid& out) {
    return static_cast<Field*>(new T(field, &in, &out));
}

// Makes a new object on every call, typed by the field's type id. Unlisted types, and the checked
// cases whose class test fails, get the untyped object.
IUnknown* newFieldObject(YvField* field) {
    switch (field->getType()) {
        case kYvSFBool: return make<BoolObject>(field, IID_EventInSFBool, IID_EventOutSFBool);
        case kYvSFFloat: return make<ScalarObject<YvSFFloat, float>>(field, IID_EventInSFFloat, IID_EventOutSFFloat);
        case kYvSFTime: return make<ScalarObject<YvSFTime, double>>(field, IID_EventInSFTime, IID_EventOutSFTime);
        // SFInt32 values are held by a YvSFLong.
        case kYvSFInt32:
            return make<ScalarObject<YvSFLong, int32_t>>(field, IID_EventInSFInt32, IID_EventOutSFInt32);
        case kYvSFColor: return make<FloatsObject<YvSFColor, 3>>(field, IID_EventInSFColor, IID_EventOutSFColor);
        case kYvSFVec2f: return make<FloatsObject<YvSFVec2f, 2>>(field, IID_EventInSFVec2f, IID_EventOutSFVec2f);
        case kYvSFVec3f:
            // SFVec4f shares the type id and has the untyped interfaces only.
            if (!field->IsA(&YvSFVec3f::classType)) break;
            return make<FloatsObject<YvSFVec3f, 3>>(field, IID_EventInSFVec3f, IID_EventOutSFVec3f);
        case kYvSFRotation:
            return make<FloatsObject<YvSFRotation, 4>>(field, IID_EventInSFRotation, IID_EventOutSFRotation);
        case kYvSFString: return make<StringObject>(field, IID_EventInSFString, IID_EventOutSFString);
        case kYvSFNode: return make<SFNodeObject>(field, IID_EventInSFNode, IID_EventOutSFNode);
        case kYvSFImage: return make<ImageObject>(field, IID_EventInSFImage, IID_EventOutSFImage);
        case kYvMFInt32:
            // MFLong reports its own id; the check keeps other classes out.
            if (!field->IsA(&YvMFInt32::classType)) break;
            return make<NumericListObject<YvMFInt32, int32_t, 1>>(field, IID_EventInMFInt32, IID_EventOutMFInt32);
        case kYvMFFloat:
            return make<NumericListObject<YvMFFloat, float, 1>>(field, IID_EventInMFFloat, IID_EventOutMFFloat);
        case kYvMFTime:
            return make<NumericListObject<YvMFTime, double, 1>>(field, IID_EventInMFTime, IID_EventOutMFTime);
        case kYvMFColor:
            return make<NumericListObject<YvMFColor, float, 3>>(field, IID_EventInMFColor, IID_EventOutMFColor);
        case kYvMFVec2f:
            return make<NumericListObject<YvMFVec2f, float, 2>>(field, IID_EventInMFVec2f, IID_EventOutMFVec2f);
        case kYvMFVec3f:
            // MFVec4f shares the type id and has the untyped interfaces only.
            if (!field->IsA(&YvMFVec3f::classType)) break;
            return make<NumericListObject<YvMFVec3f, float, 3>>(field, IID_EventInMFVec3f, IID_EventOutMFVec3f);
        case kYvMFRotation:
            return make<NumericListObject<YvMFRotation, float, 4>>(field, IID_EventInMFRotation,
                                                                   IID_EventOutMFRotation);
        case kYvMFString: return make<StringListObject>(field, IID_EventInMFString, IID_EventOutMFString);
        case kYvMFNode: return make<NodeListObject>(field, IID_EventInMFNode, IID_EventOutMFNode);
        default: break;
    }
    // Null ids, so QueryInterface answers only the shared interfaces.
    return static_cast<Field*>(new UntypedObject(field, nullptr, nullptr));
}

}  // namespace

// Each call makes a new object. On success the caller owns its one reference, which is also a
// reference on the node; a null field gives null.
void* getFieldInterface(YvField* field, const Guid& iid) {
    if (!field) return nullptr;
    IUnknown* object = newFieldObject(field);
    void* out = nullptr;
    if (object->QueryInterface(iid, &out) != S_OK) {
        // Nothing took a reference: the object goes at once.
        object->AddRef();
        object->Release();
        return nullptr;
    }
    return out;
}

}  // namespace yvcom

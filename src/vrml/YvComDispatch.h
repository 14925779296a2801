// Late-bound calls on the automation objects of nodes and fields: one table
// of member names and dispatch ids shared by every object (an object answers
// the subset its interfaces have), and the argument and result conversions of
// one Invoke. Arguments come in call order; an output argument of a method
// with more than one result is a reference Variant that receives the value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Com.h"

class YvNode;

namespace yvcom {

using platform::BStr;
using platform::DISP_E_MEMBERNOTFOUND;
using platform::DispParams;
using platform::E_NOINTERFACE;
using platform::E_POINTER;
using platform::Guid;
using platform::HRESULT;
using platform::IID_IDispatch;
using platform::IID_IUnknown;
using platform::MultiByteToWide;
using platform::S_FALSE;
using platform::S_OK;
using platform::Variant;

enum DispId : int32_t {
    kIdGetType = 1,
    kIdSetValueFromString,
    kIdAdvise,
    kIdUnAdvise,
    kIdToString,
    kIdSetValue,
    kIdGetValue,
    kIdSet1Value,
    kIdGetSize,
    kIdGet1Value,
    kIdGetWidth,
    kIdGetHeight,
    kIdGetNumComponents,
    kIdGetPixels,
    kIdGetEventIn,
    kIdGetEventOut,
    kIdGetField,
    kIdGetFieldByName,
    kIdGetBrowser,
    kIdGetName,
    kIdSetName,
    kIdGetNumInterfaceElements,
    kIdGetInterfaceElement,
    kIdGetEffectiveNode,
    kIdGetRefCount,
};

using MemberSet = uint64_t;
constexpr MemberSet Bit(DispId id) { return MemberSet(1) << id; }
constexpr MemberSet kFieldMembers = Bit(kIdGetType);
constexpr MemberSet kEventInMembers = Bit(kIdGetType) | Bit(kIdSetValueFromString);
constexpr MemberSet kEventOutMembers = Bit(kIdGetType) | Bit(kIdAdvise) | Bit(kIdUnAdvise) | Bit(kIdToString);

// GetIDsOfNames for an object that answers members.
HRESULT LookUpMembers(MemberSet members, const char16_t** names, uint32_t count, int32_t* ids);

// Text of a BStr in the byte code page; an absent text is empty.
std::string Narrow(const BStr* text);

// One Invoke: checks the argument count, converts arguments and stores results.
// A failed conversion records the argument's index for the caller's argErr.
class DispCall {
public:
    DispCall(const DispParams* params, Variant* result, uint32_t* argErr);

    uint32_t count() const { return count_; }
    // True when the call has n arguments.
    bool has(uint32_t n) const { return count_ == n; }
    const Variant& arg(uint32_t i) const { return args_[i].deref(); }

    bool get(uint32_t i, bool& out);
    bool get(uint32_t i, int16_t& out);  // automation boolean
    bool get(uint32_t i, int32_t& out);
    bool get(uint32_t i, float& out);
    bool get(uint32_t i, double& out);
    bool get(uint32_t i, BStr& out);
    // An interface or null (borrowed).
    bool get(uint32_t i, platform::IUnknown*& out);
    // An array whose items all convert, at most limit of them.
    template <class T>
    bool getArray(uint32_t i, std::vector<T>& out, size_t limit = SIZE_MAX) {
        const std::vector<Variant>* items = arg(i).array();
        if (!items) return fail(i);
        out.clear();
        for (size_t k = 0; k < items->size() && k < limit; ++k) {
            T value{};
            if (!convert((*items)[k], value)) return fail(i);
            out.push_back(value);
        }
        return true;
    }

    void setResult(Variant v) {
        if (result_) *result_ = std::move(v);
    }
    // Writes an output argument; false (a mismatch) when it is no reference.
    bool setOut(uint32_t i, Variant v);

    HRESULT badCount() const { return platform::DISP_E_BADPARAMCOUNT; }
    // DISP_E_TYPEMISMATCH with the failed argument's index.
    HRESULT mismatch() const;
    HRESULT mismatchAt(uint32_t i) {
        failed_ = i;
        return mismatch();
    }

    static bool convert(const Variant& v, bool& out) { return v.toBool(out); }
    static bool convert(const Variant& v, int16_t& out);
    static bool convert(const Variant& v, int32_t& out) { return v.toInt(out); }
    static bool convert(const Variant& v, uint8_t& out);
    static bool convert(const Variant& v, float& out) { return v.toFloat(out); }
    static bool convert(const Variant& v, double& out) { return v.toDouble(out); }
    static bool convert(const Variant& v, BStr& out) { return v.toString(out); }
    static bool convert(const Variant& v, platform::IUnknown*& out) { return v.toUnknown(out); }

private:
    bool fail(uint32_t i) {
        failed_ = i;
        return false;
    }

    const Variant* args_;
    uint32_t count_;
    Variant* result_;
    uint32_t* argErr_;
    uint32_t failed_ = 0;
};

Variant ToVariant(bool v);
inline Variant ToVariant(int32_t v) { return Variant::fromInt(v); }
inline Variant ToVariant(float v) { return Variant::fromFloat(v); }
inline Variant ToVariant(double v) { return Variant::fromDouble(v); }
inline Variant ToVariant(const BStr& v) { return Variant::fromString(v); }
template <class T>
Variant ArrayVariant(const T* values, size_t n) {
    std::vector<Variant> items;
    items.reserve(n);
    for (size_t i = 0; i < n; ++i) items.push_back(ToVariant(values[i]));
    return Variant::fromArray(std::move(items));
}

// An object of one automation interface (Base) that lives on its own count: it
// goes when its last reference does. It answers IUnknown, IDispatch and the
// identifiers its class offers.
template <class Base>
class SelfCounted : public Base {
public:
    HRESULT QueryInterface(const Guid& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!(iid == IID_IUnknown || iid == IID_IDispatch || offers(iid))) return E_NOINTERFACE;
        *out = static_cast<Base*>(this);
        this->AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override {
        uint32_t left = --count_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~SelfCounted() = default;
    // The interface identifiers beyond IUnknown and IDispatch.
    virtual bool offers(const Guid& iid) const = 0;

private:
    uint32_t count_ = 0;
};

// The node behind an object that answers the Node interface; null for null,
// for objects without it, and for nodes that give no native pointer.
YvNode* NativeNodeOf(platform::IUnknown* object);

}  // namespace yvcom

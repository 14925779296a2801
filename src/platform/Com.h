// The small dispatch layer through which outside clients (the browser's
// automation interface, script objects) reach nodes and fields: interface
// identifiers, result codes, reference-counted interfaces with QueryInterface,
// the four dispatch slots every dual interface starts with, and the value type
// that late-bound calls pass their arguments and results in. Clients that call
// the interfaces directly rely on the order of the methods.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/WideString.h"

namespace platform {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = int32_t(0x80004001u);
constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002u);
constexpr HRESULT E_POINTER = int32_t(0x80004003u);
constexpr HRESULT E_INVALIDARG = int32_t(0x80070057u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = int32_t(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = int32_t(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = int32_t(0x80020006u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = int32_t(0x8002000Eu);

// The dispatch id of a name nothing answers to.
constexpr int32_t kDispIdUnknown = -1;

// How Invoke is asked to call a member: as a method or as a property read.
constexpr uint16_t kDispatchMethod = 0x1;
constexpr uint16_t kDispatchPropertyGet = 0x2;
constexpr uint16_t kDispatchPropertyPut = 0x4;

// 16-bit automation boolean: -1 true, 0 false.
using VariantBool = int16_t;
constexpr VariantBool kVariantTrue = -1;
constexpr VariantBool kVariantFalse = 0;

struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
    bool operator==(const Guid& o) const {
        if (data1 != o.data1 || data2 != o.data2 || data3 != o.data3) return false;
        for (int i = 0; i < 8; ++i)
            if (data4[i] != o.data4[i]) return false;
        return true;
    }
};

extern const Guid IID_IUnknown;
extern const Guid IID_IDispatch;

class IUnknown {
public:
    virtual HRESULT QueryInterface(const Guid& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

class IDispatch;

// One value of a late-bound call. Interface values hold one reference, taken
// when the value is made from a pointer and released with the value. A
// reference value points at a caller's Variant: Invoke writes an output
// argument there, and reads through it when the argument is an input.
class Variant {
public:
    enum class Type : uint8_t { Empty, Null, Bool, Int, Float, Double, String, Dispatch, Unknown, Array, Ref };

    Variant() = default;
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant();

    static Variant null();
    static Variant fromBool(bool v);
    static Variant fromInt(int32_t v);
    static Variant fromFloat(float v);
    static Variant fromDouble(double v);
    static Variant fromString(BStr v);
    // Takes a reference of its own; a null pointer gives a Null value.
    static Variant fromDispatch(IDispatch* v);
    static Variant fromUnknown(IUnknown* v);
    // Keeps the reference the caller holds (no AddRef); null gives Null.
    static Variant adoptDispatch(IDispatch* v);
    static Variant fromArray(std::vector<Variant> items);
    // An output place; target must outlive the call.
    static Variant refTo(Variant* target);

    Type type() const { return type_; }
    bool isEmptyOrNull() const;
    // The value behind a reference, else this value.
    const Variant& deref() const;
    Variant* refTarget() const { return type_ == Type::Ref ? ref_ : nullptr; }

    // Automation coercion: numbers and booleans convert among themselves (true
    // is -1 as a number, any non-zero number is true); strings are parsed as
    // numbers in the "C" locale, whole text only; integers take whole numbers
    // in range only. False when the value cannot be converted.
    bool toBool(bool& out) const;
    bool toInt(int32_t& out) const;
    bool toFloat(float& out) const;
    bool toDouble(double& out) const;
    // Strings as they are; numbers in their shortest "C" form.
    bool toString(BStr& out) const;
    // The interface pointer (borrowed); Empty and Null give null. False for
    // values that are not interfaces.
    bool toUnknown(IUnknown*& out) const;
    // The items of an array, or null.
    const std::vector<Variant>* array() const;

private:
    explicit Variant(Type type) : type_(type) {}
    bool holdsInterface() const { return (type_ == Type::Dispatch || type_ == Type::Unknown) && unknown_; }
    void clear();
    // The type and the union member it selects; counts no reference.
    void copyScalar(const Variant& other);
    void copyFrom(const Variant& other);
    void moveFrom(Variant& other);

    Type type_ = Type::Empty;
    union {
        bool bool_;
        int32_t int_;
        float float_;
        double double_;
        IUnknown* unknown_ = nullptr;
        Variant* ref_;
    };
    BStr text_;
    std::vector<Variant> items_;
};

// The arguments of one Invoke, in call order (first argument first).
struct DispParams {
    const Variant* args = nullptr;
    uint32_t count = 0;
};

// One member of a dispatch table: its name and dispatch id.
struct DispMember {
    const char* name;
    int32_t id;
};

// GetIDsOfNames over a member table: names[0] is looked up (ASCII letters
// without regard to case); the other names would be parameter names, which
// the tables do not carry, so they get kDispIdUnknown and the answer is
// DISP_E_UNKNOWNNAME. Only members for which has(id) holds are found.
template <class Has>
HRESULT LookUpDispIds(const DispMember* members, size_t count, Has has, const char16_t** names, uint32_t n,
                      int32_t* ids);
int32_t FindDispId(const DispMember* members, size_t count, const char16_t* name);

// The automation slots. There is no type library object: GetTypeInfoCount
// answers 1 and GetTypeInfo is not implemented; classes that serve late-bound
// calls override GetIDsOfNames and Invoke.
class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(uint32_t* count) {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    virtual HRESULT GetTypeInfo(uint32_t, uint32_t, void** out) {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    // riid is unused and lcid ignored, as on the platform.
    virtual HRESULT GetIDsOfNames(const Guid&, const char16_t**, uint32_t, uint32_t, int32_t*) { return E_NOTIMPL; }
    // flags: kDispatchMethod and/or kDispatchPropertyGet. result may be null
    // when the caller wants no result; argErr, when given, receives the index
    // of the argument that did not convert (DISP_E_TYPEMISMATCH).
    virtual HRESULT Invoke(int32_t, const Guid&, uint32_t, uint16_t, const DispParams*, Variant* result, void*,
                           uint32_t* argErr) {
        if (result) *result = Variant();
        if (argErr) *argErr = 0;
        return E_NOTIMPL;
    }

protected:
    ~IDispatch() = default;
};

template <class Has>
HRESULT LookUpDispIds(const DispMember* members, size_t count, Has has, const char16_t** names, uint32_t n,
                      int32_t* ids) {
    if (n == 0) return S_OK;
    if (!names || !ids) return E_POINTER;
    HRESULT result = S_OK;
    int32_t id = FindDispId(members, count, names[0]);
    if (id == kDispIdUnknown || !has(id)) {
        id = kDispIdUnknown;
        result = DISP_E_UNKNOWNNAME;
    }
    ids[0] = id;
    for (uint32_t i = 1; i < n; ++i) {
        ids[i] = kDispIdUnknown;
        result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

}  // namespace platform

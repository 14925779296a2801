// The small dispatch layer through which outside clients (the browser's
// automation interface, script objects) reach nodes and fields: interface
// identifiers, result codes, reference-counted interfaces with QueryInterface,
// and the four dispatch slots every dual interface starts with. Clients that
// call the interfaces directly rely on the order of the methods.
#pragma once

#include <cstdint>

#include "platform/WideString.h"

namespace platform {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = int32_t(0x80004001u);
constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002u);
constexpr HRESULT E_POINTER = int32_t(0x80004003u);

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

// The automation slots. There is no type library here: GetTypeInfoCount
// answers 1 and the other three are not implemented.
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
    virtual HRESULT GetIDsOfNames(const Guid&, const char16_t**, uint32_t, uint32_t, int32_t*) { return E_NOTIMPL; }
    virtual HRESULT Invoke(int32_t, const Guid&, uint32_t, uint16_t, void*, void*, void*, uint32_t*) {
        return E_NOTIMPL;
    }

protected:
    ~IDispatch() = default;
};

}  // namespace platform

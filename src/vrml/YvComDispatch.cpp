/*
 * Supports late-bound calls on node and field objects. It resolves member names against one shared
 * name-to-id table, filtered per object by a bit mask of the ids it answers. DispCall converts the
 * arguments of one Invoke, writes its result and output arguments, and records which argument
 * failed to convert. NativeNodeOf turns any object that answers the Node interface into its native
 * node.
 */
#include "vrml/YvComDispatch.h"

#include <iterator>

#include "platform/WideString.h"
#include "vrml/YvComInterfaces.h"

namespace yvcom {

namespace {

const platform::DispMember kMembers[] = {
    {"getType", kIdGetType},
    {"setValueFromString", kIdSetValueFromString},
    {"advise", kIdAdvise},
    {"unAdvise", kIdUnAdvise},
    {"toString", kIdToString},
    {"setValue", kIdSetValue},
    {"getValue", kIdGetValue},
    {"set1Value", kIdSet1Value},
    {"getSize", kIdGetSize},
    {"get1Value", kIdGet1Value},
    {"getWidth", kIdGetWidth},
    {"getHeight", kIdGetHeight},
    {"getNumComponents", kIdGetNumComponents},
    {"getPixels", kIdGetPixels},
    {"getEventIn", kIdGetEventIn},
    {"getEventOut", kIdGetEventOut},
    {"getField", kIdGetField},
    {"getFieldByName", kIdGetFieldByName},
    {"getBrowser", kIdGetBrowser},
    {"getName", kIdGetName},
    {"setName", kIdSetName},
    {"getNumInterfaceElements", kIdGetNumInterfaceElements},
    {"getInterfaceElement", kIdGetInterfaceElement},
    {"getEffectiveNode", kIdGetEffectiveNode},
    {"getRefCount", kIdGetRefCount},
};

}  // namespace

HRESULT LookUpMembers(MemberSet members, const char16_t** names, uint32_t count, int32_t* ids) {
    // Bit id of the mask marks member id as answered; ids outside 1..63 count as absent so the
    // shift stays within 64 bits, e.g. getRefCount (25) tests bit 25.
    auto has = [members](int32_t id) { return id > 0 && id < 64 && (members & (MemberSet(1) << id)) != 0; };
    return platform::LookUpDispIds(kMembers, std::size(kMembers), has, names, count, ids);
}

std::string Narrow(const BStr* text) { return text ? platform::WideToMultiByte(text->c_str()) : std::string(); }

DispCall::DispCall(const DispParams* params, Variant* result, uint32_t* argErr)
    : args_(params ? params->args : nullptr),
      count_(params && params->args ? params->count : 0),
      result_(result),
      argErr_(argErr) {
    // Cleared first so that a call failing before setResult returns an empty Variant, not the
    // caller's old value.
    if (result_) *result_ = Variant();
}

// Each get returns the conversion's success or, through fail, records i and returns false.
bool DispCall::get(uint32_t i, bool& out) { return convert(arg(i), out) || fail(i); }
bool DispCall::get(uint32_t i, int16_t& out) { return convert(arg(i), out) || fail(i); }
bool DispCall::get(uint32_t i, int32_t& out) { return convert(arg(i), out) || fail(i); }
bool DispCall::get(uint32_t i, float& out) { return convert(arg(i), out) || fail(i); }
bool DispCall::get(uint32_t i, double& out) { return convert(arg(i), out) || fail(i); }
bool DispCall::get(uint32_t i, BStr& out) { return convert(arg(i), out) || fail(i); }
bool DispCall::get(uint32_t i, platform::IUnknown*& out) { return convert(arg(i), out) || fail(i); }

bool DispCall::convert(const Variant& v, int16_t& out) {
    bool b;
    if (!v.toBool(b)) return false;
    out = b ? platform::kVariantTrue : platform::kVariantFalse;
    return true;
}

bool DispCall::convert(const Variant& v, uint8_t& out) {
    int32_t i;
    // Bytes accept only integers 0 to 255, so 256 or -1 fails rather than wrapping.
    if (!v.toInt(i) || i < 0 || i > 255) return false;
    out = uint8_t(i);
    return true;
}

bool DispCall::setOut(uint32_t i, Variant v) {
    // Only a by-reference argument has a target; a by-value one is recorded as the failed
    // argument.
    Variant* target = args_[i].refTarget();
    if (!target) return fail(i);
    *target = std::move(v);
    return true;
}

HRESULT DispCall::mismatch() const {
    if (argErr_) *argErr_ = failed_;
    return platform::DISP_E_TYPEMISMATCH;
}

Variant ToVariant(bool v) { return Variant::fromBool(v); }

YvNode* NativeNodeOf(platform::IUnknown* object) {
    if (!object) return nullptr;
    void* out = nullptr;
    if (object->QueryInterface(IID_Node, &out) != platform::S_OK || !out) return nullptr;
    auto* node = static_cast<Node*>(out);
    YvNode* native = nullptr;
    node->getNativeNode(&native);
    // The reference QueryInterface added is dropped once the native pointer is read.
    node->Release();
    return native;
}

}  // namespace yvcom

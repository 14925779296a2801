// The automation interfaces of nodes and fields, in the method order that
// direct callers rely on. Every field offers Field, EventIn and EventOut; the
// typed forms add setValue and getValue for one field type. Texts cross as
// wide strings (platform::BStr); a null BStr pointer means no text.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/Com.h"

class YvField;
class YBrowserServices;
class YvNode;

namespace yvcom {

using platform::BStr;
using platform::Guid;
using platform::HRESULT;
using platform::IDispatch;
using platform::IUnknown;
using platform::VariantBool;

// Identifiers {XXXXXXXX-75D9-11D0-9315-0020AFE05CC8}.
constexpr Guid MakeIid(uint32_t first) {
    return Guid{first, 0x75D9, 0x11D0, {0x93, 0x15, 0x00, 0x20, 0xAF, 0xE0, 0x5C, 0xC8}};
}
constexpr Guid IID_Node = MakeIid(0xBAC50393);
// The Script node's own dispatch interface, with nothing beyond IDispatch.
constexpr Guid IID_ScriptNodeDispatch = MakeIid(0xBAC50474);
constexpr Guid IID_Field = MakeIid(0xBAC50398);
constexpr Guid IID_EventIn = MakeIid(0xBAC5039D);
constexpr Guid IID_EventOut = MakeIid(0xBAC503F7);
constexpr Guid IID_Browser = MakeIid(0xBAC5046F);
constexpr Guid IID_TypeLibrary = MakeIid(0xBAC50391);
constexpr Guid IID_EventInMFNode = MakeIid(0xBAC503B1);
constexpr Guid IID_EventInSFBool = MakeIid(0xBAC503CA), IID_EventOutSFBool = MakeIid(0xBAC50438);
constexpr Guid IID_EventInSFColor = MakeIid(0xBAC503CF), IID_EventOutSFColor = MakeIid(0xBAC5043D);
constexpr Guid IID_EventInSFTime = MakeIid(0xBAC503D4), IID_EventOutSFTime = MakeIid(0xBAC50460);
constexpr Guid IID_EventInSFFloat = MakeIid(0xBAC503D9), IID_EventOutSFFloat = MakeIid(0xBAC50442);
constexpr Guid IID_EventInSFImage = MakeIid(0xBAC503DE), IID_EventOutSFImage = MakeIid(0xBAC50447);
constexpr Guid IID_EventInSFInt32 = MakeIid(0xBAC503E3), IID_EventOutSFInt32 = MakeIid(0xBAC5044C);
constexpr Guid IID_EventInSFNode = MakeIid(0xBAC503E8), IID_EventOutSFNode = MakeIid(0xBAC50451);
constexpr Guid IID_EventInSFRotation = MakeIid(0xBAC503ED), IID_EventOutSFRotation = MakeIid(0xBAC50456);
constexpr Guid IID_EventInSFString = MakeIid(0xBAC503F2), IID_EventOutSFString = MakeIid(0xBAC5045B);
constexpr Guid IID_EventInSFVec2f = MakeIid(0xBAC503FC), IID_EventOutSFVec2f = MakeIid(0xBAC50465);
constexpr Guid IID_EventInSFVec3f = MakeIid(0xBAC50401), IID_EventOutSFVec3f = MakeIid(0xBAC5046A);
constexpr Guid IID_EventInMFInt32 = MakeIid(0xBAC503AC), IID_EventOutMFInt32 = MakeIid(0xBAC5041A);
// The other list interfaces and the client's observer interface have no
// published identifiers; these are the program's own, in the same family,
// clear of the Script node's dispatch interface (BAC50474) and of the script
// object interface (BAC50479).
constexpr Guid IID_EventOutMFNode = MakeIid(0xBAC504C4);
constexpr Guid IID_EventInMFColor = MakeIid(0xBAC504C9), IID_EventOutMFColor = MakeIid(0xBAC5047E);
constexpr Guid IID_EventInMFFloat = MakeIid(0xBAC50483), IID_EventOutMFFloat = MakeIid(0xBAC50488);
constexpr Guid IID_EventInMFTime = MakeIid(0xBAC5048D), IID_EventOutMFTime = MakeIid(0xBAC50492);
constexpr Guid IID_EventInMFRotation = MakeIid(0xBAC50497), IID_EventOutMFRotation = MakeIid(0xBAC5049C);
constexpr Guid IID_EventInMFVec2f = MakeIid(0xBAC504A1), IID_EventOutMFVec2f = MakeIid(0xBAC504A6);
constexpr Guid IID_EventInMFVec3f = MakeIid(0xBAC504AB), IID_EventOutMFVec3f = MakeIid(0xBAC504B0);
constexpr Guid IID_EventInMFString = MakeIid(0xBAC504B5), IID_EventOutMFString = MakeIid(0xBAC504BA);
constexpr Guid IID_EventOutObserver = MakeIid(0xBAC504BF);

class Node;
class EventOut;

class Field : public IDispatch {
public:
    virtual HRESULT getType(int32_t* type) = 0;
};

class EventIn : public IDispatch {
public:
    virtual HRESULT getType(int32_t* type) = 0;
    virtual HRESULT setValueFromString(const BStr* text) = 0;
};

// Implemented by clients: called with the eventOut after every event.
class EventOutObserver : public IDispatch {
public:
    virtual HRESULT callback(EventOut* eventOut, double timeStamp, IDispatch* userData) = 0;
};

class EventOut : public IDispatch {
public:
    virtual HRESULT getType(int32_t* type) = 0;
    virtual HRESULT advise(EventOutObserver* observer, IDispatch* userData) = 0;
    virtual HRESULT unAdvise(EventOutObserver* observer) = 0;
    virtual HRESULT toString(BStr** text) = 0;
};

// Typed forms: the EventIn or EventOut methods, then setValue or getValue.
template <class T>
class EventInOf : public EventIn {
public:
    virtual HRESULT setValue(T value) = 0;
};
template <class T>
class EventOutOf : public EventOut {
public:
    virtual HRESULT getValue(T* value) = 0;
};

using EventInSFBool = EventInOf<VariantBool>;
using EventOutSFBool = EventOutOf<VariantBool>;
using EventInSFFloat = EventInOf<float>;
using EventOutSFFloat = EventOutOf<float>;
using EventInSFTime = EventInOf<double>;
using EventOutSFTime = EventOutOf<double>;
using EventInSFInt32 = EventInOf<int32_t>;
using EventOutSFInt32 = EventOutOf<int32_t>;
// SFColor and SFVec3f: three floats; SFVec2f two; SFRotation four.
using EventInFloats = EventInOf<const float*>;
using EventOutFloats = EventOutOf<float>;  // getValue fills the caller's array
using EventInSFString = EventInOf<const BStr*>;
using EventOutSFString = EventOutOf<BStr*>;
using EventInSFNode = EventInOf<Node*>;
using EventOutSFNode = EventOutOf<Node*>;

// SFImage: sizes and bytes, row after row, components per pixel.
class EventInSFImage : public EventIn {
public:
    virtual HRESULT setValue(int32_t width, int32_t height, int32_t components, int32_t byteCount,
                             const uint8_t* bytes) = 0;
};
class EventOutSFImage : public EventOut {
public:
    virtual HRESULT getWidth(int32_t* width) = 0;
    virtual HRESULT getHeight(int32_t* height) = 0;
    virtual HRESULT getNumComponents(int32_t* components) = 0;
    virtual HRESULT getPixels(int32_t byteCount, uint8_t* bytes) = 0;
};

// Numeric lists. Counts passed with arrays count scalars (S), N to an element;
// an element of more than one scalar is passed as a pointer to its N scalars.
template <class S, int N>
class EventInMF : public EventIn {
public:
    using Element = std::conditional_t<N == 1, S, const S*>;
    virtual HRESULT setValue(int32_t count, const S* values) = 0;
    virtual HRESULT set1Value(int32_t index, Element value) = 0;
};
template <class S, int N>
class EventOutMF : public EventOut {
public:
    virtual HRESULT getSize(int32_t* count) = 0;
    virtual HRESULT getValue(int32_t count, S* values) = 0;
    // N scalars; S_FALSE, nothing written, for an index outside the list.
    virtual HRESULT get1Value(int32_t index, S* value) = 0;
};

using EventInMFInt32 = EventInMF<int32_t, 1>;
using EventOutMFInt32 = EventOutMF<int32_t, 1>;
using EventInMFFloat = EventInMF<float, 1>;
using EventOutMFFloat = EventOutMF<float, 1>;
using EventInMFTime = EventInMF<double, 1>;
using EventOutMFTime = EventOutMF<double, 1>;
using EventInMFVec2f = EventInMF<float, 2>;
using EventOutMFVec2f = EventOutMF<float, 2>;
using EventInMFVec3f = EventInMF<float, 3>;  // also MFColor
using EventOutMFVec3f = EventOutMF<float, 3>;
using EventInMFRotation = EventInMF<float, 4>;
using EventOutMFRotation = EventOutMF<float, 4>;

// String lists: getValue fills the caller's array of count strings.
class EventInMFString : public EventIn {
public:
    virtual HRESULT setValue(int32_t count, const BStr* values) = 0;
    virtual HRESULT set1Value(int32_t index, const BStr* value) = 0;
};
class EventOutMFString : public EventOut {
public:
    virtual HRESULT getSize(int32_t* count) = 0;
    virtual HRESULT getValue(int32_t count, BStr* values) = 0;
    virtual HRESULT get1Value(int32_t index, BStr* value) = 0;
};

// Node lists: getValue hands out count dispatch interfaces (null for an empty
// entry), each with one reference; get1Value one Node interface.
class EventOutMFNode : public EventOut {
public:
    virtual HRESULT getSize(int32_t* count) = 0;
    virtual HRESULT getValue(int32_t count, IDispatch** values) = 0;
    virtual HRESULT get1Value(int32_t index, Node** value) = 0;
};

// MFNode eventIns, of fields and of node methods: a list of node interfaces,
// or one; each is asked for its Node interface.
class EventInMFNode : public EventIn {
public:
    virtual HRESULT setValue(int32_t count, IUnknown* const* nodes) = 0;
    virtual HRESULT set1Value(int32_t index, IUnknown* node) = 0;
};

class Node : public IDispatch {
public:
    virtual HRESULT getType(BStr* name) = 0;
    virtual HRESULT getEventIn(const BStr* name, EventIn** out) = 0;
    virtual HRESULT getEventOut(const BStr* name, EventOut** out) = 0;
    virtual HRESULT getField(const BStr* name, Field** out) = 0;
    virtual HRESULT getFieldByName(const BStr* name, Field** out) = 0;
    virtual HRESULT getBrowser(IDispatch** out) = 0;
    virtual HRESULT getName(BStr* name) = 0;
    virtual HRESULT setName(const BStr* name) = 0;
    virtual HRESULT getNumInterfaceElements(int32_t* count) = 0;
    virtual HRESULT getInterfaceElement(int32_t index, int32_t* kind, int32_t* type, BStr* name) = 0;
    virtual HRESULT getEffectiveNode(Node** out) = 0;
    virtual HRESULT getNativeNode(YvNode** out) = 0;
    virtual HRESULT getRefCount(int32_t* count) = 0;
};

// The browser's automation interface, after the IDispatch slots (0-6): slots
// 7-46 in this order. Every operation answers S_OK; results go through the
// out-parameters. The operations named unusedN exist only so that the slots
// keep their places; they take their slot's number of arguments and do
// nothing.
class BrowserAutomation : public IDispatch {
public:
    virtual HRESULT getName(BStr* out) = 0;                       // 7
    virtual HRESULT getVersion(BStr* out) = 0;                    // 8
    virtual HRESULT getCurrentSpeed(float* out) = 0;              // 9
    virtual HRESULT getCurrentFrameRate(float* out) = 0;          // 10
    virtual HRESULT getWorldURL(BStr* out) = 0;                   // 11
    virtual HRESULT replaceWorld(Node* node) = 0;                 // 12
    virtual HRESULT unused13(void*, void*, void*, void*) = 0;
    virtual HRESULT unused14(void*) = 0;
    virtual HRESULT unused15(void*, void*) = 0;
    virtual HRESULT unused16(void*, void*, void*) = 0;
    virtual HRESULT unused17(void*, void*) = 0;
    virtual HRESULT unused18(void*, void*, void*, void*) = 0;
    virtual HRESULT unused19(void*, void*, void*, void*) = 0;
    virtual HRESULT unused20(void*, void*) = 0;
    virtual HRESULT unused21(void*) = 0;
    virtual HRESULT unused22() = 0;
    virtual HRESULT unused23() = 0;
    virtual HRESULT unused24(void*) = 0;
    virtual HRESULT unused25(void*, void*) = 0;
    virtual HRESULT unused26(void*, void*) = 0;
    virtual HRESULT unused27(void*, void*) = 0;
    virtual HRESULT getEventOut(const BStr* name, EventOut** out) = 0;  // 28
    virtual HRESULT getEventIn(const BStr* name, EventIn** out) = 0;    // 29
    virtual HRESULT unused30(void*) = 0;
    virtual HRESULT unused31(void*, void*) = 0;
    virtual HRESULT unused32(void*) = 0;
    // observer: null or an object answering IID_BrowserObserver; mask: the
    // events it wants (low 6 bits). out: whether it was taken (TRUE also for
    // null, which only clears).
    virtual HRESULT setEventSink(IUnknown* observer, int32_t mask, VariantBool* out) = 0;  // 33
    virtual HRESULT unused34(void*, void*, void*, void*) = 0;
    // out: 1 in full screen, 0 in the window or without a device.
    virtual HRESULT setFullscreen(VariantBool on, VariantBool* out) = 0;  // 35
    virtual HRESULT setCollisionDetection(VariantBool on) = 0;             // 36
    virtual HRESULT setRenderMode(const BStr* mode) = 0;                   // 37
    virtual HRESULT setNavigationMode(const BStr* mode) = 0;               // 38
    virtual HRESULT setViewpoint(const BStr* name) = 0;                    // 39
    virtual HRESULT setHeadlight(VariantBool on) = 0;                      // 40
    virtual HRESULT setAvatarHeight(float value) = 0;                      // 41
    virtual HRESULT setCollisionDistance(float value) = 0;                 // 42
    virtual HRESULT setVisibilityLimit(float value) = 0;                   // 43
    virtual HRESULT setWalkSpeed(float value) = 0;                         // 44
    virtual HRESULT unused45(void*) = 0;
    virtual HRESULT query46(VariantBool* out) = 0;  // always FALSE
};

// The observer a client registers with setEventSink. The browser calls only
// its fifth operation after the IDispatch slots, with the new viewpoint
// position (three floats) and orientation (axis and angle, four floats).
constexpr Guid IID_BrowserObserver = Guid{0xB8B46AC1, 0x185B, 0x11D1, {0x94, 0x47, 0x00, 0x20, 0xAF, 0xE0, 0x5C, 0xC8}};
class BrowserObserver : public IDispatch {
public:
    virtual HRESULT unused7() = 0;
    virtual HRESULT unused8() = 0;
    virtual HRESULT unused9() = 0;
    virtual HRESULT unused10() = 0;
    virtual HRESULT viewpointChanged(const float* position, const float* orientation) = 0;
};

// The interface iid of a field (Field, EventIn, EventOut or a typed form held
// by its class), with one reference; null when the field has no such interface.
void* getFieldInterface(YvField* field, const Guid& iid);
// The Node interface of a node, with one reference; null for a null node.
Node* getNodeInterface(YvNode* node);

// The browser core's automation object of a browser, with one reference, or
// null. Until the browser core installs one, nodes answer getBrowser with null.
using BrowserInterfaceProvider = IDispatch* (*)(YBrowserServices* browser);
void setBrowserInterfaceProvider(BrowserInterfaceProvider provider);

}  // namespace yvcom

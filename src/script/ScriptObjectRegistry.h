// Script objects for "object:" urls: outside code that a Script node drives
// through IScriptObject instead of a compiled program. They come only from a
// closed, compiled-in registry of classes: a ProgID or a "{CLSID}" text names
// a factory that the program itself registered. Nothing is ever loaded or
// started by name, so a world cannot reach any other component installed on
// the machine.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Com.h"

namespace yvcom {
class EventOut;
class Node;
}  // namespace yvcom

// {BAC50479-75D9-11D0-9315-0020AFE05CC8}
constexpr platform::Guid IID_IScriptObject = {
    0xBAC50479, 0x75D9, 0x11D0, {0x93, 0x15, 0x00, 0x20, 0xAF, 0xE0, 0x5C, 0xC8}};

// The operations the Script node calls, in this order after IDispatch's.
class IScriptObject : public platform::IDispatch {
public:
    // The Script node's Node interface after creation, null before release.
    virtual platform::HRESULT setNode(yvcom::Node* node) = 0;
    // Never called by the node.
    virtual platform::HRESULT reserved() { return platform::E_NOTIMPL; }
    virtual platform::HRESULT initialize() = 0;
    virtual platform::HRESULT shutdown() = 0;
    // One event at a connected field: its name, a word without a defined
    // value (always 0), the field's EventOut interface or null, and the
    // browser time in seconds.
    virtual platform::HRESULT processEvent(const platform::BStr& name, int32_t word, yvcom::EventOut* value,
                                           double time) = 0;
};

// Makes a new object with one reference (an IUnknown of it), or null.
using ScriptObjectFactory = platform::IUnknown* (*)();

// Registers a class under its ProgID and its CLSID text ("{...}", compared
// without regard to case); either may be empty. A later registration of a
// name replaces the earlier one.
void RegisterScriptObjectClass(const char* progId, const char* clsid, ScriptObjectFactory factory);
// Removes the names of a factory (for tests).
void UnregisterScriptObjectClass(ScriptObjectFactory factory);
// A new object of the class named by a CLSID text (when it begins with '{') or
// a ProgID, with one reference; null for a name that is not registered or a
// factory that gives nothing.
platform::IUnknown* CreateScriptObjectInstance(const std::string& name);
// The value of parameter key in the text of an "object:" url: white-space
// separated tokens, double quotes toggle quoting (and stay in the value),
// a backslash inside quotes takes the next character; the first token that
// begins with key followed by '=' gives the rest; empty when none.
std::string ScriptObjectParameter(const char* text, const char* key);

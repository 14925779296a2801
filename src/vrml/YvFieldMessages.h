// Every diagnostic text of the field layer (fields, connections, field tables and
// the single-value types), with the reader error codes they are reported under.
// The texts are part of the program's observable behaviour: keep them verbatim.
#pragma once

namespace YvFieldMsg {

// Reader error codes used by the field layer.
constexpr int kSyntaxError = 4;
constexpr int kTypeMismatch = 5;
constexpr int kPrematureEnd = 6;
constexpr int kFieldNotFound = 9;

// Reading one field of a node body.
constexpr const char* kEqualsTarget = "Couldn't read = field target connection for field \"%s\"";
constexpr const char* kEqualsLink = "Couldn't read = field connection for field \"%s\"";
constexpr const char* kIsSource = "Couldn't read IS source field/event field \"%s\"";
constexpr const char* kValue = "Couldn't read value for field \"%s\"";
constexpr const char* kIsOutsideProto = "%s IS %s only allowed in PROTO definition";

// Multi-value lists.
constexpr const char* kListSeparator = "Expected '%c' or '%c' but got '%c' while reading value %d";
constexpr const char* kListValue = "%s::Couldn't read value %d of %s field %s";
constexpr const char* kListValueNoContainer = "%s::Couldn't read value %d of field %s";
constexpr const char* kListValueUntil = "%s::Couldn't read value %d of field";

// PROTO IS links of body fields.
constexpr const char* kIsNoSuchEvent = "%s IS %s ,no such Event in PROTO interface";
constexpr const char* kIsTypeMismatch = "%s IS %s ,type mismatch ";

// Field tables.
constexpr const char* kUnknownField = "Unknown field \"%s\" for a %s node";
constexpr const char* kCannotReadEvent = "%s::Can not read event field %s";
constexpr const char* kEventOutsideProto = "%s::Can not read event field %s outside PROTO ";
constexpr const char* kNoSuchFieldType = "%s No such field type \"%s\" ";
constexpr const char* kUnknownAccess = "%s : Unknown event/field type \"%s\" for \"%s\"";
constexpr const char* kUnknownFieldType = "%s : Unknown field type \"%s\" for \"%s\"";
constexpr const char* kAlreadyDefined = "%s : %s %s %s , event/field with this name already defined";
constexpr const char* kScriptExposedField = "%s : exposedField %s %s , not allowed in a Script interface";

// Single-value types.
constexpr const char* kBoolIllegal = "Illegal value for SFBool field: %d (must be 0 or 1)";
constexpr const char* kBoolUnknown = "Unknown value (\"%s\") for SFBool field ";
constexpr const char* kEnumUnknown = "Unknown SFEnum enumeration value \"%s\"";
constexpr const char* kBitMaskUnknown = "Unknown SFBitMask bit mask value \"%s\"";
constexpr const char* kBitMaskEof = "EOF reached before '%c' in SFBitMask value";
constexpr const char* kBitMaskSeparator = "Expected '%c' or '%c', got '%c' ";

}  // namespace YvFieldMsg

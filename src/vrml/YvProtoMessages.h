// Texts of the PROTO, EXTERNPROTO and inline code.
#pragma once

namespace YvProtoMsg {

constexpr const char* kNameExpected = "PROTO name expected";
constexpr const char* kBadInterface = "Bad interface specifications for PROTO %s";
// The form for a missing '{' ends with a blank, the one for a missing '}' not.
constexpr const char* kExpectedOpen = "(PROTO %s) Expected '%c'; got '%c' ";
constexpr const char* kExpectedClose = "(PROTO %s) Expected '%c'; got '%c'";
constexpr const char* kIsOutsideProto = "IS %s only allowed in PROTO definition \"%s\"";
constexpr const char* kExternNameExpected = "EXTERNPROTO name expected";
constexpr const char* kDuplicateExtern = "Warning: duplicate EXTERNPROTO in context %s";
constexpr const char* kIsLinkNotOnCopy = "PROTO %s: %s IS %s, no such event on the copied %s node; left unconnected";
constexpr const char* kExternMismatch = "ExternProto %s field type mismatch for %s";
// The apostrophe is the acute accent (0xB4 in Latin-1), written here in UTF-8.
constexpr const char* kExternNotFound = "EXTERNPROTO:Can\xC2\xB4t find proto '%s' in %s \n";
constexpr const char* kNestedInItself = "PROTO %s is used inside its own body; that instance is left empty";
constexpr const char* kMultiplies =
    "PROTO %s multiplies into more than %lld nodes through shared nodes and PROTOs; its instances are left empty";
constexpr const char* kUrnPrefix = "urn:inet:quenfield:node:";

}  // namespace YvProtoMsg

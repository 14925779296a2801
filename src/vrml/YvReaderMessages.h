// The diagnostic texts of the node and statement reader, the ROUTE reader and
// the scene. They are part of the program's observable behaviour: keep them
// verbatim (including the spelling and the spaces).
#pragma once

namespace YvReaderMsg {

// Node values and bodies.
constexpr const char* kEndAfterUse = "Premature end of file after USE";
constexpr const char* kUnknownReference = "Unknown node reference \"%s\"";
constexpr const char* kEndAfter = "Premature end of file or bad character after %s";
constexpr const char* kNoNameAfter = "No valid name given after %s";
constexpr const char* kInvalidDefinition = "Invalid definition of %s";
constexpr const char* kExpectedGotEof = "(%s) Expected '%c'; got EOF";
constexpr const char* kExpectedNonStandard = "(%s) Expected '%c'; got '%c', non standard field ? ";
constexpr const char* kExtraData = "(%s) Expected '%c'; got '%c', ingoring extra data";
constexpr const char* kExtraCharacters = "Extra characters ('%c') found in input";
constexpr const char* kUnknownClass = "Unknown class \"%s\"";
// Our own: the nesting limit, a declaration this program cannot read yet, and
// a node used inside its own body (it would contain itself).
constexpr const char* kNestedTooDeep = "Nodes nested deeper than %d levels";
constexpr const char* kNoProtoReader = "%s declarations are not supported";
constexpr const char* kUseInsideItself = "USE %s inside its own definition ignored";

// ROUTE statements.
constexpr const char* kRouteDotSource = "Couldn't read ROUTE source event, '.' expected .\n";
constexpr const char* kRouteSourceName = "Couldn't read ROUTE source event, event name expected.\n";
constexpr const char* kRouteTo = "Error reading ROUTE, \"TO\" expected.\n";
constexpr const char* kRouteDotTarget = "Couldn't read ROUTE target event, '.' expected .\n";
constexpr const char* kRouteTargetName = "Couldn't read ROUTE target event, event name expected.\n";
constexpr const char* kRouteDuplicate = "Warning could not add ROUTE, duplicate route ?\n";
constexpr const char* kRouteToItself = "Warning could not add ROUTE %s.%s TO %s.%s, it routes a field to itself\n";
constexpr const char* kNoSuchEventOut = "%s . %s ,no such eventOut";
constexpr const char* kNoEventInOfType = "%s . %s, no eventIn of type %s ";

// Route records.
constexpr const char* kRecordNoSuchEventOut = "ROUTE FROM %s . %s ,no such eventOut";
constexpr const char* kRecordNoEventInOfType = "ROUTE TO %s . %s, no eventIn of type %s ";

}  // namespace YvReaderMsg

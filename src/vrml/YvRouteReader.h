// The hook through which the PROTO code records the routes of a PROTO body.
#pragma once

#include <cstdint>

class YvNode;
class YvProto;

extern bool (*yvProtoAddRoute)(YvProto* proto, YvNode* from, int32_t fromIndex, YvNode* to, int32_t toIndex);

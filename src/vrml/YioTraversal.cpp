#include "vrml/YioTraversal.h"

RT_DEFINE_TYPE(YioTraversal, YTraversal);

YioTraversal::YioTraversal(const char* path, const char* mode)
    : stream(std::make_unique<AStream>(path, mode)) {
    stream->plainTriples = 1;
    stream->blockOpen = '{';
    stream->blockClose = '}';
    stream->arrayOpen = '[';
    stream->arrayClose = ']';
    stream->separator = ',';
    stream->commentChar = '#';
}

YioTraversal::~YioTraversal() = default;

int YioTraversal::Dispatch(YNode* node) { return node->Do(*this); }

int YioTraversal::WriteHeader() {
    if (!stream->IsWriting()) return 0;
    return stream->WriteComment(vrml2 ? "VRML V2.0 utf8" : "VRML V1.0 ascii");
}

int YNode::Do(YioTraversal& t) { return io(*t.stream); }

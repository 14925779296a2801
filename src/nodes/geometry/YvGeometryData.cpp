/*
 * Helpers shared by the geometry builders. The Usable functions resolve a field's node to its
 * effective node and return it only when it has the expected class and at least one value.
 * BuildMessages picks the browser's reporter, or the global one. The rest extend texture
 * coordinates and flip given normals for clockwise shapes.
 */
#include "nodes/geometry/YvGeometryData.h"

#include <cstdio>

#include "base/Reporter.h"
#include "vrml/YBrowserServices.h"
#include "vrml/YTraversal.h"
#include "nodes/geometry/YvShape.h"

namespace {
// With a traversal the effective node is resolved in that traversal's context; without one, with
// no context.
YvNode* Effective(YvNode* node, YTraversal* t) {
    if (!node) return nullptr;
    return t ? node->effectiveNode(t) : node->effectiveNode();
}
}  // namespace

YvCoordinate* UsableCoordinate(const YvSFNode& field, YTraversal* t) {
    YvNode* n = Effective(field.getValue(), t);
    // IsA is checked before the static_cast, and an empty list counts as no node.
    if (!n || !n->IsA(&YvCoordinate::classType)) return nullptr;
    auto* c = static_cast<YvCoordinate*>(n);
    return c->point.getNum() > 0 ? c : nullptr;
}

YvColor* UsableColor(const YvSFNode& field, YTraversal* t) {
    YvNode* n = Effective(field.getValue(), t);
    if (!n || !n->IsA(&YvColor::classType)) return nullptr;
    auto* c = static_cast<YvColor*>(n);
    return c->color.getNum() > 0 ? c : nullptr;
}

Yv2Normal* UsableNormal(const YvSFNode& field, YTraversal* t) {
    YvNode* n = Effective(field.getValue(), t);
    if (!n || !n->IsA(&Yv2Normal::classType)) return nullptr;
    auto* c = static_cast<Yv2Normal*>(n);
    return c->vector.getNum() > 0 ? c : nullptr;
}

YvTextureCoordinate* UsableTexCoord(YvNode* node, YTraversal* t) {
    YvNode* n = Effective(node, t);
    if (!n || !n->IsA(&YvTextureCoordinate::classType)) return nullptr;
    auto* c = static_cast<YvTextureCoordinate*>(n);
    return c->point.getNum() > 0 ? c : nullptr;
}

YvTextureCoordinate* UsableTexCoord(const YvSFNode& field, YTraversal* t) { return UsableTexCoord(field.getValue(), t); }

BuildMessages::BuildMessages(YTraversal* t) {
    YBrowserServices* services = t ? t->browser : nullptr;
    // The global reporter is the fallback. Verbosity comes from the browser when there is one,
    // else from the reporter's own flag.
    sink_ = services ? services->GetReporter() : nullptr;
    if (!sink_) sink_ = theReporter;
    verbose_ = services ? services->Verbose() : (sink_ && sink_->verbose != 0);
}

void BuildMessages::Send(const char* format, va_list args) {
    char text[512];
    // Text over 511 characters is cut. It is passed on through "%s" so it is not read as a format
    // again.
    std::vsnprintf(text, sizeof text, format, args);
    ReportError(sink_, "%s", text);
}

void BuildMessages::Verbose(const char* format, ...) {
    if (!verbose_) return;
    va_list args;
    va_start(args, format);
    Send(format, args);
    va_end(args);
}

void BuildMessages::Always(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Send(format, args);
    va_end(args);
}

void TexCoordsAtLeast(const YvTextureCoordinate* node, int needed, PointArray& out) {
    out = PointArray();
    if (!node) return;
    node->point.getValues(out);
    const int n = out.count;
    if (n <= 0) return;
    if (needed <= n) return;
    out.SetLength(needed);
    // The points repeat from the start. With n=3 and needed=7, indices 3 to 6 get points 0, 1, 2,
    // 0.
    for (int i = n; i < needed; ++i) out[i] = out[i % n];
}

void GivenNormalsFaceTheFront(PointArray& normals, bool ccw) {
    // Only clockwise shapes have their normals negated.
    if (ccw) return;
    for (Point3& n : normals) n = -1.0f * n;
}

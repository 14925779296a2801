/*
 * Registers the ColorGradient node and its modifier element, and implements both sides of its
 * role. During a render walk, Do installs this node as the current shell modifier. The drawer then
 * calls Modify on a scratch shell. Modify maps each vertex to a scalar along the chosen axis, adds
 * the time offset and scales it. colorAt wraps that value into the colour list and blends the two
 * neighbouring entries. timeOffset reads the traversal's time element on every call, so a cycling
 * gradient follows the clock.
 */
#include "nodes/grouping/YvColorGradient.h"

#include <cmath>
#include <numbers>

#include "geometry/YShell.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"

RT_DEFINE_TYPE(YvColorGradient, YvNode);
RT_DEFINE_TYPE(YvModifierElement, YvElement);

namespace {
// Each field is exposed; axis takes its spellings from the Axis enum table below.
const YvFieldDecl kColorGradientFields[] = {
    {"colors", kYvExposedField, yvFieldOf<&YvColorGradient::colors>},
    {"keys", kYvExposedField, yvFieldOf<&YvColorGradient::keys>},
    {"axis", kYvExposedField, yvFieldOf<&YvColorGradient::axis>, "Axis"},
    {"transform", kYvExposedField, yvFieldOf<&YvColorGradient::transform>},
    {"cycle", kYvExposedField, yvFieldOf<&YvColorGradient::cycle>},
    {"scaleFactor", kYvExposedField, yvFieldOf<&YvColorGradient::scaleFactor>},
};
const YvEnumDecl kAxisEnums[] = {
    {"Axis", "X", YvColorGradient::kX},           {"Axis", "Y", YvColorGradient::kY},
    {"Axis", "Z", YvColorGradient::kZ},           {"Axis", "RADIAL2", YvColorGradient::kRadial2},
    {"Axis", "RADIAL", YvColorGradient::kRadial}, {"Axis", "SINXY", YvColorGradient::kSinXY},
};
}  // namespace

YvClassFields YvColorGradient::fields(kColorGradientFields, kAxisEnums);

YvColorGradient::YvColorGradient() { fields.attach(this); }
YvFieldData* YvColorGradient::getFieldData() { return fields.data(); }

float YvColorGradient::timeOffset(YTraversal& t) const {
    // Without cycle the offset is 0, so the gradient stays still; with cycle but no active time
    // element it is also 0.
    if (!cycle.getValue()) return 0;
    auto* clock = static_cast<YTimeStack*>(t.GetElement(YTimeStack::Kind()));
    return clock && clock->IsActive() ? clock->time : 0.0f;
}

int YvColorGradient::Do(YglRenderTraversal& t) {
    if (!t.GetElement(YvModifierElement::Kind())) {
        // The walk's first modifier: an empty initial element goes under it so
        // that the group that installed this one takes it back on Pop. The
        // kind is numbered by the first registration in the process.
        t.RegisterElement(YvModifierElement::New());
    }
    const int kind = YvModifierElement::Kind();
    // If the lookup still finds no element, nothing is installed and the walk goes on with 1.
    if (!t.GetElement(kind)) return 1;
    // The current element is replaced by a new one carrying this node and the time offset taken
    // now.
    auto* e = YvModifierElement::New();
    e->node = this;
    e->modifier = this;
    e->time = timeOffset(t);
    t.ReplaceElement(kind, e);
    return 1;
}

int YvColorGradient::Do(YTraversal&) { return 0; }

Point3 YvColorGradient::colorAt(float v) const {
    const int n = colors.getNum();
    if (n == 0) return Point3(0, 0, 0);
    const Point3* c = colors.getValues();
    if (n == 1) return c[0];
    // Example with 3 colours (last 2): v 0.75 gives p 1.5, h 1, f 0.5, halfway between c[1] and
    // c[2]; v 1.25 gives p 0.5; v -0.25 gives fmod -0.5, raised to 1.5.
    const float last = float(n - 1);
    float p = std::fmod(last * v, last);
    if (p < 0) p += last;
    // An infinite or NaN product makes fmod return NaN, which this catches.
    if (!std::isfinite(p)) return c[0];
    int h = int(p);
    const float f = p - float(h);
    // At v 1, p wraps to 0, so the list restarts at c[0] instead of ending on the last colour.
    if (h >= n) h = 0;
    const int h1 = h + 1 >= n ? 0 : h + 1;
    return Point3((1 - f) * c[h].x + f * c[h1].x, (1 - f) * c[h].y + f * c[h1].y, (1 - f) * c[h].z + f * c[h1].z);
}

YShell* YvColorGradient::Modify(YTraversal& t, YShell* shell) {
    if (!shell) return shell;
    const float offset = timeOffset(t);
    const float scale = scaleFactor.getValue();
    const int count = shell->vertices.count;
    PointArray out;
    out.SetLength(count);
    // If the array cannot be sized to the vertex count, the shell is returned uncoloured.
    if (out.count != count) return shell;
    const Point3* v = shell->vertices.data;
    const float twoPi = 2 * std::numbers::pi_v<float>;
    const int32_t a = axis.getValue();
    for (int i = 0; i < count; ++i) {
        const Point3& p = v[i];
        float s;
        // kX and any unknown axis value fall to the default and use x.
        switch (a) {
            case kY: s = p.y; break;
            case kZ: s = p.z; break;
            case kRadial2: s = std::sqrt(p.x * p.x + p.y * p.y); break;
            case kRadial: s = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); break;
            // A product of sines with period 1 in x and y, so s stays within -1..1.
            case kSinXY: s = std::sin(twoPi * p.y) * std::sin(twoPi * p.x); break;
            default: s = p.x; break;
        }
        // Example: scale 2, offset 0 and s 0.25 give v 0.5, the middle of the list.
        out.data[i] = colorAt((s + offset) * scale);
    }
    shell->SetVertexColors(out);
    return shell;
}

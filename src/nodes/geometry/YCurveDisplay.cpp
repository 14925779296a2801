// Sampling of curves into polylines and of surfaces into grids.
#include "nodes/geometry/YCurveDisplay.h"

#include <vector>

#include "base/PointArray.h"
#include "geometry/YCurves.h"
#include "geometry/YMesh.h"
#include "geometry/YPolyShells.h"

RT_DEFINE_TYPE(YCurveDisplay, YvNodeShell);
RT_DEFINE_TYPE(YSurfaceDisplay, YvNodeShell);

namespace {

// Every field of both nodes is an exposedField; each table is chained to the YvNodeShell fields by
// the class field objects below.
const YvFieldDecl kCurveDisplayFields[] = {
    {"range", kYvExposedField, yvFieldOf<&YCurveDisplay::range>},
    {"parameterStep", kYvExposedField, yvFieldOf<&YCurveDisplay::parameterStep>},
    {"curve", kYvExposedField, yvFieldOf<&YCurveDisplay::curve>},
};
const YvFieldDecl kSurfaceDisplayFields[] = {
    {"urange", kYvExposedField, yvFieldOf<&YSurfaceDisplay::urange>},
    {"vrange", kYvExposedField, yvFieldOf<&YSurfaceDisplay::vrange>},
    {"parameterStep", kYvExposedField, yvFieldOf<&YSurfaceDisplay::parameterStep>},
    {"surface", kYvExposedField, yvFieldOf<&YSurfaceDisplay::surface>},
};

// The parameters of one sampled axis. The loop runs while t < b (or t <= b with
// `inclusive`), adding the step in single precision; without `inclusive` a last
// sample at b follows. False when the step no longer advances the parameter or
// the samples would pass `limit`: such a range is refused rather than sampled
// for ever.
bool SampleAxis(float a, float b, float step, bool inclusive, int limit, std::vector<float>& out) {
    out.clear();
    float t = a;
    while (inclusive ? t <= b : t < b) {
        // The limit is checked before each push, so the result never holds more than limit
        // samples.
        if (int(out.size()) >= limit) return false;
        out.push_back(t);
        float next = t + step;
        // Catches a step lost to float precision, as well as a NaN step: at t = 16777216 a step of
        // 1 gives next == t.
        if (!(next > t)) return false;
        t = next;
    }
    // Example: a = 0, b = 1, step 0.5 samples 0 and 0.5 in the loop and 1 here, 3 samples in all.
    // With a >= b, only the sample at b remains.
    if (!inclusive) {
        if (int(out.size()) >= limit) return false;
        out.push_back(b);
    }
    return true;
}

// The held node's effective node when it is of the wanted class.
template <class T>
T* EffectiveAs(YvSFNode& field) {
    YvNode* node = field.getValue();
    if (!node) return nullptr;
    node = node->effectiveNode();
    // effectiveNode may yield null, which is treated like an empty field.
    return node && node->IsA(&T::classType) ? static_cast<T*>(node) : nullptr;
}

}  // namespace

float DisplayParameterStep(float a, float b, float step) {
    if (step < 0) step = (b - a) / -step;
    if (step == 0) step = 0.1f;
    return step;
}

YvClassFields YCurveDisplay::fields(kCurveDisplayFields, &YvNodeShell::fields);
YvClassFields YSurfaceDisplay::fields(kSurfaceDisplayFields, &YvNodeShell::fields);

YCurveDisplay::YCurveDisplay() {
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YCurveDisplay::getFieldData() { return fields.data(); }

int YCurveDisplay::BuildShell(YTraversal&) {
    // The old shell is dropped first, so a failed build leaves no shell.
    setShell(nullptr);
    YCurve* c = EffectiveAs<YCurve>(curve);
    if (!c) return 0;
    std::vector<float> ts;
    // Example: range 0 2 with step -4 gives step 0.5 and the five samples 0, 0.5, 1, 1.5 and 2.
    float step = DisplayParameterStep(range.x, range.y, parameterStep.value);
    if (!SampleAxis(range.x, range.y, step, false, kMaxDisplaySamples, ts)) {
        postReadError("YCurveDisplay::BuildShell", "range %g %g with step %g gives too many points",
                      double(range.x), double(range.y), double(step));
        return 0;
    }
    PointArray points(int(ts.size()));
    points.SetLength(int(ts.size()));
    // EvalPoint writes each point in place, in parameter order.
    for (int i = 0; i < points.count; ++i) c->EvalPoint(ts[size_t(i)], points[i]);
    setShell(new YPolyline(points.count, points.data));
    return 1;
}

YSurfaceDisplay::YSurfaceDisplay() {
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YSurfaceDisplay::getFieldData() { return fields.data(); }

int YSurfaceDisplay::BuildShell(YTraversal&) {
    setShell(nullptr);
    YSurface* s = EffectiveAs<YSurface>(surface);
    if (!s) return 0;
    float su = DisplayParameterStep(urange.x, urange.y, parameterStep.x);
    float sv = DisplayParameterStep(vrange.x, vrange.y, parameterStep.y);
    std::vector<float> us, vs;
    // The u axis always ends with urange.y, so us is never empty and the division below is safe.
    bool fits = SampleAxis(urange.x, urange.y, su, false, kMaxDisplaySamples, us);
    if (fits && !(vrange.x > vrange.y))
        fits = SampleAxis(vrange.x, vrange.y, sv, true, kMaxDisplaySamples / int(us.size()), vs);
    if (!fits) {
        postReadError("YSurfaceDisplay::BuildShell", "ranges %g %g, %g %g with steps %g %g give too many points",
                      double(urange.x), double(urange.y), double(vrange.x), double(vrange.y), double(su),
                      double(sv));
        return 0;
    }
    auto* mesh = new YMesh();
    mesh->rows = int32_t(vs.size());
    // Columns are 0 when there are no rows, so the point array is empty too.
    mesh->cols = vs.empty() ? 0 : int32_t(us.size());
    PointArray points(mesh->rows * mesh->cols);
    points.SetLength(mesh->rows * mesh->cols);
    int k = 0;
    // Points are stored row by row, with v in the outer loop, so point k is row k / cols and
    // column k % cols.
    for (float v : vs)
        for (float u : us) {
            const float uv[2] = {u, v};
            Point3& p = points[k++];
            p.Set(0, 0, 0);
            s->EvalPoint(uv, p);
        }
    mesh->SetVertices(points);
    setShell(mesh);
    return 1;
}

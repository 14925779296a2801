/*
 * Deforms the shells under a Morph group over time. On the first active render frame, a
 * MorphTargetTraversal walks the children and records one MorphTarget per shell, holding its
 * original vertices, normals, box and shape matrix. On each active frame, MorphFraction turns the
 * clock time into a fraction, and ApplyMorph deforms the saved vertices. When there is a matrix,
 * this happens in the shape's transformed frame, with an optional extra rotation. MorphDeform does
 * the deforming, target kinds are blended, the result is scaled about the morph centre and
 * transformed back, and it is written into the shell. The centre and radius come from the first
 * target only.
 */
#include "nodes/grouping/YvMorph.h"

#include <algorithm>
#include <cmath>

#include "base/Quaternion.h"
#include "geometry/MorphDeform.h"
#include "geometry/YShell.h"
#include "vrml/YStackableAttribute.h"
#include "nodes/geometry/YvNodeShell.h"

RT_DEFINE_TYPE(YvMorph, YvGroup);

namespace {
const YvFieldDecl kMorphFields[] = {
    {"type", kYvExposedField, yvFieldOf<&YvMorph::type>, "MorphType"},
    {"local", kYvExposedField, yvFieldOf<&YvMorph::local>},
    {"transform", kYvExposedField, yvFieldOf<&YvMorph::transform>},
    {"rotation", kYvExposedField, yvFieldOf<&YvMorph::rotation>},
    {"hermite", kYvExposedField, yvFieldOf<&YvMorph::hermite>},
    {"intersect", kYvExposedField, yvFieldOf<&YvMorph::intersect>},
    {"speed", kYvExposedField, yvFieldOf<&YvMorph::speed>},
    {"on", kYvExposedField, yvFieldOf<&YvMorph::on>},
    {"cycle", kYvExposedField, yvFieldOf<&YvMorph::cycle>},
    {"t0", kYvExposedField, yvFieldOf<&YvMorph::t0>},
    {"t1", kYvExposedField, yvFieldOf<&YvMorph::t1>},
    {"rscale", kYvExposedField, yvFieldOf<&YvMorph::rscale>},
    {"nscale1", kYvExposedField, yvFieldOf<&YvMorph::nscale1>},
    {"nscale2", kYvExposedField, yvFieldOf<&YvMorph::nscale2>},
    {"wave_nwaves", kYvExposedField, yvFieldOf<&YvMorph::wave_nwaves>},
    {"wave_offset", kYvExposedField, yvFieldOf<&YvMorph::wave_offset>},
    {"wave_radius", kYvExposedField, yvFieldOf<&YvMorph::wave_radius>},
    {"swirl_nwaves", kYvExposedField, yvFieldOf<&YvMorph::swirl_nwaves>},
    {"amplitude1", kYvExposedField, yvFieldOf<&YvMorph::amplitude1>},
    {"amplitude2", kYvExposedField, yvFieldOf<&YvMorph::amplitude2>},
    {"phaseShift1", kYvExposedField, yvFieldOf<&YvMorph::phaseShift1>},
    {"phaseShift2", kYvExposedField, yvFieldOf<&YvMorph::phaseShift2>},
    {"phaseScale1", kYvExposedField, yvFieldOf<&YvMorph::phaseScale1>},
    {"phaseScale2", kYvExposedField, yvFieldOf<&YvMorph::phaseScale2>},
};
const YvEnumDecl kMorphEnums[] = {
    {"MorphType", "NONE", YvMorph::kNone},       {"MorphType", "MELT", YvMorph::kMelt},
    {"MorphType", "SPHERE", YvMorph::kSphere},   {"MorphType", "CYLINDER", YvMorph::kCylinder},
    {"MorphType", "CONE", YvMorph::kCone},       {"MorphType", "BOX", YvMorph::kBox},
    {"MorphType", "HANTEL", YvMorph::kHantel},   {"MorphType", "WAVE", YvMorph::kWave},
    {"MorphType", "WAVING", YvMorph::kWaving},   {"MorphType", "SWIRL", YvMorph::kSwirl},
    {"MorphType", "PINCH", YvMorph::kPinch},     {"MorphType", "TAPER", YvMorph::kTaper},
    {"MorphType", "TWIST", YvMorph::kTwist},     {"MorphType", "BEND", YvMorph::kBend},
    {"MorphType", "DNOISE", YvMorph::kDNoise},
};
}  // namespace

YvClassFields YvMorph::fields(kMorphFields, kMorphEnums);

YvMorph::YvMorph() {
    fields.attach(this);
    resetFields();
}

YvMorph::~YvMorph() = default;

YvFieldData* YvMorph::getFieldData() { return fields.data(); }

// `targetsBuilt` is cleared so the next active frame scans the children again. Rotation keeps its
// default flag, so ApplyMorph adds no turn until rotation is set.
void YvMorph::resetFields() {
    type.setValue(kSphere);
    hermite.setValue(true);
    hermite.setDefault(true);
    intersect.setValue(false);
    rotation.setDefault(true);
    rotation.x = 0, rotation.y = 1, rotation.z = 0, rotation.angle = 0;
    local.setValue(true);
    rscale.setValue(1);
    nscale1.setValue(1);
    nscale1.setDefault(true);
    nscale2.setValue(1);
    wave_nwaves.setValue(1.5f);
    wave_offset.setValue(0);
    wave_radius.setValue(0.25f);
    swirl_nwaves.setValue(1);
    amplitude1.setValue(0.25f, 0.25f);
    amplitude2.setValue(0.25f, 0.25f);
    phaseShift1.setValue(0);
    phaseShift2.setValue(1);
    phaseScale1.setValue(1, 1);
    phaseScale2.setValue(1, 1);
    targetsBuilt = false;
}

float YvMorph::MorphFraction(float time) const {
    // For example, time 2.25 becomes 0.25. With cycle on, 0.25 becomes 0.5 and 0.75 becomes 0.5
    // again. Exactly 0 or 1, and negative remainders, become 0. Without cycle, a negative
    // remainder such as -0.25 stays negative. The result maps linearly from t0 to t1.
    float f = time;
    if (f < 0 || f > 1) f = std::fmod(f, 1.0f);
    if (cycle.getValue()) {
        if (f <= 0 || f >= 1) {
            f = 0;
        } else {
            f = f <= 0.5f ? 2 * f : 1 - 2 * (f - 0.5f);
        }
    }
    return (1 - f) * t0.getValue() + f * t1.getValue();
}

int YvMorph::Do(YglRenderTraversal& t) {
    auto* clock = static_cast<YTimeStack*>(t.GetElement(YTimeStack::Kind()));
    // Children are drawn every time, but they are deformed only while `on` is set and the clock is
    // active.
    if (on.getValue() && clock && clock->IsActive()) {
        const float a = MorphFraction(clock->time);
        if (!targetsBuilt) {
            BuildTargets(t);
            // `targetsBuilt` is set only when something was found, so an empty scan repeats on the
            // next frame.
            if (!targets.empty()) {
                targetsBuilt = true;
                morphCenter = targets.front()->boxCenter;
                morphRadius = targets.front()->boxRadius;
            }
        }
        for (auto& record : targets) ApplyMorph(*record, a);
    }
    traverseChildren(t, true);
    return 1;
}

int YvMorph::Do(YTraversal& t) {
    traverseChildren(t, true);
    return 1;
}

void YvMorph::BuildTargets(YTraversal& t) {
    MorphTargetTraversal build;
    build.browser = t.browser;
    build.loadInlines = 3;
    build.targets = &targets;
    build.InitElements();
    for (int i = 0; i < getNumChildren(); ++i) getChild(i)->Traverse(&build);
}

int YvMorph::ApplyMorph(MorphTarget& record, float a) {
    // A geometry node that built a new shell since the record was taken: the
    // record follows it; while the node has none, there is nothing to deform.
    if (record.source && record.source->getShell() != record.shell.get()) {
        YShell* now = record.source->getShell();
        if (!now) return 0;
        record.Init(now);
    }
    // A target whose shell is gone deforms nothing.
    if (!record.shell) return 0;
    const int n = record.savedVertices.count;
    const Point3* P = record.savedVertices.data;
    // Normals are used only when there is at least one per vertex; otherwise the deform gets null
    // normals.
    const Point3* N = record.savedNormals.count >= n ? record.savedNormals.data : nullptr;

    MorphTarget::Scratch& work = record.scratch;
    std::vector<Point3>& movedVertices = work.movedVertices;
    std::vector<Point3>& movedNormals = work.movedNormals;
    Matrix4 M, inverse;
    if (record.hasMatrix) {
        M = record.shapeMatrix.matrix;
        inverse = record.shapeMatrix.inverse;
        // The extra turn is applied after the shape matrix, and the inverse is rebuilt from the
        // turned matrix so the result goes back into the shell's own frame.
        if (!rotation.isDefault()) {
            Float4 r;
            r.Set(rotation.x, rotation.y, rotation.z, rotation.angle);
            Matrix4 turn;
            r.GetRotationMatrix(turn);
            M.PostMultiply(turn);
            inverse = M;
            inverse.Invert();
        }
        movedVertices.resize(n);
        for (int i = 0; i < n; ++i) movedVertices[i] = TransformPoint(M, P[i]);
        P = movedVertices.data();
        if (N) {
            // Normals use the inverse transpose so they stay perpendicular to surfaces under
            // non-uniform scale.
            const Matrix4 normalMatrix = Transpose(inverse);
            movedNormals.resize(n);
            for (int i = 0; i < n; ++i) movedNormals[i] = TransformVector(normalMatrix, N[i]);
            N = movedNormals.data();
        }
    }

    const int kind = type.getValue();
    // BOX stores a radius of 1 in the member, so later records and frames keep it.
    if (kind == kBox) morphRadius = 1;
    MorphParams params;
    params.type = kind;
    params.center = morphCenter;
    params.radius = morphRadius;
    params.shellBox = record.shellBox;
    params.intersect = intersect.getValue();
    params.waveNWaves = wave_nwaves.getValue();
    params.waveOffset = wave_offset.getValue();
    params.waveRadius = wave_radius.getValue();
    params.amplitude1[0] = amplitude1.x, params.amplitude1[1] = amplitude1.y;
    params.amplitude2[0] = amplitude2.x, params.amplitude2[1] = amplitude2.y;
    params.phaseShift1 = phaseShift1.getValue();
    params.phaseShift2 = phaseShift2.getValue();
    params.phaseScale1[0] = phaseScale1.x, params.phaseScale1[1] = phaseScale1.y;
    params.phaseScale2[0] = phaseScale2.x, params.phaseScale2[1] = phaseScale2.y;

    std::vector<Point3>& out = work.out;
    out.resize(n);
    // Target kinds have MorphDeform write a target shape and target normals, which are then
    // blended. The other kinds write the deformed vertices straight into `out`.
    if (IsMorphTargetKind(kind)) {
        std::vector<Point3>& target = work.target;
        std::vector<Point3>& targetNormal = work.targetNormal;
        target.resize(n);
        targetNormal.resize(n);
        MorphDeform(params, a, n, P, N, nullptr, target.data(), targetNormal.data());
        BlendTargets(a, n, P, N, target.data(), targetNormal.data(), out.data());
    } else {
        MorphDeform(params, a, n, P, N, out.data(), nullptr, nullptr);
    }

    // s runs from 1 at a = 0 to rscale at a = 1. With rscale 2 and a = 0.5, s = 1.5, so a point 1
    // unit from the centre moves to 1.5.
    const float s = a * rscale.getValue() + (1 - a);
    const Point3 c = morphCenter;
    for (Point3& o : out) {
        o = c + (o - c) * s;
        if (record.hasMatrix) o = TransformPoint(inverse, o);
    }
    // Only vertices are written; the shell's normals stay as they were.
    record.shell->SetVertices(n, out.data());
    return 0;
}

int YvMorph::BlendTargets(float a, int count, const Point3* vertices, const Point3* normals, const Point3* targets,
                          const Point3* targetNormals, Point3* output) const {
    if (!output) return -1;
    // Hermite blending treats the normals as tangents at both ends. At a = 0.5 the weights are
    // 0.5, 0.125, 0.5 and -0.125; at a = 0 only the vertices count and at a = 1 only the targets.
    // Without normals, or with hermite off, the linear branch is used.
    if (hermite.getValue() && normals && targetNormals) {
        const float a2 = a * a, a3 = a2 * a;
        const float h00 = 2 * a3 - 3 * a2 + 1, h10 = a3 - 2 * a2 + a, h01 = 3 * a2 - 2 * a3, h11 = a3 - a2;
        for (int i = 0; i < count; ++i)
            output[i] = vertices[i] * h00 + normals[i] * h10 + targets[i] * h01 + targetNormals[i] * h11;
    } else {
        for (int i = 0; i < count; ++i) output[i] = vertices[i] * a + targets[i] * (1 - a);
    }
    return 0;
}

MorphTarget::MorphTarget() { shellBox.SetEmpty(); }
MorphTarget::~MorphTarget() = default;

// The box is in the shape matrix's frame when there is one. The radius is half the largest extent,
// so a 2 × 4 × 1 box gives 2.
void MorphTarget::Init(YShell* s) {
    shell = s;
    savedVertices = s->GetVertices();
    savedNormals = s->GetVertexNormals();
    shellBox = s->GetBoundingBox();
    if (hasMatrix) shellBox.Transform(shapeMatrix.matrix);
    boxCenter = (shellBox.min + shellBox.max) * 0.5f;
    const Point3 size = shellBox.max - shellBox.min;
    boxRadius = 0.5f * std::max(size.x, std::max(size.y, size.z));
}

bool MorphTarget::Restore() {
    // Gives false when no shell was ever recorded.
    if (!shell) return false;
    shell->SetVertices(savedVertices);
    shell->SetVertexNormals(savedNormals, false);
    return true;
}

void MorphTargetTraversal::InitElements() {
    // The VRML default elements are pushed before the geometry walk's own elements.
    PushDefaultVrmlElements();
    YGeometryTraversal::InitElements();
}

void MorphTargetTraversal::Record(YShell* shell, YvNodeShell* source) {
    auto record = std::make_unique<MorphTarget>();
    // `hasMatrix` must be set before Init, which reads it to transform the box.
    if (auto* m = static_cast<YMatrixStack*>(GetElement(YMatrixStack::Kind()))) {
        record->shapeMatrix.matrix = m->matrix;
        record->shapeMatrix.inverse = m->matrix;
        record->shapeMatrix.inverse.Invert();
        record->shapeMatrix.identity = false;
        record->hasMatrix = true;
    }
    record->source = source;
    record->Init(shell);
    targets->push_back(std::move(record));
}

int MorphTargetTraversal::Dispatch(YNode* node) {
    if (node->IsA(&YShell::classType)) {
        // A bare shell has no source node, so ApplyMorph never switches it to a rebuilt shell.
        Record(static_cast<YShell*>(node), nullptr);
        return 1;
    }
    if (node->IsA(&YvNodeShell::classType)) {
        auto* geometry = static_cast<YvNodeShell*>(node);
        // A geometry node that has no shell yet is not recorded and gives 0.
        if (!geometry->getShell()) return 0;
        Record(geometry->getShell(), geometry);
        return 1;
    }
    return YTraversal::Dispatch(node);
}

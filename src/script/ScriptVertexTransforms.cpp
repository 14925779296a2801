// The vertex transforms of MFVec3f objects. Each segment of a description owns
// a vertex range and a VRML Transform (translation, rotation, scale, scale
// orientation, center) read from per-segment lists; a segment nested at level
// l > 0 moves with the segment most recently placed at level l - 1. Every
// segment's matrix is composed once, every point of its range transformed
// once, and the target's event is sent once at the end.
#include <algorithm>
#include <cstring>

#include "base/Matrix4.h"
#include "base/Quaternion.h"
#include "base/Reporter.h"
#include "script/MatrixArray.h"
#include "script/ScriptHeap.h"
#include "script/ScriptListObjects.h"
#include "script/ScriptProgram.h"
#include "vrml/YvMFields.h"

namespace {

// The optional per-segment lists; null when absent.
struct SegmentLists {
    const YvMFVec3f* translation = nullptr;
    const YvMFRotation* rotation = nullptr;
    const YvMFVec3f* scale = nullptr;
    const YvMFRotation* scaleOrientation = nullptr;
    const YvMFVec3f* center = nullptr;
};

// Entry s of a list read at the segment's own index; a list too short for it
// counts as absent.
const Point3* entryAt(const YvMFVec3f* list, int32_t s) {
    return list && s < list->getNum() ? &list->getValues()[s] : nullptr;
}

// Entry min(s, count - 1): one rotation serves every segment. An empty list
// counts as absent.
const Float4* clampedEntry(const YvMFRotation* list, int32_t s) {
    if (!list || list->getNum() <= 0) return nullptr;
    return &list->getValues()[std::min(s, list->getNum() - 1)];
}

Matrix4 rotationOf(const Float4& r, float sign) {
    return RotationMatrix(Point3(r.v[0], r.v[1], r.v[2]), sign * r.v[3]);
}

// The local matrix of segment s: T(-C) · R(SO)⁻¹ · S · R(SO) · R · T(T + C)
// for row vectors, each part left out when its list is.
Matrix4 segmentMatrix(const SegmentLists& lists, int32_t s) {
    const Point3* translation = entryAt(lists.translation, s);
    const Point3* center = entryAt(lists.center, s);
    Matrix4 local;
    if (translation || center) {
        Point3 move = translation ? *translation : Point3(0, 0, 0);
        if (center) move = move + *center;
        local.SetTranslation(move);
    } else {
        local.SetIdentity();
    }
    if (const Float4* rotation = clampedEntry(lists.rotation, s)) local.PreMultiply(rotationOf(*rotation, 1));
    if (const Point3* scale = entryAt(lists.scale, s)) {
        const Float4* orientation = clampedEntry(lists.scaleOrientation, s);
        if (orientation) local.PreMultiply(rotationOf(*orientation, 1));
        local.PreScale(*scale);
        if (orientation) local.PreMultiply(rotationOf(*orientation, -1));
    }
    if (center) local.PreMultiply(TranslationMatrix(Point3(-center->x, -center->y, -center->z)));
    return local;
}

// Applies the segments of one description. The matrix table holds one entry
// per nesting level; ranges must lie within the source and the target and a
// segment's parent level must have been placed by an earlier segment (the
// latest placed there is the parent).
class VertexTransformer {
public:
    VertexTransformer(YvMFVec3f& target, const YvMFVec3f& source, const SegmentLists& lists)
        : lists_(lists),
          source_(source.getValues()),
          target_(target.getValuesForWrite()),
          limit_(std::min(source.getNum(), target.getNum())) {
        table_.SetLength(32, true);
    }

    // Places segment s at level (its parent is the entry one level up) and
    // transforms its range [first, end), empty when first >= end; false when
    // the segment is refused.
    bool apply(int32_t s, int32_t level, int32_t first, int32_t end) {
        if (level < 0 || level > placed_ || first < 0 || end > limit_) return false;
        if (level >= table_.capacity) {
            table_.SetLength(level + 16, false);
            if (level >= table_.capacity) return false;
        }
        Matrix4& entry = table_[level];
        entry = segmentMatrix(lists_, s);
        if (level > 0) entry.PostMultiplyKeepFlags(table_[level - 1]);
        placed_ = std::max(placed_, level + 1);
        for (int32_t k = first; k < end; ++k) target_[k] = TransformPoint(entry, source_[k]);
        return true;
    }

    // Consecutive triples (level, first, end), numbered in order.
    bool runTriples(const int32_t* d, int32_t n) {
        int32_t s = 0;
        for (int32_t k = 0; k + 3 <= n; k += 3, ++s)
            if (!apply(s, d[k], d[k + 1], d[k + 2])) return false;
        return n % 3 == 0;
    }

    // A stream of pops (-k) and pushes (s, first, end).
    bool runStream(const int32_t* d, int32_t n) {
        int64_t level = -1;
        for (int32_t i = 0; i < n;) {
            const int32_t entry = d[i++];
            if (entry < 0) {
                level = std::max<int64_t>(-1, level + entry);
                continue;
            }
            if (n - i < 2) return false;
            const int32_t first = d[i], end = d[i + 1];
            i += 2;
            ++level;
            placed_ = std::max(placed_, int32_t(level));  // the parent is the entry one level up
            if (!apply(entry, int32_t(level), first, end)) return false;
        }
        return true;
    }

private:
    const SegmentLists& lists_;
    const Point3* source_;
    Point3* target_;
    int32_t limit_;
    int32_t placed_ = 0;  // every level below this one has held a placed segment
    MatrixArray table_;
};

}  // namespace

void ScriptMFVec3fObject::callMethod(ScriptValue& out, YvAtom name, ScriptArray& args, ScriptCall* context) {
    const char* method = name.getString();
    if (method && std::strcmp(method, "setByVertexTransform") == 0)
        return vertexTransform(out, method, false, args, context);
    if (method && std::strcmp(method, "setByVertexTransformPop") == 0)
        return vertexTransform(out, method, true, args, context);
    ScriptMFCompoundObject::callMethod(out, name, args, context);
}

void ScriptMFVec3fObject::vertexTransform(ScriptValue& out, const char* method, bool pop, ScriptArray& args,
                                          ScriptCall* context) {
    out.setZero();
    const int32_t count = args.getCount();
    auto fail = [&] {
        ReportWarning(theReporter, "MFVec3f:Bad Argument for function %s . (Num Args = %d) in %s", method, count,
                      ScriptCall::functionName(context));
    };
    auto* target = static_cast<YvMFVec3f*>(field_);
    YvMFVec3f* source = nullptr;
    YvMFInt32* description = nullptr;
    ScriptValue holds[7];
    if (count < 2 || !target || !getMFVec3fArg(args, 0, context, source, holds[0]) ||
        !getMFInt32Arg(args, 1, context, description, holds[1]))
        return fail();

    // Optional lists of the wrong kind are reported and left out.
    YvMFVec3f* vectors[7] = {};
    YvMFRotation* rotations[7] = {};
    const int32_t last = pop ? 5 : 6;
    for (int32_t i = 2; i <= last && i < count; ++i) {
        if (i == 3 || i == 5) getMFRotationArg(args, i, context, rotations[i], holds[i]);
        else getMFVec3fArg(args, i, context, vectors[i], holds[i]);
    }
    const SegmentLists lists{vectors[2], rotations[3], vectors[4], rotations[5], vectors[6]};

    const int32_t n = description->getNum();
    if (n == 0) return;  // nothing to do: the target is not even filled
    // The work grows with the points and the description: the call pays for
    // it first, and an empty target filled from the source keeps its bytes.
    const int64_t points = source->getNum() > target->getNum() ? source->getNum() : target->getNum();
    if (!ScriptCall::charge(points + n, context)) return;
    if (target->getNum() == 0 && !scriptheap::chargeGrowth(int64_t(source->getNum()) * 12)) return;
    // An empty target starts as a copy of the source, which sends its own
    // event before the transformed points send theirs.
    if (target->getNum() == 0 && source->getNum() > 0) target->setValues(source->getNum(), source->getValues());
    VertexTransformer transformer(*target, *source, lists);
    const bool done = pop ? transformer.runStream(description->getValues(), n)
                          : transformer.runTriples(description->getValues(), n);
    if (!done) return fail();
    changed();
}

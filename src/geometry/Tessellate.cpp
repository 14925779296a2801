// Choosing the tessellation back end, and the GLU back end: the system's GLU
// library is opened at run time and its polygon tessellator driven through the
// legacy polygon calls. No GLU header is used; the few entry points and constants
// are declared here.
#include "geometry/Tessellate.h"

#include "base/PointArray.h"
#include "base/YArray.h"
#include "geometry/FaceList.h"
#include "geometry/YShell.h"
#include "platform/DynamicLibrary.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The GLU types and constants the tessellator calls use.
struct GluTesselator;
using GluEnum = unsigned int;
using GluCallback = void (*)();
using GluNewTessFn = GluTesselator* (*)();
using GluDeleteTessFn = void (*)(GluTesselator*);
using GluTessCallbackFn = void (*)(GluTesselator*, GluEnum, GluCallback);
using GluBeginPolygonFn = void (*)(GluTesselator*);
using GluNextContourFn = void (*)(GluTesselator*, GluEnum);
using GluEndPolygonFn = void (*)(GluTesselator*);
using GluTessVertexFn = void (*)(GluTesselator*, double*, void*);
using GluTessNormalFn = void (*)(GluTesselator*, double, double, double);
using GluTessPropertyFn = void (*)(GluTesselator*, GluEnum, double);

// Sends tessellation to the GLU tessellator or to TrapezoidTriangulate, and for GLU feeds each
// face and its hole contours through the legacy polygon calls. GLU is loaded and its entry points
// resolved once per process. One tessellator object is made on first use and given file-local
// callbacks. Those callbacks get no user pointer, so the running call lives in the global theRun,
// which is set before the polygons are fed and reset after; runs must therefore not overlap or
// nest. The vertex callback gathers indices into triangles, and the combine callback adds the
// vertices where contours cross.
constexpr GluEnum kGluBegin = 100100;
constexpr GluEnum kGluVertex = 100101;
constexpr GluEnum kGluEnd = 100102;
constexpr GluEnum kGluError = 100103;
constexpr GluEnum kGluEdgeFlag = 100104;
constexpr GluEnum kGluTessCombine = 100105;
constexpr GluEnum kGluInterior = 100122;
constexpr GluEnum kGluTessWindingRule = 100140;
constexpr GluEnum kGluTessWindingOdd = 100130;
constexpr GluEnum kGluTessWindingPositive = 100132;
constexpr GluEnum kGlTriangles = 4;
constexpr GluEnum kGlTriangleStrip = 5;
constexpr GluEnum kGlTriangleFan = 6;

constexpr const char* kGluLibrary = "libGLU.so.1";

// The entry points may be used only when available is true; tried makes a failed load final, so
// later calls fall back without loading again.
struct GluApi {
    bool tried = false;
    bool available = false;
    void* library = nullptr;
    GluNewTessFn newTess = nullptr;
    GluDeleteTessFn deleteTess = nullptr;
    GluTessCallbackFn tessCallback = nullptr;
    GluBeginPolygonFn beginPolygon = nullptr;
    GluNextContourFn nextContour = nullptr;
    GluEndPolygonFn endPolygon = nullptr;
    GluTessVertexFn tessVertex = nullptr;
    GluTessNormalFn tessNormal = nullptr;
    GluTessPropertyFn tessProperty = nullptr;
    GluTesselator* tess = nullptr;  // created on the first GLU run, kept for the process
};

GluApi theGlu;
TessBackend theBackend = TessBackend::kAuto;

// The running call, for the callbacks.
struct GluRun {
    IntArray* triangles = nullptr;
    PointArray* positions = nullptr;
    YShell* shell = nullptr;
    IntArray* faceMap = nullptr;
    int face = -1;
    GluEnum primitive = 0;
    int32_t buffer[3] = {0, 0, 0};
    int filled = 0;
    int stripCount = 0;
};

GluRun theRun;

template <class F>
bool Resolve(F& fn, const char* name) {
    // A missing symbol leaves the pointer null, which makes LoadGlu report GLU as unavailable.
    fn = reinterpret_cast<F>(platform::FindLibrarySymbol(theGlu.library, name));
    return fn != nullptr;
}

bool LoadGlu() {
    if (theGlu.tried) return theGlu.available;
    theGlu.tried = true;
    theGlu.library = platform::LoadDynamicLibrary(kGluLibrary);
    if (!theGlu.library) return false;
    // Every symbol is looked up even after one fails, and availability needs all nine.
    bool all = true;
    all &= Resolve(theGlu.newTess, "gluNewTess");
    all &= Resolve(theGlu.deleteTess, "gluDeleteTess");
    all &= Resolve(theGlu.tessCallback, "gluTessCallback");
    all &= Resolve(theGlu.beginPolygon, "gluBeginPolygon");
    all &= Resolve(theGlu.nextContour, "gluNextContour");
    all &= Resolve(theGlu.endPolygon, "gluEndPolygon");
    all &= Resolve(theGlu.tessVertex, "gluTessVertex");
    all &= Resolve(theGlu.tessNormal, "gluTessNormal");
    all &= Resolve(theGlu.tessProperty, "gluTessProperty");
    theGlu.available = all;
    return all;
}

void EmitTriangle(int32_t a, int32_t b, int32_t c) {
    int32_t tri[4] = {3, a, b, c};
    theRun.triangles->AppendRange(4, tri);
    // faceMap stays parallel to the triangle records: output triangle t came from face faceMap[t].
    if (theRun.faceMap) theRun.faceMap->Append(theRun.face);
}

void OnTessBegin(GluEnum type) {
    theRun.primitive = type;
    theRun.filled = 0;
    theRun.stripCount = 0;
}

void OnTessVertex(void* data) {
    GluRun& r = theRun;
    // The vertex data pointer carries an index as an integer: a face-list value, or one returned
    // by the combine callback.
    r.buffer[r.filled++] = int32_t(reinterpret_cast<intptr_t>(data));
    if (r.filled < 3) return;
    const int32_t a = r.buffer[0], b = r.buffer[1], c = r.buffer[2];
    switch (r.primitive) {
    case kGlTriangles:
        EmitTriangle(a, b, c);
        r.filled = 0;
        break;
    // The first vertex stays the hub: vertices 0 1 2 3 give (0,1,2) then (0,2,3).
    case kGlTriangleFan:
        EmitTriangle(a, b, c);
        r.buffer[1] = c;
        r.filled = 2;
        break;
    // Every second strip triangle swaps its first two corners to keep one winding: 0 1 2 3 gives
    // (0,1,2) then (2,1,3).
    case kGlTriangleStrip:
        if (r.stripCount++ % 2 == 0) EmitTriangle(a, b, c);
        else EmitTriangle(b, a, c);
        r.buffer[0] = b;
        r.buffer[1] = c;
        r.filled = 2;
        break;
    // Any other primitive type emits nothing.
    default:
        r.filled = 0;
        break;
    }
}

void OnTessEnd() {}
void OnTessEdgeFlag(unsigned char) {}
void OnTessError(GluEnum) {}

// The vertex GLU needs where contours cross or merge.
void OnTessCombine(double coords[3], void* vertexData[4], float weights[4], void** outData) {
    GluRun& r = theRun;
    const Point3 position{float(coords[0]), float(coords[1]), float(coords[2])};
    int index;
    // Without a shell the new point is appended to positions. With a shell, a vertex record is
    // added whose normal, colour and parameter are the weighted sums over the source vertices,
    // skipping zero weights and indices outside the arrays; the normal is then renormalised.
    if (!r.shell) {
        index = r.positions->Append(position);
    } else {
        YShell& s = *r.shell;
        VertexInfo info;
        info.position = position;
        info.normal = info.color = info.parameter = Point3(0, 0, 0);
        for (int k = 0; k < 4; ++k) {
            if (weights[k] == 0.0f) continue;
            VertexIndices at;
            at.position = at.normal = at.color = at.parameter = -1;
            s.GetVertexIndices(int32_t(reinterpret_cast<intptr_t>(vertexData[k])), at);
            if (at.normal >= 0 && at.normal < s.vertexNormals.count)
                info.normal.Add(s.vertexNormals[at.normal] * weights[k]);
            if (at.color >= 0 && at.color < s.vertexColors.count)
                info.color.Add(s.vertexColors[at.color] * weights[k]);
            if (at.parameter >= 0 && at.parameter < s.vertexParameters.count)
                info.parameter.Add(s.vertexParameters[at.parameter] * weights[k]);
        }
        info.normal.Normalize();
        index = s.AddVertexRecord(info);
    }
    *outData = reinterpret_cast<void*>(intptr_t(index));
}

template <class F>
GluCallback AsCallback(F fn) {
    return reinterpret_cast<GluCallback>(fn);
}

// The position of a face-list index; false when it leads outside the positions or to
// a coordinate that is not finite (the GLU tessellator fails on those).
bool PositionOf(const PointArray& positions, const IntArray* map, int index, Point3& out) {
    int p = index;
    // With a map, the face-list index is first translated, and an index outside the map counts as
    // unusable.
    if (map) p = index >= 0 && index < map->count ? (*map)[index] : -1;
    if (p < 0 || p >= positions.count) return false;
    out = positions[p];
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

// Loads GLU and makes the process's tessellator object on first use; whether
// there is one.
bool GluTessellatorReady() {
    if (!LoadGlu()) return false;
    if (!theGlu.tess) {
        // The callbacks are registered once, together with the tessellator object, and stay for
        // the process.
        theGlu.tess = theGlu.newTess();
        if (!theGlu.tess) return false;
        theGlu.tessCallback(theGlu.tess, kGluBegin, AsCallback(&OnTessBegin));
        theGlu.tessCallback(theGlu.tess, kGluVertex, AsCallback(&OnTessVertex));
        theGlu.tessCallback(theGlu.tess, kGluEnd, AsCallback(&OnTessEnd));
        theGlu.tessCallback(theGlu.tess, kGluEdgeFlag, AsCallback(&OnTessEdgeFlag));
        theGlu.tessCallback(theGlu.tess, kGluError, AsCallback(&OnTessError));
        theGlu.tessCallback(theGlu.tess, kGluTessCombine, AsCallback(&OnTessCombine));
    }
    return true;
}

}  // namespace

bool GluTessellatorAvailable() { return LoadGlu(); }

void SetTessellationBackend(TessBackend backend) { theBackend = backend; }

int Tessellate(const IntArray& faces, PointArray& positions, const IntArray* map, IntArray& outTriangles,
               IntArray* outFaceMap, YShell* shell) {
    // Any backend other than kBuiltin uses GLU when it loads; otherwise the built-in triangulator
    // runs.
    if (theBackend != TessBackend::kBuiltin && LoadGlu())
        return TessellateWithGlu(faces, positions, map, outTriangles, outFaceMap, shell);
    return TrapezoidTriangulate(faces, positions, map, outTriangles, outFaceMap, shell);
}

int TessellateWithGlu(const IntArray& faces, PointArray& positions, const IntArray* map, IntArray& outTriangles,
                      IntArray* outFaceMap, YShell* shell) {
    // Also falls back when the tessellator object cannot be made.
    if (!GluTessellatorReady()) return TrapezoidTriangulate(faces, positions, map, outTriangles, outFaceMap, shell);

    // A face with an index that leads to no usable position is left out with its holes.
    std::vector<char> usable;
    {
        FaceWalker walk(faces);
        FaceEntry e;
        Point3 p(0, 0, 0);
        while (walk.Next(e)) {
            // One flag per face, indexed by face number. A bad corner in a face or in any of its
            // holes clears that face's flag, and holes before the first face are ignored.
            if (!e.IsHole()) usable.push_back(1);
            for (int k = 0; k < e.n; ++k)
                if (!usable.empty() && !PositionOf(positions, map, e.indices[k], p)) usable.back() = 0;
        }
    }

    theRun = GluRun{};
    theRun.triangles = &outTriangles;
    theRun.positions = &positions;
    theRun.shell = shell;
    theRun.faceMap = outFaceMap;
    // A capacity guess from the face list's triangle count; the output can still grow past it.
    const int expected = CountFaceListTriangles(faces, 0);
    outTriangles.SetLength(0);
    outTriangles.Reserve(5 * expected);
    if (outFaceMap) {
        outFaceMap->SetLength(0);
        outFaceMap->Reserve(expected);
    }

    bool open = false;
    int face = -1;
    double coords[3];
    FaceWalker walk(faces);
    FaceEntry e;
    while (walk.Next(e)) {
        if (!e.IsHole()) {
            if (open) theGlu.endPolygon(theGlu.tess);
            open = false;
            // The face number also advances for skipped faces, so faceMap entries keep the face
            // list's face order.
            theRun.face = ++face;
            // Faces of fewer than three corners and unusable faces are skipped, and their holes
            // then are too, because open stays false.
            if (e.n <= 2 || !usable[size_t(face)]) continue;
            theGlu.beginPolygon(theGlu.tess);
            open = true;
        } else {
            if (!open) continue;  // holes of a face that is left out
            theGlu.nextContour(theGlu.tess, kGluInterior);
        }
        Point3 previous(0, 0, 0);
        for (int k = 0; k < e.n; ++k) {
            Point3 p(0, 0, 0);
            // The result is not checked because every corner of a usable face already passed
            // PositionOf.
            PositionOf(positions, map, e.indices[k], p);
            // Only consecutive equal positions are dropped; a contour that ends on its first point
            // still passes that point again.
            if (k > 0 && p == previous) continue;  // a repeat of the vertex before
            previous = p;
            coords[0] = p.x;
            coords[1] = p.y;
            coords[2] = p.z;
            theGlu.tessVertex(theGlu.tess, coords, reinterpret_cast<void*>(intptr_t(e.indices[k])));
        }
    }
    if (open) theGlu.endPolygon(theGlu.tess);
    // Cleared so that no pointer to the caller's arrays is left behind.
    theRun = GluRun{};
    return 0;
}

int TessellatePositiveWinding(const IntArray& faces, PointArray& positions, IntArray& outTriangles) {
    if (theBackend == TessBackend::kBuiltin || !GluTessellatorReady())
        return TrapezoidTriangulate(faces, positions, nullptr, outTriangles, nullptr, nullptr);
    // Windings count around +z: counter-clockwise loops in the plane add one.
    theGlu.tessProperty(theGlu.tess, kGluTessWindingRule, kGluTessWindingPositive);
    theGlu.tessNormal(theGlu.tess, 0, 0, 1);
    // The result of TessellateWithGlu is not passed on; this function reports 0.
    TessellateWithGlu(faces, positions, nullptr, outTriangles, nullptr, nullptr);
    // Restored so that later runs use the odd winding rule again and a normal that GLU computes
    // itself.
    theGlu.tessNormal(theGlu.tess, 0, 0, 0);
    theGlu.tessProperty(theGlu.tess, kGluTessWindingRule, kGluTessWindingOdd);
    return 0;
}

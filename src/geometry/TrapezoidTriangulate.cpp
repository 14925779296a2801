// The built-in polygon triangulator: Seidel's randomised incremental trapezoidation.
// Each face (outer contour plus holes) is projected onto a coordinate plane, its
// contours become segments inserted in random order into a trapezoidal map with a
// point-location tree, the trapezoids are split into monotone pieces by diagonals and
// each piece is cut into triangles with a reflex-chain sweep. Computes in doubles.
#include "geometry/Tessellate.h"

#include "base/Point3.h"
#include "base/PointArray.h"
#include "base/YArray.h"
#include "geometry/FaceList.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <vector>

namespace {

// Absolute tolerance for every coordinate test here: two values within 1e-7 of each other count as
// equal, whatever the scale of the input.
constexpr double kEps = 1e-7;
// The far y and x that bound the two unbounded trapezoids made for the first segment, above its
// upper and below its lower endpoint.
constexpr double kInfinity = 1073741824.0;  // 2^30

// A point in the projection plane; index travels with it so that written triangles name the
// vertices of the input and not the work tables.
struct TriPoint {
    double x = 0, y = 0;
    // For TrapezoidTriangulateContours this is the point's number in xy instead.
    int32_t index = 0;  // the vertex index of the input face list
};

// Used both for the height tests of the order below and for PointEqual.
bool FpEqual(double a, double b) { return std::fabs(a - b) <= kEps; }

// A strict total order for the sweep: heights differing by more than kEps decide, otherwise the
// larger x is higher, so two vertices at one height are still distinct events. Example: (2, 5) and
// (1, 5.00000005) have heights within kEps, so x decides and the first is above.
bool PointAbove(const TriPoint& a, const TriPoint& b) {
    if (a.y > b.y + kEps) return true;
    if (a.y < b.y - kEps) return false;
    return a.x > b.x;
}
// As PointAbove but equal x also counts, so the walks in AddSegment and MergeTrapezoids include
// the last trapezoid, whose lower point equals the limit.
bool PointAboveOrEqual(const TriPoint& a, const TriPoint& b) {
    if (a.y > b.y + kEps) return true;
    if (a.y < b.y - kEps) return false;
    return a.x >= b.x;
}
// The mirror of PointAbove; with near-equal heights the smaller x is lower.
bool PointBelow(const TriPoint& a, const TriPoint& b) {
    if (a.y < b.y - kEps) return true;
    if (a.y > b.y + kEps) return false;
    return a.x < b.x;
}
// Endpoint identity: both coordinates within kEps, unlike the order tests, which let x decide at
// one height.
bool PointEqual(const TriPoint& a, const TriPoint& b) { return FpEqual(a.x, b.x) && FpEqual(a.y, b.y); }

// (b - a) x (c - a)
double Cross(const TriPoint& a, const TriPoint& b, const TriPoint& c) {
    // Positive when c lies left of the directed line a -> b. Example: a = (0, 0), b = (1, 0), c =
    // (0, 1) gives 1 * 1 - 0 * 0 = 1.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// One edge of a contour: segment k starts at vertex k and ends where segment next starts, so next
// and prev also name the neighbouring vertices. inserted marks it as part of the map; startRoot
// and endRoot are the query nodes from which its endpoints are located.
struct TriSegment {
    TriPoint start, end;
    int inserted = 0;
    int startRoot = 0, endRoot = 0;
    int next = 0, prev = 0;
};

// A region between two horizontal lines through vertices: lseg and rseg bound it (0 when it is
// open to a side), hi and lo are the vertices on its top and bottom lines, u0/u1 and d0/d1 its
// neighbours above and below (at most two each), sink its leaf in the query tree. usave and uside
// keep a third upper neighbour while AddSegment walks down.
struct TriTrapezoid {
    int lseg = 0, rseg = 0;
    TriPoint hi, lo;
    int u0 = 0, u1 = 0, d0 = 0, d1 = 0;
    int sink = 0;
    int usave = 0, uside = 0;
    int state = 0;
};

// A Y node sends points above key right and the others left; an X node sends points left of
// segment left; a leaf names its trapezoid. parent lets MergeTrapezoids relink a leaf.
struct TriQueryNode {
    int type = 0;
    int segment = 0;
    TriPoint key;
    int trapezoid = 0;
    int parent = 0, left = 0, right = 0;
};

// One step of a polygon ring of vertices; each diagonal adds two links, so one vertex can appear
// in several rings. marked is set as TriangulatePieces walks a ring.
struct TriChainLink {
    int vertex = 0;
    int next = 0, prev = 0;
    int marked = 0;
};

// Per vertex, up to four rings through it: for slot i, vpos[i] is its link in that ring and
// vnext[i] the vertex after it; used counts slots filled.
struct TriVertexChain {
    TriPoint point;
    int vnext[4] = {0, 0, 0, 0};
    int vpos[4] = {0, 0, 0, 0};
    int used = 0;
};

// Trapezoids absorbed by MergeTrapezoids become kMerged and are passed over by InsidePolygon and
// Inside.
enum { kValid = 1, kMerged = 2 };
enum { kXNode = 1, kYNode = 2, kLeaf = 3 };
enum { kLeft = 1, kRight = 2 };
enum { kFromUp = 1, kFromDown = 2 };

// A small generator of our own for the insertion order, so that no other user of the
// C library's generator is disturbed and a seed makes results repeatable.
struct OrderGenerator {
    uint64_t state = 0;
    bool seeded = false;

    // Setting seeded stops Next from replacing this seed with the clock.
    void Seed(uint32_t seed) {
        state = uint64_t(seed) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
        seeded = true;
    }
    // Run reduces the result modulo the number of segments still to place.
    uint32_t Next() {
        // An unseeded generator takes the steady clock, so the insertion order, and with it the
        // triangles, can differ between runs.
        if (!seeded) Seed(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
        // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return uint32_t((z ^ (z >> 31)) >> 1);
    }
};

// One generator for the process, made on first use and shared by SetTrapezoidSeed and every Run.
OrderGenerator& Generator() {
    static OrderGenerator generator;
    return generator;
}

// The number of times log2 can be applied before the value falls below 1, minus one. Example: n =
// 16 goes 16, 4, 2, 1, 0, so i ends at 4 and 3 phases are returned.
int LogStar(int n) {
    int i = 0;
    for (double v = n; v >= 1; ++i) v = std::log(v) / std::log(2.0);
    return i - 1;
}

// The count of segments inserted by the end of phase h: ceil(n / log2 applied h times to n).
// Example for n = 16: h = 0 gives 1, h = 1 gives 4, h = 2 gives 8, h = 3 gives 16.
int PhaseEnd(int n, int h) {
    double v = n;
    for (int i = 0; i < h; ++i) v = std::log(v) / std::log(2.0);
    return int(std::ceil(double(n) / v));
}

// The work tables of one face. Records are 1-based; index values <= 0 mean none.
// Every access goes through a checked accessor so that a structure damaged by a
// self-intersecting face reads as "none" instead of leaving the tables.
class Triangulator {
public:
    // Filled by ContourBuilder before Run; record 0 is a placeholder so that 0 can mean none in
    // next and prev.
    std::vector<TriSegment> segments{1};

    // Triangulates the polygon of segments 1 .. segmentEnd - 1; appends triangles
    // [3, a, b, c] (order reversed when `reversed`) to out. Returns the triangles
    // written. The tables are emptied afterwards, unless keepMap asks to keep them
    // for point queries until the next Clear.
    int Run(int segmentEnd, bool reversed, IntArray& out, bool keepMap = false);
    // Back to one placeholder record per table; also drops a kept map, so Inside returns false
    // afterwards.
    void Clear();
    // Whether p lies inside the polygon whose trapezoidal map was kept; false
    // when none was.
    bool Inside(const TriPoint& p);

private:
    // An index out of range yields a zeroed scratch record: reads see none, writes are thrown
    // away, and the next out-of-range access resets it again.
    TriSegment& Seg(int i) { return i > 0 && i < int(segments.size()) ? segments[size_t(i)] : ScratchSeg(); }
    TriTrapezoid& Tr(int i) { return i > 0 && i < int(traps_.size()) ? traps_[size_t(i)] : ScratchTr(); }
    TriQueryNode& Q(int i) { return i > 0 && i < int(nodes_.size()) ? nodes_[size_t(i)] : ScratchQ(); }
    TriSegment& ScratchSeg() { return scratchSeg_ = TriSegment{}; }
    TriTrapezoid& ScratchTr() { return scratchTr_ = TriTrapezoid{}; }
    TriQueryNode& ScratchQ() { return scratchQ_ = TriQueryNode{}; }

    // Appends a valid trapezoid and returns its index; the vector can reallocate, so a reference
    // taken through Tr before this call must not be used after it.
    int NewTrapezoid() {
        traps_.emplace_back();
        traps_.back().state = kValid;
        return int(traps_.size()) - 1;
    }
    int NewNode() {
        nodes_.emplace_back();
        return int(nodes_.size()) - 1;
    }

    // True when p lies left of the segment taken upwards from its lower to its upper point. At an
    // endpoint's height only x is compared, so points level with a vertex are not judged by a
    // near-zero cross product. Example: segment (0, 0)-(0, 2) and p = (-1, 1) give a cross product
    // of 2, so left.
    bool LeftOfSegment(int s, const TriPoint& p);
    // firstPoint asks about the stored start, which segment prev shares; otherwise the end, shared
    // with next. An endpoint is already in the map exactly when that neighbour has been inserted.
    bool Inserted(int s, bool firstPoint) { return Seg(firstPoint ? Seg(s).prev : Seg(s).next).inserted != 0; }
    int InitQueryStructure(int s);
    int LocateEndpoint(const TriPoint& p, const TriPoint& other, int node);
    void SplitAtEndpoint(int tu, int tl, const TriPoint& p, int s);
    void ContinueFromAbove(int t, int tn, const TriPoint& lower);
    int AddSegment(int s);
    int MergeTrapezoids(int s, int first, int last, int side);
    int FindNewRoots(int s);
    int BuildTrapezoids(int n);

    int Monotonate(int n);
    bool InsidePolygon(int t);
    void Traverse(int piece, int trapezoid, int from, int direction);
    int AddMonotoneDiagonal(int piece, int a, int b);
    int ChainSlot(int v, int other);
    double AngleKey(const TriPoint& v, const TriPoint& next, const TriPoint& other);
    void TriangulatePieces(int n, bool reversed, IntArray& out);
    int TriangulatePiece(int start, int side, bool reversed, IntArray& out);
    void Write(IntArray& out, bool reversed, int a, int b, int c);

    std::vector<TriTrapezoid> traps_{1};
    std::vector<TriQueryNode> nodes_{1};
    std::vector<TriChainLink> links_;
    std::vector<TriVertexChain> chains_;
    std::vector<int> pieces_;
    std::vector<char> visited_;
    std::vector<int> order_;
    int nextOrder_ = 1;
    int written_ = 0;
    bool mapKept_ = false;
    TriSegment scratchSeg_;
    TriTrapezoid scratchTr_;
    TriQueryNode scratchQ_;
};

void Triangulator::Clear() {
    segments.assign(1, TriSegment{});
    traps_.assign(1, TriTrapezoid{});
    nodes_.assign(1, TriQueryNode{});
    links_.clear();
    chains_.clear();
    pieces_.clear();
    visited_.clear();
    order_.clear();
    mapKept_ = false;
}

bool Triangulator::LeftOfSegment(int s, const TriPoint& p) {
    const TriSegment& seg = Seg(s);
    const TriPoint& hi = PointAbove(seg.end, seg.start) ? seg.end : seg.start;
    const TriPoint& lo = PointAbove(seg.end, seg.start) ? seg.start : seg.end;
    double area;
    if (FpEqual(hi.y, p.y)) area = p.x < hi.x ? 1.0 : -1.0;
    else if (FpEqual(lo.y, p.y)) area = p.x < lo.x ? 1.0 : -1.0;
    else area = Cross(lo, hi, p);
    return area > 0.0;
}

// The map for the first segment: Y nodes at its upper and lower endpoint, an X node on it, and
// four trapezoids (above, below, left and right of it). On fresh tables the root i1 is node 1,
// which Inside relies on.
int Triangulator::InitQueryStructure(int s) {
    TriSegment& seg = Seg(s);
    int i1 = NewNode(), i2 = NewNode(), i3 = NewNode(), i4 = NewNode(), i5 = NewNode(), i6 = NewNode(),
        i7 = NewNode();
    Q(i1).type = kYNode;
    Q(i1).key = PointAbove(seg.start, seg.end) ? seg.start : seg.end;
    Q(i1).right = i2;
    Q(i1).left = i3;
    Q(i2).type = kLeaf;
    Q(i2).parent = i1;
    Q(i3).type = kYNode;
    Q(i3).key = PointAbove(seg.start, seg.end) ? seg.end : seg.start;
    Q(i3).parent = i1;
    Q(i3).left = i4;
    Q(i3).right = i5;
    Q(i4).type = kLeaf;
    Q(i4).parent = i3;
    Q(i5).type = kXNode;
    Q(i5).segment = s;
    Q(i5).parent = i3;
    Q(i5).left = i6;
    Q(i5).right = i7;
    Q(i6).type = kLeaf;
    Q(i6).parent = i5;
    Q(i7).type = kLeaf;
    Q(i7).parent = i5;

    int t1 = NewTrapezoid();  // middle left
    int t2 = NewTrapezoid();  // middle right
    int t3 = NewTrapezoid();  // below
    int t4 = NewTrapezoid();  // above
    Tr(t1).hi = Tr(t2).hi = Tr(t4).lo = Q(i1).key;
    Tr(t1).lo = Tr(t2).lo = Tr(t3).hi = Q(i3).key;
    // The top trapezoid reaches up to kInfinity and the bottom one down to -kInfinity.
    Tr(t4).hi.x = Tr(t4).hi.y = kInfinity;
    Tr(t3).lo.x = Tr(t3).lo.y = -kInfinity;
    Tr(t1).rseg = Tr(t2).lseg = s;
    Tr(t1).u0 = Tr(t2).u0 = t4;
    Tr(t1).d0 = Tr(t2).d0 = t3;
    Tr(t4).d0 = Tr(t3).u0 = t1;
    Tr(t4).d1 = Tr(t3).u1 = t2;
    Tr(t1).sink = i6;
    Tr(t2).sink = i7;
    Tr(t3).sink = i4;
    Tr(t4).sink = i2;
    Q(i2).trapezoid = t4;
    Q(i4).trapezoid = t3;
    Q(i6).trapezoid = t1;
    Q(i7).trapezoid = t2;
    seg.inserted = 1;
    return i1;
}

// Descends from node to a leaf. At a Y node whose key is p itself, and at an X node whose segment
// ends at p, the other endpoint decides, so a segment's own endpoint lands in the trapezoid the
// segment runs into. Returns -1 for an index out of range, an unknown type or more steps than
// nodes, which only a cycle needs.
int Triangulator::LocateEndpoint(const TriPoint& p, const TriPoint& other, int node) {
    for (size_t steps = 0; steps <= nodes_.size(); ++steps) {
        if (node <= 0 || node >= int(nodes_.size())) return -1;
        const TriQueryNode& q = nodes_[size_t(node)];
        switch (q.type) {
        case kLeaf:
            return q.trapezoid;
        case kYNode:
            if (PointAbove(p, q.key)) node = q.right;
            else if (PointEqual(p, q.key)) node = PointAbove(other, q.key) ? q.right : q.left;
            else node = q.left;
            break;
        case kXNode: {
            const TriSegment& seg = Seg(q.segment);
            if (PointEqual(p, seg.start) || PointEqual(p, seg.end)) {
                // A horizontal segment: only x can tell the side.
                if (FpEqual(p.y, other.y)) node = other.x < p.x ? q.left : q.right;
                else node = LeftOfSegment(q.segment, other) ? q.left : q.right;
            } else {
                node = LeftOfSegment(q.segment, p) ? q.left : q.right;
            }
            break;
        }
        default:
            return -1;
        }
    }
    return -1;
}

// Splits trapezoid tu at the endpoint p: tl becomes the lower part.
void Triangulator::SplitAtEndpoint(int tu, int tl, const TriPoint& p, int s) {
    // tl is a copy of tu made before the boundary is set; both then share the line through p, and
    // the lower neighbours that pointed up to tu now point to tl. tu's leaf turns in place into a
    // Y node keyed at p with one new leaf per part. tl must come fresh from NewTrapezoid.
    Tr(tl) = Tr(tu);
    Tr(tl).state = kValid;
    Tr(tu).lo.x = Tr(tl).hi.x = p.x;
    Tr(tu).lo.y = Tr(tl).hi.y = p.y;
    Tr(tu).lo.index = Tr(tl).hi.index = p.index;
    Tr(tu).d0 = tl;
    Tr(tu).d1 = 0;
    Tr(tl).u0 = tu;
    Tr(tl).u1 = 0;
    // The lower neighbours came along in the copy; each still names tu above and is moved over to
    // tl.
    for (int d : {Tr(tl).d0, Tr(tl).d1}) {
        if (d > 0 && Tr(d).u0 == tu) Tr(d).u0 = tl;
        if (d > 0 && Tr(d).u1 == tu) Tr(d).u1 = tl;
    }
    int i1 = NewNode();  // upper part's leaf
    int i2 = NewNode();  // lower part's leaf
    int sk = Tr(tu).sink;
    Q(sk).type = kYNode;
    Q(sk).key = p;
    Q(sk).segment = s;
    Q(sk).left = i2;
    Q(sk).right = i1;
    Q(i1).type = kLeaf;
    Q(i1).trapezoid = tu;
    Q(i1).parent = sk;
    Q(i2).type = kLeaf;
    Q(i2).trapezoid = tl;
    Q(i2).parent = sk;
    Tr(tu).sink = i1;
    Tr(tl).sink = i2;
}

// Fixes the upper links of trapezoid t and its new right copy tn after the segment
// (whose lower endpoint is `lower`) split them.
void Triangulator::ContinueFromAbove(int t, int tn, const TriPoint& lower) {
    // t and tn share one copy of the upper links; these branches divide them so that t keeps those
    // left of the segment and tn those right of it, and the neighbours above point down to the
    // right one.
    if (Tr(t).u0 > 0 && Tr(t).u1 > 0) {  // continuation of a chain from above
        // usave was set in the previous step when the trapezoid entered from above already had two
        // upper neighbours, so three are now shared out.
        if (Tr(t).usave > 0) {           // three upper neighbours
            if (Tr(t).uside == kLeft) {
                Tr(tn).u0 = Tr(t).u1;
                Tr(t).u1 = -1;
                Tr(tn).u1 = Tr(t).usave;
                Tr(Tr(t).u0).d0 = t;
                Tr(Tr(tn).u0).d0 = tn;
                Tr(Tr(tn).u1).d0 = tn;
            } else {
                Tr(tn).u1 = -1;
                Tr(tn).u0 = Tr(t).u1;
                Tr(t).u1 = Tr(t).u0;
                Tr(t).u0 = Tr(t).usave;
                Tr(Tr(t).u0).d0 = t;
                Tr(Tr(t).u1).d0 = t;
                Tr(Tr(tn).u0).d0 = tn;
            }
            Tr(t).usave = Tr(tn).usave = 0;
        } else {
            Tr(tn).u0 = Tr(t).u1;
            Tr(t).u1 = Tr(tn).u1 = -1;
            Tr(Tr(tn).u0).d0 = tn;
        }
    } else {  // a fresh segment or an upward cusp
        // At most one trapezoid above t; its lower links tell whether it is a cusp.
        int up = Tr(t).u0;
        int td0 = Tr(up).d0, td1 = Tr(up).d1;
        if (td0 > 0 && td1 > 0) {  // upward cusp
            // When the segment's lower end lies right of td0's right side, only tn stays under up
            // (as its d1) and t is closed at the top; otherwise only t stays, as up's d0.
            if (Tr(td0).rseg > 0 && !LeftOfSegment(Tr(td0).rseg, lower)) {
                Tr(t).u0 = Tr(t).u1 = Tr(tn).u1 = -1;
                Tr(Tr(tn).u0).d1 = tn;
            } else {
                Tr(tn).u0 = Tr(tn).u1 = Tr(t).u1 = -1;
                Tr(Tr(t).u0).d0 = t;
            }
        } else {
            // A fresh segment whose top is a new vertex: the one trapezoid above now has t and tn
            // below it.
            Tr(Tr(t).u0).d0 = t;
            Tr(Tr(t).u0).d1 = tn;
        }
    }
}

// Works on a copy of the segment so the swap to make start the upper endpoint stays local.
// Endpoints not yet in the map are first split in, upper then lower, so the segment runs from
// tfirst (just below its upper end) to tlast (just above its lower end); every trapezoid between
// is split into left and right. Returns -1 when a location fails.
int Triangulator::AddSegment(int s) {
    TriSegment seg = Seg(s);
    // Returns 0 without marking the segment inserted.
    if (PointEqual(seg.start, seg.end)) return 0;  // zero length: left out
    bool swapped = false;
    // swapped tells Inserted which neighbour shares the upper endpoint: prev for the stored start,
    // next for the stored end.
    if (PointAbove(seg.end, seg.start)) {
        std::swap(seg.start, seg.end);
        std::swap(seg.startRoot, seg.endRoot);
        swapped = true;
    }
    const TriPoint& upper = seg.start;
    const TriPoint& lower = seg.end;

    int tfirst, tlast;
    bool bottomPresent = false;
    if (!Inserted(s, !swapped)) {
        int tu = LocateEndpoint(upper, lower, seg.startRoot);
        if (tu < 1) return -1;
        int tl = NewTrapezoid();
        // The part below the new vertex is where the segment starts.
        SplitAtEndpoint(tu, tl, upper, s);
        tfirst = tl;
    } else {
        tfirst = LocateEndpoint(upper, lower, seg.startRoot);
        if (tfirst < 1) return -1;
    }
    if (!Inserted(s, swapped)) {
        int tu = LocateEndpoint(lower, upper, seg.endRoot);
        if (tu < 1) return -1;
        int tl = NewTrapezoid();
        // The part above the new vertex is where the segment ends.
        SplitAtEndpoint(tu, tl, lower, s);
        tlast = tu;
    } else {
        tlast = LocateEndpoint(lower, upper, seg.endRoot);
        if (tlast < 1) return -1;
        // The lower endpoint was already a vertex, so the last trapezoid ends at a cusp that needs
        // the special linking below.
        bottomPresent = true;
    }

    // Split every trapezoid the segment crosses, from top to bottom.
    int tfirstr = -1, tlastr = -1;
    int t = tfirst;
    // Bounds the walk by the trapezoid count, so a damaged structure ends with -1 instead of
    // looping.
    size_t guard = traps_.size() + 8;
    while (t > 0 && PointAboveOrEqual(Tr(t).lo, Tr(tlast).lo)) {
        if (guard-- == 0) return -1;
        int sk = Tr(t).sink;
        // The crossed trapezoid's leaf turns into an X node on s; t stays as the left part and the
        // new tn becomes the right part.
        int i1 = NewNode();  // left: the existing trapezoid
        int i2 = NewNode();  // right: a new copy
        Q(sk).type = kXNode;
        Q(sk).segment = s;
        Q(sk).left = i1;
        Q(sk).right = i2;
        Q(i1).type = kLeaf;
        Q(i1).trapezoid = t;
        Q(i1).parent = sk;
        int tn = NewTrapezoid();
        Q(i2).type = kLeaf;
        Q(i2).trapezoid = tn;
        Q(i2).parent = sk;
        // The right-hand parts at the top and bottom, kept for the second merge pass.
        if (t == tfirst) tfirstr = tn;
        if (PointEqual(Tr(t).lo, Tr(tlast).lo)) tlastr = tn;
        Tr(tn) = Tr(t);
        Tr(tn).state = kValid;
        Tr(t).sink = i1;
        Tr(tn).sink = i2;
        // t moves on below before rseg and lseg are set at the end of the step.
        const int tSaved = t, tnSaved = tn;
        const bool atBottom = PointEqual(Tr(t).lo, Tr(tlast).lo) && bottomPresent;

        if (Tr(t).d0 <= 0 && Tr(t).d1 <= 0) {
            break;  // cannot happen for a valid structure
        } else if ((Tr(t).d0 > 0) != (Tr(t).d1 > 0)) {
            // One trapezoid below: t and tn become its two upper neighbours.
            const bool viaD0 = Tr(t).d0 > 0;
            ContinueFromAbove(t, tn, lower);
            int below = viaD0 ? Tr(t).d0 : Tr(t).d1;
            // The segment meets an existing vertex here; the neighbouring segment at the lower
            // endpoint decides which of t and tn keeps the trapezoid below and which is closed at
            // the bottom.
            if (atBottom) {
                // The segment that shares the lower endpoint: next when the stored end is lower,
                // prev otherwise.
                int neighbour = swapped ? Seg(s).prev : Seg(s).next;
                if (neighbour > 0 && LeftOfSegment(neighbour, upper)) {  // L-R downward cusp
                    Tr(below).u0 = t;
                    Tr(tn).d0 = Tr(tn).d1 = -1;
                } else {  // R-L downward cusp
                    int belowRight = viaD0 ? Tr(tn).d0 : Tr(tn).d1;
                    Tr(belowRight).u1 = tn;
                    Tr(t).d0 = Tr(t).d1 = -1;
                }
            } else {
                // When below already has two upper neighbours, the one the segment does not pass
                // through is kept in usave, with its side, for ContinueFromAbove in the next step.
                TriTrapezoid& b = Tr(below);
                if (b.u0 > 0 && b.u1 > 0) {
                    if (b.u0 == t) {  // passes through the left side
                        b.usave = b.u1;
                        b.uside = kLeft;
                    } else {
                        b.usave = b.u0;
                        b.uside = kRight;
                    }
                }
                b.u0 = t;
                b.u1 = tn;
            }
            t = below;
        } else {
            // Two trapezoids below: find the one the segment continues into.
            bool intoD0;
            // Chooses d0 when the segment crosses t's bottom line left of t.lo, the point between
            // d0 and d1. Example: upper (0, 10), lower (0, 0), lo = (2, 5): f = 0.5, at = (0, 5),
            // and at lies below lo by x, so into d0.
            if (FpEqual(Tr(t).lo.y, upper.y)) {
                intoD0 = Tr(t).lo.x > upper.x;
            } else {
                TriPoint at;
                at.y = Tr(t).lo.y;
                double f = (at.y - upper.y) / (lower.y - upper.y);
                at.x = upper.x + f * (lower.x - upper.x);
                intoD0 = PointBelow(at, Tr(t).lo);
            }
            ContinueFromAbove(t, tn, lower);
            int next;
            if (atBottom) {
                // Only at the lowest trapezoid when the lower endpoint was present.
                Tr(Tr(t).d0).u0 = t;
                Tr(Tr(t).d0).u1 = -1;
                Tr(Tr(t).d1).u0 = tn;
                Tr(Tr(t).d1).u1 = -1;
                Tr(tn).d0 = Tr(t).d1;
                Tr(t).d1 = Tr(tn).d1 = -1;
                next = Tr(t).d1;
            } else if (intoD0) {
                Tr(Tr(t).d0).u0 = t;
                Tr(Tr(t).d0).u1 = tn;
                Tr(Tr(t).d1).u0 = tn;
                Tr(Tr(t).d1).u1 = -1;
                Tr(t).d1 = -1;
                next = Tr(t).d0;
            } else {
                Tr(Tr(t).d0).u0 = t;
                Tr(Tr(t).d0).u1 = -1;
                Tr(Tr(t).d1).u0 = t;
                Tr(Tr(t).d1).u1 = tn;
                Tr(tn).d0 = Tr(t).d1;
                Tr(tn).d1 = -1;
                next = Tr(t).d1;
            }
            t = next;
        }
        // After the split t lies left of s and tn right of it.
        Tr(tSaved).rseg = Tr(tnSaved).lseg = s;
    }

    // On each side of s, consecutive parts whose bounding segments agree are joined, since the
    // line between them no longer meets a vertex on that side.
    if (MergeTrapezoids(s, tfirst, tlast, kLeft) < 0) return -1;
    if (MergeTrapezoids(s, tfirstr, tlastr, kRight) < 0) return -1;
    Seg(s).inserted = 1;
    return 0;
}

// Walks down from first to last. When the trapezoid below shares s on the given side and has the
// same left and right segments, it is absorbed: the tree is relinked to t's leaf, t takes its
// lower links and bottom, and it is marked merged. t does not advance after a merge, so a run of
// several collapses into one. -1 when AddSegment did not set first or last.
int Triangulator::MergeTrapezoids(int s, int first, int last, int side) {
    if (first < 0 || last < 0) return -1;
    int t = first;
    size_t guard = 2 * traps_.size() + 8;
    while (t > 0 && PointAboveOrEqual(Tr(t).lo, Tr(last).lo)) {
        if (guard-- == 0) return -1;
        int next = 0;
        bool bounded;
        if (side == kLeft) {
            bounded = ((next = Tr(t).d0) > 0 && Tr(next).rseg == s) ||
                      ((next = Tr(t).d1) > 0 && Tr(next).rseg == s);
        } else {
            bounded = ((next = Tr(t).d0) > 0 && Tr(next).lseg == s) ||
                      ((next = Tr(t).d1) > 0 && Tr(next).lseg == s);
        }
        if (bounded && Tr(t).lseg == Tr(next).lseg && Tr(t).rseg == Tr(next).rseg) {
            int parent = Q(Tr(next).sink).parent;
            if (Q(parent).left == Tr(next).sink) Q(parent).left = Tr(t).sink;
            else Q(parent).right = Tr(t).sink;
            if ((Tr(t).d0 = Tr(next).d0) > 0) {
                if (Tr(Tr(t).d0).u0 == next) Tr(Tr(t).d0).u0 = t;
                else if (Tr(Tr(t).d0).u1 == next) Tr(Tr(t).d0).u1 = t;
            }
            if ((Tr(t).d1 = Tr(next).d1) > 0) {
                if (Tr(Tr(t).d1).u0 == next) Tr(Tr(t).d1).u0 = t;
                else if (Tr(Tr(t).d1).u1 == next) Tr(Tr(t).d1).u1 = t;
            }
            Tr(t).lo = Tr(next).lo;
            Tr(next).state = kMerged;
        } else {
            t = next;
        }
    }
    return 0;
}

// For a segment not yet inserted, stores the leaves its endpoints reach in the current tree, so
// later locations start there. Such a leaf is later turned in place into an X or Y node when its
// trapezoid is split, so it stays a valid starting node.
int Triangulator::FindNewRoots(int s) {
    TriSegment& seg = Seg(s);
    if (seg.inserted) return 0;
    int t = LocateEndpoint(seg.start, seg.end, seg.startRoot);
    if (t < 1) return -1;
    seg.startRoot = Tr(t).sink;
    t = LocateEndpoint(seg.end, seg.start, seg.endRoot);
    if (t < 1) return -1;
    seg.endRoot = Tr(t).sink;
    return 0;
}

// The first segment in order_ builds the map and every segment starts its searches at that root;
// each phase inserts segments up to PhaseEnd and then renews the roots of the others. Example n =
// 16: phases insert order_[2..4], [5..8] and [9..16], and the last loop has nothing left.
int Triangulator::BuildTrapezoids(int n) {
    traps_.reserve(traps_.size() + size_t(n));
    nextOrder_ = 1;
    int root = InitQueryStructure(order_[size_t(nextOrder_++)]);
    for (int i = 1; i <= n; ++i) Seg(i).startRoot = Seg(i).endRoot = root;
    int phases = LogStar(n);
    for (int h = 1; h <= phases; ++h) {
        for (int i = PhaseEnd(n, h - 1) + 1; i <= PhaseEnd(n, h); ++i)
            if (AddSegment(order_[size_t(nextOrder_++)]) < 0) return -1;
        for (int i = 1; i <= n; ++i)
            if (FindNewRoots(i) < 0) return -1;
    }
    for (int i = PhaseEnd(n, phases) + 1; i <= n; ++i)
        if (AddSegment(order_[size_t(nextOrder_++)]) < 0) return -1;
    return 0;
}

// A starting trapezoid for the monotone walk: valid, bounded on both sides, and closed at the top
// or the bottom. It is inside when its right side runs upwards, the direction contours take around
// the inside.
bool Triangulator::InsidePolygon(int t) {
    const TriTrapezoid& tr = Tr(t);
    if (tr.state != kValid) return false;
    if (tr.lseg <= 0 || tr.rseg <= 0) return false;
    if ((tr.u0 <= 0 && tr.u1 <= 0) || (tr.d0 <= 0 && tr.d1 <= 0))
        return PointAbove(Seg(tr.rseg).end, Seg(tr.rseg).start);
    return false;
}

// Orders directions round v by the counter-clockwise angle from v -> next to v -> other: for
// angles 0 to 180 degrees the key is the cosine, from 1 down to -1, and beyond it -cosine - 2,
// from -1 down to -3. So the key falls as the angle grows. Example: next along +x, other along +y
// gives 0; other along -y gives -2.
double Triangulator::AngleKey(const TriPoint& v, const TriPoint& next, const TriPoint& other) {
    double ax = next.x - v.x, ay = next.y - v.y;
    double bx = other.x - v.x, by = other.y - v.y;
    double lengths = std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by);
    double cosine = lengths > 0 ? (ax * bx + ay * by) / lengths : 1.0;
    if (ax * by - bx * ay >= 0) return cosine;
    return -cosine - 2;
}

// The chain at vertex v that a diagonal towards `other` belongs to, or -1.
int Triangulator::ChainSlot(int v, int other) {
    // Takes the slot whose next vertex comes first turning clockwise from other, which is the ring
    // the diagonal runs through; -4 is below every key.
    const TriVertexChain& vc = chains_[size_t(v)];
    int best = -1;
    double bestKey = -4.0;
    for (int i = 0; i < 4; ++i) {
        int next = vc.vnext[i];
        if (next <= 0 || next >= int(chains_.size())) continue;
        double key = AngleKey(vc.point, chains_[size_t(next)].point, chains_[size_t(other)].point);
        if (key > bestKey) {
            bestKey = key;
            best = i;
        }
    }
    return best;
}

// Splits the ring holding a and b along a diagonal: link p (a) now goes straight to q (b), giving
// one piece, and the new links i (a) and j (b) close the rest, from a's old successor to b's
// predecessor, into another. The current piece restarts at p, the new one at i, whose index is
// returned; -1 when a slot or link cannot be found or a vertex has four rings already.
int Triangulator::AddMonotoneDiagonal(int piece, int a, int b) {
    if (a <= 0 || b <= 0 || a >= int(chains_.size()) || b >= int(chains_.size())) return -1;
    int ip = ChainSlot(a, b), iq = ChainSlot(b, a);
    if (ip < 0 || iq < 0) return -1;
    TriVertexChain& va = chains_[size_t(a)];
    TriVertexChain& vb = chains_[size_t(b)];
    if (va.used >= 4 || vb.used >= 4) return -1;  // a vertex joins at most four chains
    int p = va.vpos[ip], q = vb.vpos[iq];
    if (p <= 0 || q <= 0 || p >= int(links_.size()) || q >= int(links_.size())) return -1;

    links_.emplace_back();
    int i = int(links_.size()) - 1;  // p' for a
    links_.emplace_back();
    int j = int(links_.size()) - 1;  // q' for b
    links_[size_t(i)].vertex = a;
    links_[size_t(j)].vertex = b;
    links_[size_t(i)].next = links_[size_t(p)].next;
    links_[size_t(links_[size_t(p)].next)].prev = i;
    links_[size_t(i)].prev = j;
    links_[size_t(j)].next = i;
    links_[size_t(j)].prev = links_[size_t(q)].prev;
    links_[size_t(links_[size_t(q)].prev)].next = j;
    links_[size_t(p)].next = q;
    links_[size_t(q)].prev = p;

    int nfa = va.used, nfb = vb.used;
    va.vnext[ip] = b;
    va.vpos[nfa] = i;
    va.vnext[nfa] = links_[size_t(links_[size_t(i)].next)].vertex;
    vb.vpos[nfb] = j;
    vb.vnext[nfb] = a;
    ++va.used;
    ++vb.used;

    pieces_[size_t(piece)] = p;
    pieces_.push_back(i);
    return int(pieces_.size()) - 1;
}

// Depth-first walk over trapezoids, each taken once, from a starting one inside. Segment numbers
// double as vertex numbers here (segment k starts at vertex k), so lseg, rseg and next pick the
// vertices to join. Where a trapezoid's top and bottom vertices are not on one side, a diagonal
// joins them; the piece the walk came in by continues on the side of from and the fresh piece
// takes the other side.
void Triangulator::Traverse(int startPiece, int startTrap, int startFrom, int startDirection) {
    struct Visit { int piece, trapezoid, from, direction; };
    std::vector<Visit> stack{{startPiece, startTrap, startFrom, startDirection}};
    while (!stack.empty()) {
        Visit v = stack.back();
        stack.pop_back();
        int tn = v.trapezoid;
        if (tn <= 0 || tn >= int(traps_.size()) || visited_[size_t(tn)]) continue;
        visited_[size_t(tn)] = 1;
        if (v.piece < 0) continue;  // a failed diagonal: the walk stops here
        // A copy: a reference from Tr may be the scratch record, which the next out-of-range
        // lookup resets.
        const TriTrapezoid t = Tr(tn);
        const int cur = v.piece, from = v.from;
        const bool fromUp = v.direction == kFromUp, fromDown = v.direction == kFromDown;

        // The walks to make, in order; pushed reversed so they run in this order.
        std::vector<Visit> walks;
        auto up = [&](int piece, int trap) { walks.push_back({piece, trap, tn, kFromDown}); };
        auto down = [&](int piece, int trap) { walks.push_back({piece, trap, tn, kFromUp}); };
        auto all = [&]() {
            up(cur, t.u0);
            down(cur, t.d0);
            up(cur, t.u1);
            down(cur, t.d1);
        };
        const int u = (t.u0 > 0) + (t.u1 > 0);
        const int d = (t.d0 > 0) + (t.d1 > 0);
        const bool sides = t.lseg > 0 && t.rseg > 0;

        // Open to a side, so outside the polygon: no diagonal, the walk only passes on.
        if (!sides) {
            all();
        } else if (u == 0 && d == 2) {  // downward-opening triangle
            int top = t.lseg, bottom = Tr(t.d1).lseg;
            if (from == t.d1) {
                int fresh = AddMonotoneDiagonal(cur, top, bottom);
                down(cur, t.d1);
                down(fresh, t.d0);
            } else {
                int fresh = AddMonotoneDiagonal(cur, bottom, top);
                down(cur, t.d0);
                down(fresh, t.d1);
            }
        } else if (u == 2 && d == 0) {  // upward-opening triangle
            int top = Tr(t.u0).rseg, bottom = t.rseg;
            if (from == t.u1) {
                int fresh = AddMonotoneDiagonal(cur, top, bottom);
                up(cur, t.u1);
                up(fresh, t.u0);
            } else {
                int fresh = AddMonotoneDiagonal(cur, bottom, top);
                up(cur, t.u0);
                up(fresh, t.u1);
            }
        } else if (u == 2 && d == 2) {  // cusps above and below
            int top = Tr(t.u0).rseg, bottom = Tr(t.d1).lseg;
            if ((fromDown && t.d1 == from) || (fromUp && t.u1 == from)) {
                int fresh = AddMonotoneDiagonal(cur, top, bottom);
                up(cur, t.u1);
                down(cur, t.d1);
                up(fresh, t.u0);
                down(fresh, t.d0);
            } else {
                int fresh = AddMonotoneDiagonal(cur, bottom, top);
                up(cur, t.u0);
                down(cur, t.d0);
                up(fresh, t.u1);
                down(fresh, t.d1);
            }
        } else if (u == 2 && d == 1) {  // a downward cusp only
            if (PointEqual(t.lo, Seg(t.lseg).end)) {
                // Here the diagonal runs the other way round: bottom first keeps u0.
                int top = Tr(t.u0).rseg, bottom = Seg(t.lseg).next;
                if (fromUp && t.u0 == from) {
                    int fresh = AddMonotoneDiagonal(cur, bottom, top);
                    up(cur, t.u0);
                    down(fresh, t.d0);
                    up(fresh, t.u1);
                    down(fresh, t.d1);
                } else {
                    int fresh = AddMonotoneDiagonal(cur, top, bottom);
                    up(cur, t.u1);
                    down(cur, t.d0);
                    down(cur, t.d1);
                    up(fresh, t.u0);
                }
            } else {
                int top = Tr(t.u0).rseg, bottom = t.rseg;
                if (fromUp && t.u1 == from) {
                    int fresh = AddMonotoneDiagonal(cur, top, bottom);
                    up(cur, t.u1);
                    down(fresh, t.d1);
                    down(fresh, t.d0);
                    up(fresh, t.u0);
                } else {
                    int fresh = AddMonotoneDiagonal(cur, bottom, top);
                    up(cur, t.u0);
                    down(cur, t.d0);
                    down(cur, t.d1);
                    up(fresh, t.u1);
                }
            }
        } else if (u == 1 && d == 2) {  // an upward cusp only
            if (PointEqual(t.hi, Seg(t.lseg).start)) {
                int top = t.lseg, bottom = Tr(t.d1).lseg;
                if (!(fromDown && t.d0 == from)) {
                    int fresh = AddMonotoneDiagonal(cur, top, bottom);
                    up(cur, t.u1);
                    down(cur, t.d1);
                    up(cur, t.u0);
                    down(fresh, t.d0);
                } else {
                    int fresh = AddMonotoneDiagonal(cur, bottom, top);
                    down(cur, t.d0);
                    up(fresh, t.u0);
                    up(fresh, t.u1);
                    down(fresh, t.d1);
                }
            } else {
                int top = Seg(t.rseg).next, bottom = Tr(t.d1).lseg;
                if (fromDown && t.d1 == from) {
                    int fresh = AddMonotoneDiagonal(cur, top, bottom);
                    down(cur, t.d1);
                    up(fresh, t.u1);
                    up(fresh, t.u0);
                    down(fresh, t.d0);
                } else {
                    int fresh = AddMonotoneDiagonal(cur, bottom, top);
                    up(cur, t.u0);
                    up(cur, t.u1);
                    down(cur, t.d0);
                    down(fresh, t.d1);
                }
            }
        } else if (u == 1 && d == 1 && PointEqual(t.hi, Seg(t.lseg).start) &&
                   PointEqual(t.lo, Seg(t.rseg).start)) {
            int top = t.lseg, bottom = t.rseg;
            if (fromUp) {
                int fresh = AddMonotoneDiagonal(cur, top, bottom);
                up(cur, t.u0);
                up(cur, t.u1);
                down(fresh, t.d1);
                down(fresh, t.d0);
            } else {
                int fresh = AddMonotoneDiagonal(cur, bottom, top);
                down(cur, t.d1);
                down(cur, t.d0);
                up(fresh, t.u0);
                up(fresh, t.u1);
            }
        } else if (u == 1 && d == 1 && PointEqual(t.hi, Seg(t.rseg).end) &&
                   PointEqual(t.lo, Seg(t.lseg).end)) {
            // Bottom first keeps the side above here.
            int top = Seg(t.rseg).next, bottom = Seg(t.lseg).next;
            if (fromUp) {
                int fresh = AddMonotoneDiagonal(cur, bottom, top);
                up(cur, t.u0);
                up(cur, t.u1);
                down(fresh, t.d1);
                down(fresh, t.d0);
            } else {
                int fresh = AddMonotoneDiagonal(cur, top, bottom);
                down(cur, t.d1);
                down(cur, t.d0);
                up(fresh, t.u0);
                up(fresh, t.u1);
            }
        } else {
            // No pair of vertices to join: every neighbour is reached with the same piece.
            all();
        }
        // The stack is last in, first out, so the walks run in the order listed, as a recursive
        // walk would.
        for (auto it = walks.rbegin(); it != walks.rend(); ++it) stack.push_back(*it);
    }
}

// Starts the rings as the contours themselves (link i is vertex i, linked as its segment) with one
// slot per vertex, then walks the map from the first inside trapezoid, adding diagonals. Returns
// the number of pieces, or -1 when no starting trapezoid is found. Hole contours start as rings of
// their own and reach a piece through diagonals.
int Triangulator::Monotonate(int n) {
    int start = -1;
    for (int i = 1; i < int(traps_.size()); ++i) {
        if (InsidePolygon(i)) {
            start = i;
            break;
        }
    }
    if (start < 0) return -1;
    links_.assign(size_t(n) + 1, TriChainLink{});
    chains_.assign(size_t(n) + 1, TriVertexChain{});
    for (int i = 1; i <= n; ++i) {
        links_[size_t(i)].vertex = i;
        links_[size_t(i)].next = Seg(i).next;
        links_[size_t(i)].prev = Seg(i).prev;
        TriVertexChain& vc = chains_[size_t(i)];
        vc.point = Seg(i).start;
        vc.vnext[0] = Seg(i).next;
        vc.vpos[0] = i;
        for (int k = 1; k < 4; ++k) vc.vnext[k] = vc.vpos[k] = -1;
        vc.used = 1;
    }
    visited_.assign(traps_.size(), 0);
    // Piece 0 starts at link 1.
    pieces_.assign(1, 1);
    const TriTrapezoid& t = Tr(start);
    // The start is closed at the top or the bottom, so the walk enters from whichever neighbour it
    // has.
    if (t.u0 > 0) Traverse(0, start, t.u0, kFromUp);
    else if (t.d0 > 0) Traverse(0, start, t.d0, kFromDown);
    return int(pieces_.size());
}

// Maps ring vertices back to their input indices; when the contours were read backwards, b and c
// are exchanged so the triangle keeps the winding of the input.
void Triangulator::Write(IntArray& out, bool reversed, int a, int b, int c) {
    int32_t tri[4] = {3, chains_[size_t(a)].point.index, chains_[size_t(reversed ? c : b)].point.index,
                      chains_[size_t(reversed ? b : c)].point.index};
    out.AppendRange(4, tri);
    ++written_;
}

// Sweeps one monotone piece from its highest vertex; side 1 when the side after the
// highest vertex is a single segment. Returns -1 when the reflex chain overflows.
int Triangulator::TriangulatePiece(int posmax, int side, bool reversed, IntArray& out) {
    // The reflex chain used as a stack; one slot per segment record is room for every vertex of a
    // piece.
    std::vector<int> chain(segments.size());
    const int last = int(chain.size()) - 1;
    int i, vpos, v, end;
    // Side 1: the stack starts with the two vertices after the highest and the sweep ends at the
    // highest itself; otherwise it starts with the highest and its successor and ends at its
    // predecessor.
    if (side == 1) {
        int tmp = links_[size_t(posmax)].next;
        chain[0] = links_[size_t(tmp)].vertex;
        tmp = links_[size_t(tmp)].next;
        chain[1] = links_[size_t(tmp)].vertex;
        vpos = links_[size_t(tmp)].next;
        end = links_[size_t(posmax)].vertex;
    } else {
        chain[0] = links_[size_t(posmax)].vertex;
        int tmp = links_[size_t(posmax)].next;
        chain[1] = links_[size_t(tmp)].vertex;
        vpos = links_[size_t(tmp)].next;
        end = links_[size_t(links_[size_t(posmax)].prev)].vertex;
    }
    i = 1;
    v = links_[size_t(vpos)].vertex;
    size_t guard = 4 * links_.size() + 8;
    // Each step either cuts off a triangle from the top two stack vertices and v when they turn
    // counter-clockwise, popping one, or pushes v and moves on; the guard stops a ring that never
    // reaches end.
    while (v != end || i > 1) {
        if (guard-- == 0) return -1;
        if (i > 0 && Cross(chains_[size_t(v)].point, chains_[size_t(chain[size_t(i - 1)])].point,
                           chains_[size_t(chain[size_t(i)])].point) > 0) {
            Write(out, reversed, chain[size_t(i - 1)], chain[size_t(i)], v);
            --i;
        } else {
            if (i + 1 > last) return -1;
            chain[size_t(++i)] = v;
            vpos = links_[size_t(vpos)].next;
            v = links_[size_t(vpos)].vertex;
        }
    }
    // The last three vertices left make the last triangle.
    Write(out, reversed, chain[size_t(i - 1)], chain[size_t(i)], v);
    return 0;
}

// Walks each piece's ring once from its start link, marking links, counting them and finding the
// highest link and the lowest point. A ring that meets a link already marked is skipped. Three
// links give one triangle; more go to TriangulatePiece, with side 1 when the vertex after the
// highest is the lowest. Triangles written before TriangulatePiece returns -1 stay in out.
void Triangulator::TriangulatePieces(int pieceCount, bool reversed, IntArray& out) {
    for (int k = 0; k < pieceCount; ++k) {
        int start = pieces_[size_t(k)];
        if (start <= 0 || start >= int(links_.size())) continue;
        int first = links_[size_t(start)].vertex;
        if (first <= 0 || first >= int(chains_.size())) continue;
        TriPoint top = chains_[size_t(first)].point, bottom = top;
        int posmax = start;
        int count = 1;
        bool done = false;
        links_[size_t(start)].marked = 1;
        int p = links_[size_t(start)].next;
        int v;
        while ((v = links_[size_t(p)].vertex) != first) {
            if (links_[size_t(p)].marked) {
                done = true;
                break;
            }
            links_[size_t(p)].marked = 1;
            if (PointAbove(chains_[size_t(v)].point, top)) {
                top = chains_[size_t(v)].point;
                posmax = p;
            }
            if (PointBelow(chains_[size_t(v)].point, bottom)) bottom = chains_[size_t(v)].point;
            p = links_[size_t(p)].next;
            ++count;
        }
        if (done) continue;
        if (count == 3) {
            const TriChainLink& l = links_[size_t(p)];
            // p is back at the start link here, so the triangle is written in ring order.
            Write(out, reversed, l.vertex, links_[size_t(l.next)].vertex, links_[size_t(l.prev)].vertex);
        } else if (count > 3) {
            int after = links_[size_t(links_[size_t(posmax)].next)].vertex;
            TriangulatePiece(posmax, PointEqual(chains_[size_t(after)].point, bottom) ? 1 : 0, reversed, out);
        }
    }
}

// Fewer than three segments write nothing; the tables are still emptied unless a map is kept.
int Triangulator::Run(int segmentEnd, bool reversed, IntArray& out, bool keepMap) {
    const int n = segmentEnd - 1;
    written_ = 0;
    if (n >= 3) {
        // Room for the face's triangles, grown by half at least: faces with
        // holes give more triangles than the list's estimate, and growing to
        // the exact need face after face would copy the list over and over.
        const int need = out.count + 4 * (n - 1);
        if (need > out.capacity) out.Reserve(std::max(need, out.capacity + out.capacity / 2));
        // Each face's segments start outside the map, so Inserted finds no endpoint present at the
        // beginning.
        for (int i = 1; i <= n; ++i) Seg(i).inserted = 0;
        // The insertion order: a random permutation of 1 .. n.
        std::vector<int> remaining(size_t(n) + 1);
        for (int i = 0; i <= n; ++i) remaining[size_t(i)] = i;
        order_.assign(size_t(n) + 1, 0);
        int* rest = remaining.data();
        // rest moves forward by one each round, so rest[1 .. n - i + 1] are the numbers not yet
        // placed; the chosen one is replaced by rest[1], which then drops out. Example n = 3 with
        // k = 2, 2, 1: order 2, 3, 1.
        for (int i = 1; i <= n; ++i, ++rest) {
            int k = int(Generator().Next() % uint32_t(n - i + 1)) + 1;
            order_[size_t(i)] = rest[k];
            if (k != 1) rest[k] = rest[1];
        }
        if (BuildTrapezoids(n) == 0) {
            // Set before Monotonate, so the map is kept even when the monotone walk fails; a
            // failed build leaves it false and the tables are cleared.
            mapKept_ = keepMap;
            int pieces = Monotonate(n);
            if (pieces > 0) TriangulatePieces(pieces, reversed, out);
        }
    }
    if (!mapKept_) Clear();
    return written_;
}

bool Triangulator::Inside(const TriPoint& p) {
    if (!mapKept_) return false;
    // The query tree's root is the first node made; the point is its own other
    // endpoint, so a tie at a vertex goes below it and to its right.
    const int t = LocateEndpoint(p, p, 1);
    // -1 when the walk from node 1 fails.
    if (t < 1) return false;
    const TriTrapezoid& tr = Tr(t);
    if (tr.state != kValid || tr.lseg <= 0 || tr.rseg <= 0) return false;
    // Contours run counter-clockwise around the inside (holes the other way), so
    // a trapezoid inside has a right side that runs upwards.
    return PointAbove(Seg(tr.rseg).end, Seg(tr.rseg).start);
}

// One set of tables per thread, so a map kept by TrapezoidTriangulateContours is seen only by
// TrapezoidPointInside on the same thread.
thread_local Triangulator theTriangulator;

// Appends one contour's segments to the table from its vertices in reading order;
// vertex k starts segment k. A vertex that repeats the one before it (the same
// position or the same coordinates) is skipped, and one that returns to the
// first vertex ends the contour. Close links the last segment back to the first;
// a contour that kept no vertex adds nothing.
class ContourBuilder {
public:
    // A vertex's coordinates as the input gives them, for the repeat tests.
    struct Coords {
        double x = 0, y = 0, z = 0;
        bool operator==(const Coords&) const = default;
    };

    // first_ is the index the contour's first segment will take.
    ContourBuilder(std::vector<TriSegment>& segments, int vertices) : segments_(segments) {
        segments_.reserve(segments_.size() + size_t(vertices));
        first_ = int(segments_.size());
    }
    // Until Close the last segment has no end and its next points one past the table; a single
    // kept vertex becomes one zero-length segment linked to itself, which AddSegment leaves out.
    void Close() {
        const int last = int(segments_.size()) - 1;
        if (last < first_) return;
        segments_[size_t(last)].next = first_;
        segments_[size_t(first_)].prev = last;
        segments_[size_t(last)].end = segments_[size_t(first_)].start;
    }
    // (x, y) in the plane with its input index, its position and its coordinates
    // for the repeat tests. False once the contour has returned to its start.
    bool Add(double x, double y, int32_t index, int position, const Coords& coords) {
        const int m = int(segments_.size());
        if (m > first_) {
            // A repeat of the previous vertex is skipped and reading goes on.
            if (position == prevPosition_ || coords == prevCoords_) return true;
            // A return to the first vertex ends the contour; vertices after it are ignored.
            if (coords == firstCoords_) return false;
        }
        TriSegment seg;
        seg.start.x = x;
        seg.start.y = y;
        seg.start.index = index;
        // Provisional links; the first one's prev and the last one's next are set by Close.
        seg.prev = m - 1;
        seg.next = m + 1;
        // The new vertex is where the previous segment ends.
        if (m > first_) segments_[size_t(m - 1)].end = seg.start;
        else firstCoords_ = coords;
        segments_.push_back(seg);
        prevPosition_ = position;
        prevCoords_ = coords;
        return true;
    }

private:
    std::vector<TriSegment>& segments_;
    int first_ = 0;
    int prevPosition_ = -1;
    Coords prevCoords_, firstCoords_;
};

// The position of a face-list index; ok is false when the index leads outside the
// positions or to a coordinate that is not finite.
Point3 Position(const PointArray& positions, const IntArray* map, int index, bool& ok) {
    // With a map the face-list index goes through it first; an index outside the map becomes -1
    // and fails.
    int p = index;
    if (map) p = index >= 0 && index < map->count ? (*map)[index] : -1;
    ok = p >= 0 && p < positions.count;
    if (!ok) return Point3(0, 0, 0);
    const Point3& q = positions[p];
    ok = std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
    return ok ? q : Point3(0, 0, 0);
}

// The same mapping without checking positions; it only serves as the repeat key for
// ContourBuilder.
int PositionIndex(const IntArray* map, int index) {
    if (!map) return index;
    return index >= 0 && index < map->count ? (*map)[index] : -1;
}

}  // namespace

// Affects every later Run on every thread, since the generator is shared.
void SetTrapezoidSeed(uint32_t seed) { Generator().Seed(seed); }

int TrapezoidTriangulate(const IntArray& faces, const PointArray& positions, const IntArray* map,
                         IntArray& outTriangles, IntArray* outFaceMap, YShell* /*shell*/) {
    Triangulator& tri = theTriangulator;
    const int length = faces.count;
    // Room for the estimated triangles of four values each; Run grows the list further when faces
    // give more.
    const int expected = CountFaceListTriangles(faces, 0);
    outTriangles.SetLength(0);
    outTriangles.Reserve(5 * expected);
    if (outFaceMap) {
        outFaceMap->SetLength(0);
        outFaceMap->Reserve(expected);
    }
    // Also drops a polygon kept for TrapezoidPointInside on this thread.
    tri.Clear();

    int face = -1;
    bool open = false;     // a face is collecting contours
    bool reversed = false; // the open face's contours are read backwards
    bool usable = true;    // every index of the open face was valid
    int u = 0, v = 1;      // the projection axes of the open face

    // Triangulates the collected face, outer contour and holes, and records the face number once
    // per triangle written; a face with an invalid vertex writes nothing but keeps its number.
    auto finish = [&]() {
        if (!open) return;
        int written = 0;
        if (usable) written = tri.Run(int(tri.segments.size()), reversed, outTriangles);
        else tri.Clear();
        if (outFaceMap)
            for (int k = 0; k < written; ++k) outFaceMap->Append(face);
        open = false;
    };

    int at = 0;
    while (at < length) {
        // A negative count is a hole of the open face; its size is the absolute value.
        int count = faces[at++];
        int n = count < 0 ? -count : count;
        if (n > length - at) n = length - at;  // a count past the end is cut there
        const int32_t* contour = faces.data + at;
        at += n;
        // A count of 0 is an empty face that takes a face number, as in the
        // face numbering of the shell; only a negative count starts a hole.
        if (count >= 0) {
            finish();
            ++face;
            // A face of two vertices or fewer writes nothing and leaves no face open, so its holes
            // are skipped.
            if (n <= 2) continue;
            open = true;
            usable = true;
            // Newell normal of the outer contour; drop its largest axis.
            Point3 normal(0, 0, 0);
            for (int k = 0; k < n; ++k) {
                bool okK, okL;
                Point3 K = Position(positions, map, contour[k], okK);
                Point3 L = Position(positions, map, contour[(k + 1) % n], okL);
                if (!okK || !okL) usable = false;
                normal.x += (K.y - L.y) * (K.z + L.z);
                normal.y += (K.z - L.z) * (K.x + L.x);
                normal.z += (K.x - L.x) * (K.y + L.y);
            }
            // The two remaining axes span the projection plane: axis 0 gives (u, v) = (1, 2), axis
            // 1 gives (0, 2) and axis 2 gives (0, 1).
            int axis = normal.DominantAxis();
            u = axis == 0 ? 1 : 0;
            v = axis == 2 ? 1 : 2;
            // Twice the signed area of the outer contour in (u, v). Example: (0, 0), (1, 0), (1,
            // 1), (0, 1) gives 0 + 1 + 1 + 0 = 2, so the face is read forwards.
            double area = 0;
            for (int k = 0; k < n; ++k) {
                bool ok;
                Point3 K = Position(positions, map, contour[k], ok);
                // Validity was already recorded by the normal loop, so ok is not checked again.
                Point3 L = Position(positions, map, contour[(k + 1) % n], ok);
                area += double(K[u]) * L[v] - double(K[v]) * L[u];
            }
            // A negative area makes every contour of the face be read backwards, so the outer one
            // runs counter-clockwise in the plane.
            reversed = area < 0;
            // Drops the segments of the previous face.
            tri.segments.assign(1, TriSegment{});
        } else if (!open) {
            continue;  // a hole of a skipped face
        }

        ContourBuilder builder(tri.segments, n);
        for (int k = 0; k < n; ++k) {
            int index = contour[reversed ? n - 1 - k : k];
            bool ok;
            Point3 p = Position(positions, map, index, ok);
            // The face is dropped later by finish; its other vertices are still read.
            if (!ok) {
                usable = false;
                continue;
            }
            if (!builder.Add(p[u], p[v], index, PositionIndex(map, index), {p.x, p.y, p.z})) break;
        }
        builder.Close();
    }
    // The last face has no following count to close it.
    finish();
    return 0;
}

int TrapezoidTriangulateContours(const double* xy, const int32_t* counts, int contours, IntArray& outTriangles) {
    Triangulator& tri = theTriangulator;
    outTriangles.SetLength(0);
    tri.Clear();
    // Each early return comes after Clear, so no earlier polygon stays for TrapezoidPointInside.
    if (!xy || !counts || contours < 1 || counts[0] <= 2) return 0;

    int64_t total = 0;
    for (int c = 0; c < contours; ++c) {
        if (counts[c] < 0) return 0;
        total += counts[c];
    }
    // Keeps 2 * total, the number of values read from xy, within int range.
    if (total > INT32_MAX / 2) return 0;
    for (int64_t k = 0; k < 2 * total; ++k)
        if (!std::isfinite(xy[k])) return 0;

    // The outer contour's signed area decides the reading direction of all
    // contours, as for a face.
    const int n = counts[0];
    double area = 0;
    for (int k = 0; k < n; ++k) {
        const int l = (k + 1) % n;
        area += xy[2 * k] * xy[2 * l + 1] - xy[2 * k + 1] * xy[2 * l];
    }
    const bool reversed = area < 0;

    int start = 0;
    for (int c = 0; c < contours; ++c) {
        const int count = counts[c];
        ContourBuilder builder(tri.segments, count);
        for (int k = 0; k < count; ++k) {
            // The point's number serves as its output index and as its repeat key.
            const int index = start + (reversed ? count - 1 - k : k);
            const double x = xy[2 * index], y = xy[2 * index + 1];
            if (!builder.Add(x, y, index, index, {x, y, 0})) break;
        }
        builder.Close();
        start += count;
    }
    // keepMap keeps the trapezoidal map for TrapezoidPointInside until the next triangulation on
    // this thread.
    return tri.Run(int(tri.segments.size()), reversed, outTriangles, true);
}

// The point's index plays no part in the lookup.
bool TrapezoidPointInside(double x, double y) {
    TriPoint p;
    p.x = x;
    p.y = y;
    return theTriangulator.Inside(p);
}

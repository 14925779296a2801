// Triangle strips: the faces are fanned into triangles, neighbours are found through
// a hash of edges, and strips are grown greedily from the triangles with the fewest
// free neighbours.
#include "geometry/TriangleStrips.h"

#include <algorithm>
#include <new>
#include <unordered_map>

namespace {

// Edge buckets: at least 9991, more for large meshes so that chains stay short.
// Edges of the same two vertices always share a bucket in insertion order, so the
// bucket count never changes which triangles are linked.
constexpr int kMinBuckets = 9991;

struct Triangle {
    int32_t v[3];        // vertex indices, in the face's order
    int32_t seq[3];      // the vertices' sequence numbers
    int neighbour[3];    // across edge k (corners k and k+1), or -1
    int free = 0;        // neighbours not yet used
    bool used = false;
    int32_t face = 0;
    int list = -1;       // the neighbour-count list it is in, or -1
    int prev = -1, next = -1;
};

struct TriangleKey {
    int32_t a, b, c;
    bool operator==(const TriangleKey& o) const { return a == o.a && b == o.b && c == o.c; }
};

struct TriangleKeyHash {
    size_t operator()(const TriangleKey& k) const {
        return size_t(uint32_t(k.a) * 73856093u ^ uint32_t(k.b) * 19349663u ^ uint32_t(k.c) * 83492791u);
    }
};

class StripBuilder {
public:
    StripBuilder(std::vector<int32_t>& out, int32_t begin, int32_t end) : out_(out), begin_(begin), end_(end) {}

    void Build(int length, const int32_t* faces);

private:
    void Fan(int length, const int32_t* faces);
    void Link();
    void Push(int t, int list);
    void Remove(int t);
    int Choose(const Triangle& t) const;
    void Emit(const std::vector<int>& chain);
    static int CornerNotIn(const Triangle& t, const Triangle& other);
    static bool Has(const Triangle& t, int32_t v) { return t.v[0] == v || t.v[1] == v || t.v[2] == v; }

    std::vector<int32_t>& out_;
    int32_t begin_, end_;
    std::vector<Triangle> tris_;  // newest first
    int heads_[4] = {-1, -1, -1, -1};
};

void StripBuilder::Fan(int length, const int32_t* faces) {
    std::unordered_map<int32_t, int32_t> sequence;  // vertex index -> sequence number
    std::vector<Triangle> made;
    int face = -1, at = 0;
    while (faces && at < length) {
        int32_t count = faces[at++];
        int64_t n = count < 0 ? -int64_t(count) : int64_t(count);
        if (n > length - at) n = length - at;
        const int32_t* q = faces + at;
        at += int(n);
        if (count >= 0) ++face;
        if (face < 0) continue;  // a hole before any face
        for (int i = 1; i + 1 < n; ++i) {
            Triangle t;
            t.v[0] = q[0];
            t.v[1] = q[i];
            t.v[2] = q[i + 1];
            t.face = face;
            bool negative = false;
            for (int k = 0; k < 3; ++k) {
                if (t.v[k] < 0) negative = true;
                auto found = sequence.emplace(t.v[k], int32_t(sequence.size()));
                t.seq[k] = found.first->second;
                t.neighbour[k] = -1;
            }
            if (!negative) made.push_back(t);
        }
    }
    // Newest first; degenerate triangles and older repeats of a triangle go.
    std::unordered_map<TriangleKey, int, TriangleKeyHash> seen;
    tris_.reserve(made.size());
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        const Triangle& t = *it;
        if (t.v[0] == t.v[1] || t.v[1] == t.v[2] || t.v[0] == t.v[2]) continue;
        int32_t s[3] = {t.v[0], t.v[1], t.v[2]};
        std::sort(s, s + 3);
        if (!seen.emplace(TriangleKey{s[0], s[1], s[2]}, 1).second) continue;
        tris_.push_back(t);
    }
}

void StripBuilder::Link() {
    struct Edge { int tri, slot; int32_t a, b; int next; };
    std::vector<Edge> edges;
    edges.reserve(tris_.size() * 3);
    const uint32_t buckets = uint32_t(std::max<size_t>(kMinBuckets, 3 * tris_.size() + 1));
    std::vector<int> bucket(buckets, -1);
    auto bucketOf = [buckets](int32_t a, int32_t b) { return int((uint32_t(a) * uint32_t(b) & 0x7FFFFFFFu) % buckets); };
    for (int t = 0; t < int(tris_.size()); ++t) {
        for (int k = 0; k < 3; ++k) {
            int32_t a = tris_[size_t(t)].seq[k], b = tris_[size_t(t)].seq[(k + 1) % 3];
            int h = bucketOf(a, b);
            edges.push_back(Edge{t, k, a, b, bucket[size_t(h)]});
            bucket[size_t(h)] = int(edges.size()) - 1;
        }
    }
    for (int t = 0; t < int(tris_.size()); ++t) {
        for (int k = 0; k < 3; ++k) {
            Triangle& me = tris_[size_t(t)];
            if (me.neighbour[k] >= 0) continue;
            int32_t a = me.seq[k], b = me.seq[(k + 1) % 3];
            for (int e = bucket[size_t(bucketOf(a, b))]; e >= 0; e = edges[size_t(e)].next) {
                const Edge& edge = edges[size_t(e)];
                if (edge.tri == t) continue;
                bool same = (edge.a == a && edge.b == b) || (edge.a == b && edge.b == a);
                if (!same) continue;
                Triangle& other = tris_[size_t(edge.tri)];
                if (other.neighbour[edge.slot] >= 0) continue;
                me.neighbour[k] = edge.tri;
                other.neighbour[edge.slot] = t;
                ++me.free;
                ++other.free;
                break;
            }
        }
    }
}

void StripBuilder::Push(int t, int list) {
    Triangle& tri = tris_[size_t(t)];
    tri.list = list;
    tri.prev = -1;
    tri.next = heads_[list];
    if (heads_[list] >= 0) tris_[size_t(heads_[list])].prev = t;
    heads_[list] = t;
}

void StripBuilder::Remove(int t) {
    Triangle& tri = tris_[size_t(t)];
    if (tri.list < 0) return;
    if (tri.prev >= 0) tris_[size_t(tri.prev)].next = tri.next;
    else heads_[tri.list] = tri.next;
    if (tri.next >= 0) tris_[size_t(tri.next)].prev = tri.prev;
    tri.list = tri.prev = tri.next = -1;
}

// The next triangle of a walk: among the unused neighbours, the one with the fewest
// free neighbours of its own, ties to the lower edge slot; -1 when there is none.
int StripBuilder::Choose(const Triangle& t) const {
    int best = -1, bestFree = 0;
    for (int k = 0; k < 3; ++k) {
        int n = t.neighbour[k];
        if (n < 0 || tris_[size_t(n)].used) continue;
        int f = tris_[size_t(n)].free;
        if (best < 0 || f < bestFree) {
            best = n;
            bestFree = f;
        }
    }
    return best;
}

int StripBuilder::CornerNotIn(const Triangle& t, const Triangle& other) {
    for (int k = 0; k < 3; ++k)
        if (!Has(other, t.v[k])) return k;
    return 0;
}

// Writes a chain of neighbouring triangles as strips, starting a new strip wherever
// continuing would need a swap.
void StripBuilder::Emit(const std::vector<int>& chain) {
    size_t i = 0;
    while (i < chain.size()) {
        const Triangle& first = tris_[size_t(chain[i])];
        int corner = i + 1 < chain.size() ? CornerNotIn(first, tris_[size_t(chain[i + 1])]) : 0;
        int32_t x = first.v[corner], y = first.v[(corner + 1) % 3], z = first.v[(corner + 2) % 3];
        out_.insert(out_.end(), {begin_, x, y, first.face, z});
        int32_t w0 = y, w1 = z;
        ++i;
        while (i < chain.size()) {
            const Triangle& t = tris_[size_t(chain[i])];
            if (!Has(t, w0) || !Has(t, w1)) break;
            int32_t added = t.v[0];
            for (int k = 0; k < 3; ++k)
                if (t.v[k] != w0 && t.v[k] != w1) added = t.v[k];
            out_.insert(out_.end(), {t.face, added});
            w0 = w1;
            w1 = added;
            ++i;
        }
    }
}

void StripBuilder::Build(int length, const int32_t* faces) {
    Fan(length, faces);
    out_.reserve(2 * tris_.size() + 1);
    Link();
    for (int t = 0; t < int(tris_.size()); ++t) Push(t, tris_[size_t(t)].free);

    std::vector<int> chain;
    auto single = [&](int t) {
        Remove(t);
        tris_[size_t(t)].used = true;
        chain.assign(1, t);
        Emit(chain);
    };
    while (heads_[0] >= 0) single(heads_[0]);
    for (;;) {
        while (heads_[0] >= 0) single(heads_[0]);
        int k = 1;
        while (k <= 3 && heads_[k] < 0) ++k;
        if (k > 3) break;
        chain.clear();
        int cur = heads_[k];
        while (cur >= 0) {
            Triangle& t = tris_[size_t(cur)];
            Remove(cur);
            t.used = true;
            chain.push_back(cur);
            for (int s = 0; s < 3; ++s) {
                int n = t.neighbour[s];
                if (n < 0 || tris_[size_t(n)].used) continue;
                Triangle& nb = tris_[size_t(n)];
                for (int r = 0; r < 3; ++r)
                    if (nb.neighbour[r] == cur) nb.neighbour[r] = -1;
                --nb.free;
                Remove(n);
                Push(n, nb.free);
            }
            cur = Choose(t);
        }
        std::reverse(chain.begin(), chain.end());
        Emit(chain);
    }
    out_.push_back(end_);
}

}  // namespace

int BuildTriangleStrips(int length, const int32_t* faces, std::vector<int32_t>& out, int32_t beginMarker,
                        int32_t endMarker) {
    out.clear();
    try {
        StripBuilder builder(out, beginMarker, endMarker);
        builder.Build(length, faces);
    } catch (const std::bad_alloc&) {
        out.clear();
        return -1;
    }
    return 0;
}

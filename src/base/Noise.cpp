/*
 * Provides one shared 15-bit random sequence and Perlin gradient noise, plus fractal sums and
 * shaping curves built on that noise. Each noise function first checks gNoiseStart, and on the
 * first call noiseInit fills the permutation and gradient tables from scriptRandom. A call to
 * scriptSeedRandom therefore changes the tables only if it comes before the first noise call. The
 * fractal sums share one exponent table, which is rebuilt whenever h or lacunarity differs from
 * the previous call.
 */
#include "base/Noise.h"

#include <cmath>
#include <cstdio>

namespace {

// Shared by scriptRandom and scriptSeedRandom, so every caller advances the same sequence,
// noiseInit included.
uint32_t gRandomState = 1;

constexpr int kB = 256;
constexpr int kBM = 255;
// Twice the lattice size plus 2, because noise2 and noise3 index the tables with sums of two
// permutation entries that reach 255 + 255 = 510, and the upper half repeats the lower.
constexpr int kTable = kB + kB + 2;
// Added before truncation so that any coordinate above -4096 gives a positive value, for which
// trunc acts as floor.
constexpr float kOffset = 4096.0f;

int gP[kTable];
float gG1[kTable];
float gG2[kTable][2];
float gG3[kTable][3];
bool gNoiseStart = true;

// The draw is -256 to 255, divided by 256, which gives a component from -1 to 255/256.
float drawComponent() { return float((scriptRandom() % (kB + kB)) - kB) / kB; }

// Scales v to unit length; an all-zero gradient stays zero.
template <int N>
void normalize(float (&v)[N]) {
    double sum = 0;
    for (float c : v) sum += double(c) * c;
    if (sum <= 0) return;
    const float s = float(std::sqrt(sum));
    for (float& c : v) c /= s;
}

// Makes six draws per lattice index and then 255 swaps, 1791 values of the shared sequence in all.
// The one-dimensional gradients are left unnormalized.
void noiseInit() {
    gNoiseStart = false;
    for (int i = 0; i < kB; ++i) {
        gP[i] = i;
        gG1[i] = drawComponent();
        for (float& c : gG2[i]) c = drawComponent();
        normalize(gG2[i]);
        for (float& c : gG3[i]) c = drawComponent();
        normalize(gG3[i]);
    }
    // Swaps each slot from 255 down to 1 with any slot from 0 to 255.
    for (int i = kB - 1; i > 0; --i) {
        const int k = scriptRandom() % kB;
        const int t = gP[i];
        gP[i] = gP[k];
        gP[k] = t;
    }
    // Copies entries 0 to 257 into 256 to 513, so index sums past 255 read wrapped values without
    // masking.
    for (int i = 0; i < kB + 2; ++i) {
        gP[kB + i] = gP[i];
        gG1[kB + i] = gG1[i];
        gG2[kB + i][0] = gG2[i][0];
        gG2[kB + i][1] = gG2[i][1];
        for (int j = 0; j < 3; ++j) gG3[kB + i][j] = gG3[i][j];
    }
}

// The lattice cell and offsets of one coordinate. Coordinates beyond the
// integer range (and NaN) take cell 0: the plain conversion is undefined there.
struct Lattice {
    int b0, b1;
    float r0, r1;
};
// Example: v = 1.25 gives t = 4097.25, b0 = 4097 & 255 = 1, b1 = 2, r0 = 0.25 and r1 = -0.75. For
// v = -0.25 it gives b0 = 255, b1 = 0 by the mask, and r0 = 0.75.
Lattice setup(float v) {
    const float t = v + kOffset;
    const float whole = (t > -2.0e9f && t < 2.0e9f) ? std::trunc(t) : 0.0f;
    Lattice l;
    l.b0 = int(int64_t(whole) & kBM);
    l.b1 = (l.b0 + 1) & kBM;
    l.r0 = t - whole;
    l.r1 = l.r0 - 1.0f;
    return l;
}

// The curve is 3t^2 - 2t^3: it is 0 at 0 and 1 at 1, with zero slope at both ends, so blends match
// across cell edges.
float sCurve(float t) { return t * t * (3.0f - 2.0f * t); }
float lerp(float t, float a, float b) { return a + t * (b - a); }

// The fractal exponent table and the parameters it was made for.
float gExponents[32];
float gExponentH = 0, gExponentLacunarity = 0;
bool gExponentsStart = true;
constexpr int kMaxOctave = 31;

// Entry i is lacunarity^(-h*i). For example, h = 1 and lacunarity = 2 give 1, 0.5, 0.25 and so on.
void prepareExponents(float h, float lacunarity) {
    if (!gExponentsStart && h == gExponentH && lacunarity == gExponentLacunarity) return;
    gExponentsStart = false;
    gExponentH = h;
    gExponentLacunarity = lacunarity;
    for (int i = 0; i < 32; ++i) gExponents[i] = std::pow(lacunarity, -h * float(i));
}

void scale(NoisePoint& p, float f) {
    p.x *= f;
    p.y *= f;
    p.z *= f;
}

}  // namespace

int32_t scriptRandom() {
    // The arithmetic wraps modulo 2^32, and bits 16 to 30 form the result.
    gRandomState = gRandomState * 214013u + 2531011u;
    return int32_t((gRandomState >> 16) & 0x7fff);
}

void scriptSeedRandom(uint32_t seed) { gRandomState = seed; }

float noise1(float x) {
    if (gNoiseStart) noiseInit();
    const Lattice l = setup(x);
    const float sx = sCurve(l.r0);
    // Each end contributes its gradient times the offset to that lattice point, so the value is 0
    // at every integer x.
    return lerp(sx, l.r0 * gG1[gP[l.b0]], l.r1 * gG1[gP[l.b1]]);
}

float noise2(float x, float y) {
    if (gNoiseStart) noiseInit();
    const Lattice lx = setup(x), ly = setup(y);
    const int i = gP[lx.b0], j = gP[lx.b1];
    // Hashes the y cell onto the x cell's permutation entry; the sums rely on the doubled table.
    const int b00 = gP[i + ly.b0], b10 = gP[j + ly.b0], b01 = gP[i + ly.b1], b11 = gP[j + ly.b1];
    const float sx = sCurve(lx.r0), sy = sCurve(ly.r0);
    auto at = [](int b, float rx, float ry) { return rx * gG2[b][0] + ry * gG2[b][1]; };
    const float a = lerp(sx, at(b00, lx.r0, ly.r0), at(b10, lx.r1, ly.r0));
    const float b = lerp(sx, at(b01, lx.r0, ly.r1), at(b11, lx.r1, ly.r1));
    return lerp(sy, a, b);
}

float noise3(float x, float y, float z) {
    if (gNoiseStart) noiseInit();
    const Lattice lx = setup(x), ly = setup(y), lz = setup(z);
    const int i = gP[lx.b0], j = gP[lx.b1];
    const int b00 = gP[i + ly.b0], b10 = gP[j + ly.b0], b01 = gP[i + ly.b1], b11 = gP[j + ly.b1];
    const float t = sCurve(lx.r0), sy = sCurve(ly.r0), sz = sCurve(lz.r0);
    auto at = [](int b, float rx, float ry, float rz) { return rx * gG3[b][0] + ry * gG3[b][1] + rz * gG3[b][2]; };
    // The first two blends use the z cell lz.b0 and the next two use lz.b1; sy then mixes each
    // pair and sz mixes the two results.
    float a = lerp(t, at(b00 + lz.b0, lx.r0, ly.r0, lz.r0), at(b10 + lz.b0, lx.r1, ly.r0, lz.r0));
    float b = lerp(t, at(b01 + lz.b0, lx.r0, ly.r1, lz.r0), at(b11 + lz.b0, lx.r1, ly.r1, lz.r0));
    const float c = lerp(sy, a, b);
    a = lerp(t, at(b00 + lz.b1, lx.r0, ly.r0, lz.r1), at(b10 + lz.b1, lx.r1, ly.r0, lz.r1));
    b = lerp(t, at(b01 + lz.b1, lx.r0, ly.r1, lz.r1), at(b11 + lz.b1, lx.r1, ly.r1, lz.r1));
    const float d = lerp(sy, a, b);
    return lerp(sz, c, d);
}

// Any n above 2, and any negative n, uses three dimensions.
float noiseOfDimension(const NoisePoint& point, int n) {
    switch (n) {
    case 0: return 0.0f;
    case 1: return noise1(point.x);
    case 2: return noise2(point.x, point.y);
    default: return noise3(point.x, point.y, point.z);
    }
}

float noise2At(NoisePoint point) { return noise2(point.x, point.y); }
float noise3At(NoisePoint point) { return noise3(point.x, point.y, point.z); }

// Example: frequency 4 sums octaves at 4, 2 and 1, each divided by its frequency.
float turbulence(NoisePoint point, float frequency) {
    // An infinite frequency would never fall below 1.
    if (!std::isfinite(frequency)) return 0.0f;
    float sum = 0.0f;
    for (float f = frequency; f >= 1.0f; f *= 0.5f)
        sum += std::fabs(noise3(f * point.x, f * point.y, f * point.z)) / f;
    return sum;
}

float fBm(NoisePoint point, float h, float lacunarity, float octaves) {
    prepareExponents(h, lacunarity);
    float value = 0.0f;
    int i = 0;
    // Each octave adds noise weighted by gExponents[i] and then multiplies the point by
    // lacunarity, so octaves = 3 runs i = 0, 1 and 2. The cap keeps i at 31 or below, so the
    // remainder term reads inside the 32-entry table.
    for (; i < octaves && i < kMaxOctave; ++i) {
        value += noise3At(point) * gExponents[i];
        scale(point, lacunarity);
    }
    // An infinite or NaN octave count gives a non-finite remainder, and that remainder is skipped.
    const float remainder = octaves - std::trunc(octaves);
    if (remainder != 0.0f && std::isfinite(remainder)) value += remainder * noise3At(point) * gExponents[i];
    return value;
}

float fractalTurbulence(int octaves, NoisePoint point, float h, float lacunarity) {
    prepareExponents(h, lacunarity);
    float value = 0.0f;
    // Here i may reach kMaxOctave itself. The absolute value makes every term zero or more.
    for (int i = 0; i < octaves && i <= kMaxOctave; ++i) {
        value += std::fabs(noise3At(point) * gExponents[i]);
        scale(point, lacunarity);
    }
    return value;
}

float multifractal(NoisePoint point, float h, float lacunarity, float octaves, float) {
    prepareExponents(h, lacunarity);
    float value = 1.0f;
    int i = 0;
    for (; i < octaves && i < kMaxOctave; ++i) {
        // Multiplies the (1 + weighted noise) terms together instead of adding them.
        value *= noise3At(point) * gExponents[i] + 1.0f;
        scale(point, lacunarity);
    }
    const float remainder = octaves - std::trunc(octaves);
    if (remainder != 0.0f && std::isfinite(remainder))
        value = remainder * noise3At(point) * gExponents[i] + value + 1.0f;
    return value;
}

float heteroTerrain(NoisePoint point, float h, float lacunarity, float octaves, float offset) {
    prepareExponents(h, lacunarity);
    // The first octave is unweighted. Each later one is multiplied by the running value, so its
    // share grows or shrinks with what has been built so far.
    float value = offset + noise2At(point);
    scale(point, lacunarity);
    int i = 1;
    for (; i < octaves && i < kMaxOctave; ++i) {
        value += (noise2At(point) + offset) * gExponents[i] * value;
        scale(point, lacunarity);
    }
    const float remainder = octaves - std::trunc(octaves);
    if (remainder != 0.0f && std::isfinite(remainder))
        value = (1.0f + remainder * (noise2At(point) + offset) * gExponents[i]) * value;
    return value;
}

float hybridMultifractal(NoisePoint point, float h, float lacunarity, float octaves, float offset, float gain) {
    prepareExponents(h, lacunarity);
    float result = noise2At(point) + offset;
    // The weight carries each octave's signal into the next and is capped at 1 before use. The
    // loop ends once the weight is 0.001 or less.
    float weight = result * gain;
    scale(point, lacunarity);
    int i = 1;
    for (; weight > 0.001f && i < octaves && i < kMaxOctave; ++i) {
        if (weight > 1.0f) weight = 1.0f;
        const float signal = (noise2At(point) + offset) * gExponents[i];
        weight *= signal;
        result += weight;
        weight *= gain;
        scale(point, lacunarity);
    }
    const float remainder = octaves - std::trunc(octaves);
    if (remainder != 0.0f && std::isfinite(remainder)) result += noise2At(point) * gExponents[i] * remainder;
    return result;
}

float ridgedMultifractal(NoisePoint point, float h, float lacunarity, float octaves, float offset, float gain) {
    prepareExponents(h, lacunarity);
    // offset - |noise| is largest where the noise is zero, and squaring narrows that peak.
    float signal = offset - std::fabs(noise2At(point));
    signal *= signal;
    float result = signal;
    for (int i = 1; i < octaves && i <= kMaxOctave; ++i) {
        scale(point, lacunarity);
        float weight = signal * gain;
        if (weight > 1.0f) weight = 1.0f;
        if (weight < 0.0f) weight = 0.0f;
        signal = offset - std::fabs(noise2At(point));
        signal *= signal;
        signal *= weight;
        result += signal * gExponents[i];
        // The negated test also stops the loop when the weight is NaN.
        if (!(weight > 0.001f)) break;
    }
    return result;
}

// The exponent log b / log 0.5 makes bias(0.5, b) equal b.
float bias(float t, float b) { return std::pow(t, std::log(b) / std::log(0.5f)); }

// gain(0.5, g) is 0.5, and each half is a scaled power curve. A t below 0.001 or above 0.999 snaps
// to 0 or 1.
float gain(float t, float g) {
    if (t < 0.001f) return 0.0f;
    if (t > 0.999f) return 1.0f;
    const float e = std::log(1.0f - g) / std::log(0.5f);
    if (t < 0.5f) return std::pow(2.0f * t, e) / 2.0f;
    return 1.0f - std::pow(2.0f * (1.0f - t), e) / 2.0f;
}

float smoothstep(float x, float a, float b) {
    // When a == b no division happens: x below a gives 0 and any other x gives 1.
    if (x < a) return 0.0f;
    if (x >= b) return 1.0f;
    const float t = (x - a) / (b - a);
    return t * t * (3.0f - 2.0f * t);
}

float easeCurve(float t, float k1, float k2) {
    // v makes the curve reach exactly 1 at t = 1: it accelerates up to k1, runs at speed v to k2,
    // then decelerates. Example: k1 = 0.25 and k2 = 0.75 give v = 2/1.5, about 1.333.
    const float v = 2.0f / (k2 + 1.0f - k1);
    if (t < k1) return v * t * t / (2.0f * k1);
    if (t < k2) return v * k1 / 2.0f + v * (t - k1);
    const float d = t - k2;
    return v * k1 / 2.0f + v * (k2 - k1) + d * (2.0f * v - d * v / (1.0f - k2)) / 2.0f;
}

float spline(float x, int n, const float* knots) {
    if (n < 4 || !knots) {
        std::fputs("Spline has too few knots.\n", stderr);
        return 0.0f;
    }
    if (!(x > 0.0f)) x = 0.0f;  // NaN too
    if (x > 1.0f) x = 1.0f;
    // Spreads [0, 1] over n - 3 spans. For n = 5, x = 0.75 becomes 1.5, span 1, local 0.5, using
    // knots 1 to 4. x = 1 clamps to the last span with local 1.
    x *= float(n - 3);
    int span = int(x);
    if (span > n - 4) span = n - 4;
    x -= float(span);
    const float* k = knots + span;
    // These are the Catmull-Rom coefficients, which give k[1] at local 0 and k[2] at local 1.
    const float c3 = -0.5f * k[0] + 1.5f * k[1] - 1.5f * k[2] + 0.5f * k[3];
    const float c2 = k[0] - 2.5f * k[1] + 2.0f * k[2] - 0.5f * k[3];
    const float c1 = -0.5f * k[0] + 0.5f * k[2];
    const float c0 = k[1];
    return ((c3 * x + c2) * x + c1) * x + c0;
}

// The script library's random numbers and procedural-texture functions: one
// process-wide 15-bit generator (the same sequence on every platform) serves
// Math.random, Math.randomGaussian and the noise tables; Perlin gradient noise
// in one to three dimensions, turbulence, fractal sums, shaping curves and a
// Catmull-Rom spline, all in single precision.
#pragma once

#include <cstdint>

// The largest value scriptRandom gives.
constexpr int32_t kScriptRandomMax = 32767;
// The next value, 0 to 32767: x = x * 214013 + 2531011, (x >> 16) & 0x7fff.
int32_t scriptRandom();
// Starts the sequence again from seed (1 at program start).
void scriptSeedRandom(uint32_t seed);

struct NoisePoint {
    float x, y, z;
};

// The tables are filled from scriptRandom at the first call of any noise function.
float noise1(float x);
float noise2(float x, float y);
float noise3(float x, float y, float z);
float noiseOfDimension(const NoisePoint& point, int n);
float noise2At(NoisePoint point);
float noise3At(NoisePoint point);
// Sum of |noise3(f * point)| / f for f, f/2, ... while f >= 1; 0 for f < 1.
float turbulence(NoisePoint point, float frequency);

// Fractal sums; octave indexes stop at 31.
float fBm(NoisePoint point, float h, float lacunarity, float octaves);
float fractalTurbulence(int octaves, NoisePoint point, float h, float lacunarity);
float multifractal(NoisePoint point, float h, float lacunarity, float octaves, float offset);
float heteroTerrain(NoisePoint point, float h, float lacunarity, float octaves, float offset);
float hybridMultifractal(NoisePoint point, float h, float lacunarity, float octaves, float offset, float gain);
float ridgedMultifractal(NoisePoint point, float h, float lacunarity, float octaves, float offset, float gain);

float bias(float t, float b);
float gain(float t, float g);
float smoothstep(float x, float a, float b);
float easeCurve(float t, float k1, float k2);
// Catmull-Rom through n knots; fewer than 4 write a message to standard error
// and give 0.
float spline(float x, int n, const float* knots);

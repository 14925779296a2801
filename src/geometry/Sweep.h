// Sweeps of planar profiles: a profile shell (faces with their holes) moved along
// a list of offsets into a shell of side walls with optional end caps, the contour
// reordering used with glyph outlines, and circle polygons.
#pragma once

#include <cstdint>

#include "base/PointArray.h"

class IntArray;
class YPolygon;
class YShell;

// SweepShell flags.
constexpr uint32_t kSweepCapLast = 0x100;        // a cap at the last ring
constexpr uint32_t kSweepCapFirst = 0x200;       // a cap at the first ring
constexpr uint32_t kSweepCloseContours = 0x1000; // the side quad from each contour's last point to its first
constexpr uint32_t kSweepParameters = 0x8000;    // texture parameters on the result
constexpr uint32_t kSweepPolyline = 0x10000;     // the result is a YPolyline

// Ring 0 is the profile itself and ring i (i >= 1) the profile moved by path
// point i; every face group of the profile gives the side walls between
// consecutive rings and the caps the flags ask for. A new shell (reference count
// 0); empty without path points, or when the profile's face list does not fit its
// vertices (reported). The working lists grow with the profile and the path.
YShell* SweepShell(uint32_t flags, YShell& profile, const PointArray& path);

// Appends to destination, in source order, every entry with a count >= 0 with its
// count negated, then every entry with a negative count with its count made
// positive.
void ReorderContours(const IntArray& source, IntArray& destination);

// count points (cx + r cos(2πj/count), cy + r sin(2πj/count), 0) as one polygon
// (reference count 0).
YPolygon* MakeCirclePolygon(int count, float radius, float cx, float cy);

// The optimiser's settings: process-wide values for the whole run (not kept in
// the profile), shown and changed by the "Optimizer Settings" dialog and copied
// into each optimiser traversal by YOptimizeTraversal::ApplySettings.
#pragma once

#include <string>

struct OptimizerSettings {
    bool buildBspTree = false;       // "Build BSP Tree"
    bool expandFaces = false;        // "Expand objects into Faces"
    bool keepInlines = true;         // "Keep Inlines"
    bool splitFaces = false;         // "split faces"
    bool ignoreRoutes = false;       // "Ignore Routes"
    bool keepLods = true;            // "Keep LOD's"
    int maxBspLevel = 26;            // "Max Bsp Level"
    int searchLimit = 77;            // "Search Limit"
    bool compressIfs = true;         // "compress IFS"
    bool removeNodeNames = false;    // "remove node names"
    bool expandFaceColors = false;   // "expand face colors"
    int atBspLevel = 10;             // "At BSP Level" (stored only)
    bool createInlines = false;      // "create inlines" (stored only)
    bool keepPrimitives = false;     // "Keep VRML Primitives"
    bool roundCoordinates = false;   // "round coordinates"
    float intScale = 0.001f;         // "To int scale": the grid step
    bool compatMode = false;         // "Optimize for korvane 3D"
    bool applyTransforms = true;     // "Apply Transforms"
    bool shareNodes = false;         // "Share Coord TexCoord"
    std::string heuristic = "separation planes";  // "BSP Tree heuristic"
};

// The settings of the running program.
OptimizerSettings& CurrentOptimizerSettings();

// The BSP heuristic number of a heuristic text, or -1 for any other text.
int BspHeuristicOfText(const std::string& text);

// Stores the values of the settings dialog after OK into current. A grid step
// of 0 or less (or not a number) is refused and the old step kept: rounding
// divides by it.
void AcceptOptimizerSettings(OptimizerSettings& current, const OptimizerSettings& edited);

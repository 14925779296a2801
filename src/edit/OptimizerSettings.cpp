/*
 * Holds the single process-wide settings instance, maps BSP heuristic texts to their indices in
 * list order, and keeps a positive grid step when dialog edits are accepted.
 */
#include "edit/OptimizerSettings.h"

OptimizerSettings& CurrentOptimizerSettings() {
    static OptimizerSettings settings;
    return settings;
}

int BspHeuristicOfText(const std::string& text) {
    static const char* const names[] = {"use first planar object", "use largest planar object",
                                        "split along largest dimension", "separation planes"};
    // Matching is exact; for example, "separation planes" gives 3.
    for (int i = 0; i < 4; ++i)
        if (text == names[i]) return i;
    return -1;
}

void AcceptOptimizerSettings(OptimizerSettings& current, const OptimizerSettings& edited) {
    const float step = current.intScale;
    current = edited;
    if (!(edited.intScale > 0)) current.intScale = step;
}

// The median of a bench's samples: frame times, and the ratios of paired
// turns that the benches comparing two paths take as their figure.
#pragma once

#include <algorithm>
#include <vector>

// The middle sample (the upper one of an even count); 0 without samples.
inline double Median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::nth_element(samples.begin(), samples.begin() + long(samples.size() / 2), samples.end());
    return samples[samples.size() / 2];
}

// MovieFrameTarget: the texture a movie stream's frames are shown in, as the
// stream sees it: the size of the frames for a video of a given size. The
// movie texture node implements it over the render state.
#pragma once

class MovieFrameTarget {
public:
    virtual ~MovieFrameTarget() = default;
    // Changes *width and *height to the texture size the target takes for a
    // video of that size: power-of-two sides within the target's limits,
    // rounded up only below threshold (as ComputeTextureSize).
    virtual void FitFrameSize(int* width, int* height, int threshold) = 0;
};

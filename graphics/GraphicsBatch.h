#pragma once

// The queued image draws of one drawing context, grouped so that each (depth, draw mode,
// image) group reaches the renderer as one call. Depths and modes are drawn in ascending
// order; within one depth and mode, images in ascending address order.

#include "graphics/BatchPairQuad.h"
#include "graphics/BatchQuad.h"

#include <map>
#include <vector>

class Image;

class GraphicsBatch {
public:
    struct ImageGroup {
        std::vector<BatchQuad> mQuads;                       // drawn from the image alone
        std::map<Image*, std::vector<BatchPairQuad>> mPairs; // by second image
    };
    using ImageMap = std::map<Image*, ImageGroup>;
    using ModeMap = std::map<int, ImageMap>;
    using DepthMap = std::map<int, ModeMap>;

    void Add(int depth, int mode, Image* image, const BatchQuad& quad) {
        mDepths[depth][mode][image].mQuads.push_back(quad);
    }
    void AddPair(int depth, int mode, Image* image, Image* second, const BatchPairQuad& quad) {
        mDepths[depth][mode][image].mPairs[second].push_back(quad);
    }
    bool Empty() const { return mDepths.empty(); }
    void Clear() { mDepths.clear(); }

    DepthMap mDepths;
};

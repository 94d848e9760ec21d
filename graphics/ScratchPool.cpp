#include "graphics/ScratchPool.h"

#include "base/CriticalSection.h"
#include "graphics/Image.h"

#include <deque>

namespace {

struct Pool {
    CriticalSection mLock; // guards mImages only; resizing and clearing happen outside it
    std::deque<Image*> mImages;
};

// Never destroyed: a context may hand its scratch image back during static destruction, and
// images still pooled at exit stay reachable rather than half torn down.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

} // namespace

Image* GetPooledImage(int width, int height) {
    Image* image = nullptr;
    {
        Pool& pool = ThePool();
        ScopedLock lock(pool.mLock);
        if (!pool.mImages.empty()) {
            image = pool.mImages.back();
            pool.mImages.pop_back();
        }
    }
    if (image == nullptr) image = new Image(true);
    // Create leaves the pixels undefined, and a scratch image must start transparent.
    if (image->mWidth < width || image->mHeight < height) image->Create(width, height);
    image->Clear();
    return image;
}

void ReturnPooledImage(Image* image) {
    if (image == nullptr) return;
    Pool& pool = ThePool();
    ScopedLock lock(pool.mLock);
    pool.mImages.push_back(image);
}

void DrainScratchPool() {
    std::deque<Image*> doomed;
    {
        Pool& pool = ThePool();
        ScopedLock lock(pool.mLock);
        doomed.swap(pool.mImages);
    }
    // Deleting an image takes the renderer's locks, so it happens outside the pool lock.
    for (Image* image : doomed)
        delete image;
}

int PooledImageCount() {
    Pool& pool = ThePool();
    ScopedLock lock(pool.mLock);
    return static_cast<int>(pool.mImages.size());
}

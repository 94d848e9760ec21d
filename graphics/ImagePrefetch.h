#pragma once

// Pictures decoded ahead of need on threads of their own, so that decoding them overlaps the
// main thread's other start-up work (the window, the device, the first frames). LoadImageFile
// takes a prefetched path's pixels, waiting for them when they are not ready yet, instead of
// decoding the file itself; each prefetched path serves one load. Any thread.

#include "graphics/ImageData.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One thread decodes the paths in order, as GetImage(path, true) does. A path already waiting
// to be taken is not decoded twice.
void PrefetchImages(const std::vector<std::string>& paths);
constexpr int kMaxPrefetchThreads = 4;

// Like PrefetchImages, for the paths that listing gives; it runs on a thread of its own, for a
// list that takes reading files to make, and the caller pays for starting that one thread
// only. The paths are shared out in turn between that many decoding threads (at most
// kMaxPrefetchThreads), which start once the list is made, so that the first paths are the
// first ready. A path asked for before it is listed is decoded by the one who asks.
void PrefetchListedImages(std::function<std::vector<std::string>()> listing, int threads = 1);
// True with the path's pixels (null when nothing decoded), once the thread is done with it;
// false when the path was not prefetched or was taken already.
bool TakePrefetchedImage(const std::string& path, std::unique_ptr<ImageData>* data);
// Waits for every prefetch thread and drops the pixels nobody took.
void DropPrefetchedImages();

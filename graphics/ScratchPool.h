#pragma once

// The process-wide pool of scratch render targets used by the drawing context's offscreen
// redirect and by widgets that draw a group into an image first. Last returned, first taken;
// the pool owns the images it holds. Any thread.

class Image;

// A transparent-black render-target image at least width x height (pooled images that are too
// small are resized to exactly that size). The caller hands it back with ReturnPooledImage.
Image* GetPooledImage(int width, int height);
void ReturnPooledImage(Image* image);
// Deletes every pooled image; the renderer calls it when it releases its device objects.
void DrainScratchPool();
// Number of images in the pool (for the renderer's statistics and for tests).
int PooledImageCount();

// Stretching a rectangle of one 32-bit picture into a rectangle of another,
// with a fast draft kernel or a Lanczos (windowed sinc, a = 3) kernel, on
// row bands of the destination. Every band uses the one mapping of the whole
// rectangles, so the pixels do not depend on the thread count.
#pragma once

#include "imaging/DibImage.h"

class TBandWorkerPool;

// Draws srcRect of src into dstRect of dst, replacing the destination
// pixels; both rectangles are clipped to their pictures. All four bytes of
// a pixel are filtered alike.
void ResampleBitmap32Threaded(const TDibImage& src, TDibImage& dst, TDibRect srcRect, TDibRect dstRect,
                              bool highQuality, int threadCount);
void ResampleBitmap32Threaded(const TDibImage& src, TDibImage& dst, TDibRect srcRect, TDibRect dstRect,
                              bool highQuality, TBandWorkerPool& pool);

// The Lanczos kernel, a = 3.
double LanczosKernel(double x);

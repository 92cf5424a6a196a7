// Small images (screen captures, pictures from the web) hold print a few
// pixels tall: a mask thresholded at their own resolution turns each letter
// into a handful of square pixels and loses its shape. Such a page is coded
// at two or three times its resolution instead: the mask comes from the
// image interpolated smoothly, so curves and thin strokes fall between the
// original pixels as they did in the print, while the colour layers are
// reduced by the same factor more and cost about what they did.
#pragma once

#include "core/GSmartPointer.h"

class PixelImage;

// The raised page stays within this many pixels: the cost of the mask grows
// with its area, and pages of this size already show print well enough.
constexpr long long RAISED_PAGE_PIXELS = 1'500'000;
constexpr int LARGEST_RAISE = 3;

// The factor (1..LARGEST_RAISE) a colour page of this size is raised by:
// the largest one keeping it within RAISED_PAGE_PIXELS.
int page_raise_factor(int width, int height);

// The image `factor` times wider and taller, interpolated with a cubic
// (Catmull-Rom) kernel, its resolution `factor` times its own. Grey stays
// grey; colour comes out in red, green, blue order.
GP<PixelImage> raise_page(const PixelImage& image, int factor);

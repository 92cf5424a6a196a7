// The screen output layer: the page decoder's pixmaps and bitmaps as 32-bit
// images, top row first (the decoder's row 0 is the bottom row).
#pragma once

#include "image/GBitmap.h"
#include "image/GPixmap.h"

#include <QImage>

QImage image_from_pixmap(const GPixmap& pixmap);
// Gray level i of g levels is grey 255 - i * 255 / (g - 1) rounded to
// nearest: level 0 is white, the last black; counts above it are black.
QImage image_from_bitmap(const GBitmap& bitmap);

/*
 * Creates pages without layers, refusing sizes that a grey image could not have.
 */
#include "pixel/DocumentImage.h"

GP<DocumentImage> DocumentImage::create(int width, int height) {
  PixelImage::check_size(width, height, 1);
  GP<DocumentImage> page = new DocumentImage();
  page->w = width;
  page->h = height;
  return page;
}

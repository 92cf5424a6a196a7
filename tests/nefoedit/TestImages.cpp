/*
 * Encodes the pictures the tests need with libtiff, giflib and libjpeg and returns each as a byte
 * vector. The three writers differ in how they collect their output: TIFF goes through a temporary
 * file that is read back, GIF through a callback that appends to the vector, and JPEG through a
 * buffer that libjpeg allocates. In each, the header settings must come before the first row,
 * since the libraries derive sizes and layout from them.
 */
#include "TestImages.h"

#include <gif_lib.h>
#include <tiffio.h>

#include <cstring>
// jpeglib.h needs stdio first.
#include <jpeglib.h>

namespace test_images {

Bytes write_tiff(const Tiff& t) {
  TempDir dir;
  const std::string path = dir.path + "/image.tif";
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) throw std::runtime_error("cannot write TIFF");
  for (int page = 0; page < t.pages; ++page) {
    // All tags are set again for every page, because TIFFWriteDirectory starts the next page with
    // an empty directory.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, t.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, t.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, t.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, t.spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, t.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, t.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, t.compression);
    if (t.spp == 4) {
      uint16_t extra = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // Zero stands for leaving the tag out, here and for the resolution unit.
    if (t.orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, t.orientation);
    if (t.resolution_unit) {
      TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, t.resolution_unit);
      TIFFSetField(tif, TIFFTAG_XRESOLUTION, t.xres);
      TIFFSetField(tif, TIFFTAG_YRESOLUTION, t.yres);
    }
    if (!t.colormap.empty()) {
      // The colour map must hold three runs of 2^bits entries, red, green and blue in turn: with 4
      // bits, green starts at 16 and blue at 32.
      const size_t n = (size_t)1 << t.bits;
      TIFFSetField(tif, TIFFTAG_COLORMAP, t.colormap.data(), t.colormap.data() + n,
                   t.colormap.data() + 2 * n);
    }
    if (t.pages > 1) {
      TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, t.pages);
    }
    // Separate planes hold one sample per pixel each; interleaved data form one plane with all
    // samples. Three channels give 3 planes of 1 sample or 1 plane of 3.
    const int planes = t.planar == 2 ? t.spp : 1;
    const int per_pixel = t.planar == 2 ? 1 : t.spp;
    // Packs the samples of `count` pixels from (x0, y) of one plane.
    auto pack = [&](int x0, int y, int count, int plane, uint8_t* out, size_t size) {
      // The loop below only sets bits and never clears them, so a buffer reused from the previous
      // row has to be zeroed first.
      std::memset(out, 0, size);
      long long bit = 0;
      for (int x = x0; x < x0 + count; ++x)
        for (int s = 0; s < per_pixel; ++s, bit += t.bits) {
          // Tiles may reach past the picture; those positions become 0 without calling sample,
          // whose callbacks may index arrays. The page number is added so that pages can be told
          // apart.
          unsigned v =
              (x < t.width && y < t.height) ? t.sample(x, y, t.planar == 2 ? plane : s) + page : 0;
          // Sixteen-bit samples go in the machine's own byte order, which is what libtiff expects
          // from its caller.
          if (t.bits == 16) {
            uint16_t w = (uint16_t)v;
            std::memcpy(out + bit / 8, &w, 2);
          } else {
            for (int b = t.bits - 1; b >= 0; --b) {
              // The highest bit comes first. With 3-bit samples, the value 5 in the second pixel
              // starts at bit 3 and sets bits 3 and 5, so the byte is 0x14.
              long long at = bit + (t.bits - 1 - b);
              if ((v >> b) & 1) out[at / 8] |= 0x80 >> (at % 8);
            }
          }
        }
    };
    if (t.tile) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, t.tile);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, t.tile);
      std::vector<uint8_t> buffer(TIFFTileSize(tif));
      const size_t row = TIFFTileRowSize(tif);
      for (int plane = 0; plane < planes; ++plane)
        for (int ty = 0; ty < t.height; ty += t.tile)
          for (int tx = 0; tx < t.width; tx += t.tile) {
            // Edge tiles are written at full size too, so every row of the tile is packed,
            // including those below the picture.
            for (int r = 0; r < t.tile; ++r)
              pack(tx, ty + r, t.tile, plane, buffer.data() + r * row, row);
            TIFFWriteTile(tif, buffer.data(), tx, ty, 0, plane);
          }
    } else {
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
      std::vector<uint8_t> line(TIFFScanlineSize(tif));
      // Rows are written plane by plane and from the top, as libtiff needs sequential scanlines
      // when it compresses.
      for (int plane = 0; plane < planes; ++plane)
        for (int y = 0; y < t.height; ++y) {
          pack(0, y, t.width, plane, line.data(), line.size());
          TIFFWriteScanline(tif, line.data(), y, plane);
        }
    }
    TIFFWriteDirectory(tif);
  }
  // Closing flushes what libtiff still holds, so it has to come before the file is read back.
  TIFFClose(tif);
  return read_file(path);
}

namespace {
// giflib takes a return value other than n as a failed write. UserData is the vector passed to
// EGifOpen.
int gif_write(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}
} // namespace

Bytes write_gif(int width, int height, const std::vector<uint32_t>& palette,
                const std::vector<uint8_t>& indexes, bool interlaced) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_write, &error);
  std::vector<GifColorType> colours;
  for (uint32_t c : palette)
    colours.push_back({(GifByteType)(c >> 16), (GifByteType)(c >> 8), (GifByteType)c});
  // giflib accepts only a power of two as the number of colours, so palettes must have 2, 4, 8 and
  // so on up to 256 entries.
  ColorMapObject* map = GifMakeMapObject((int)colours.size(), colours.data());
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
  std::vector<GifPixelType> line(width);
  auto put_row = [&](int y) {
    std::memcpy(line.data(), &indexes[(size_t)y * width], width);
    EGifPutLine(gif, line.data(), width);
  };
  if (interlaced) {
    // giflib does not reorder rows; the caller supplies them in file order. Nine rows go out as 0,
    // 8, then 4, then 2, 6, then 1, 3, 5, 7.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < height; y += step[pass]) put_row(y);
  } else {
    for (int y = 0; y < height; ++y) put_row(y);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

Bytes write_jpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                 bool exif) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The error handler must be in place before jpeg_create_compress, which can already report
  // errors.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space and also overwrite the quality and JFIF settings, so
  // this call belongs between the two groups.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  if (exif) cinfo.write_JFIF_header = FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  if (exif) {
    static const char tiny[] = "Exif\0\0MM\0\x2a\0\0\0\x08\0\0";
    // Markers are accepted only after jpeg_start_compress and before the first scanline. The
    // length leaves out the terminating zero of the literal.
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, (const JOCTET*)tiny, sizeof(tiny) - 1);
  }
  for (int y = 0; y < height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(&samples[(size_t)y * width * components]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The buffer and its size are final only after jpeg_finish_compress. libjpeg allocated the
  // buffer with malloc, so it is copied and then freed here.
  Bytes out(buffer, buffer + size);
  free(buffer);
  return out;
}

} // namespace test_images

#include "readers/TiffReader.h"

#include "core/GException.h"
#include "core/GString.h"
#include "readers/InputStreams.h"
#include "readers/TiffLibrary.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const TiffLibrary& libtiff() {
  return TiffLibrary::get();
}

// The stream seen by libtiff: offsets count from where the TIFF starts.
struct Client {
  ByteStream* in;
  long long base;
  long long size;
};

tmsize_t client_read(thandle_t h, void* buffer, tmsize_t n) {
  auto* c = static_cast<Client*>(h);
  try {
    long long done = 0;
    while (done < n) {
      int step = (int)std::min<long long>(n - done, 1 << 30);
      int got = c->in->readall(static_cast<char*>(buffer) + done, step);
      done += got;
      if (got < step) break;
    }
    return (tmsize_t)done;
  } catch (...) { // never unwind through libtiff
    return -1;
  }
}

tmsize_t client_write(thandle_t, void*, tmsize_t) {
  return -1;
}

toff_t client_seek(thandle_t h, toff_t offset, int whence) {
  auto* c = static_cast<Client*>(h);
  try {
    long long target;
    if (whence == SEEK_SET)
      target = (long long)offset;
    else if (whence == SEEK_CUR)
      target = c->in->tell() - c->base + (long long)offset;
    else
      target = c->size + (long long)offset;
    // Offsets beyond the data are clamped to its end: reads there find nothing.
    if (offset > (toff_t)0x7fffffff || target < 0) return (toff_t)-1;
    target = std::min(target, c->size);
    c->in->seek((int)(c->base + target), 0);
    return (toff_t)target;
  } catch (...) {
    return (toff_t)-1;
  }
}

int client_close(thandle_t) {
  return 0;
}

toff_t client_size(thandle_t h) {
  return (toff_t) static_cast<Client*>(h)->size;
}

// libtiff's own messages are not shown (ours say what went wrong), but an
// error while decoding makes the row count as a bad read: some decoders
// report damaged data and go on.
int quiet(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// What libtiff's error handler saw: whether it was called, and its first
// message, which follows our own words in the message raised.
struct TiffErrors {
  bool error = false;
  std::string first;
};

int note_error(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* errors = static_cast<TiffErrors*>(user);
  if (!errors) return 1;
  errors->error = true;
  if (errors->first.empty() && format) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    errors->first = text;
  }
  return 1;
}

// Raises `message` (its line end dropped) followed by libtiff's own text.
[[noreturn]] void throw_with_library_text(const char* message, const std::string& library) {
  std::string text = message;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!library.empty()) text += " (libtiff: " + library + ")";
  G_THROW(text.c_str());
}

struct Tiff {
  Client client;
  TIFF* tif = nullptr;
  TiffErrors errors; // filled by libtiff's error handler
  bool& error = errors.error;
  std::vector<uint8_t> memory; // the data of a stream that cannot seek
  MemoryInput* memory_input = nullptr;

  Tiff(ByteStream& in, const char* name) {
    ByteStream* source = &in;
    if (!in.is_seekable()) {
      memory = read_to_end(in, PixelImage::MAX_BYTES);
      memory_input = new MemoryInput(memory.data(), memory.size());
      source = memory_input;
    }
    long long size = remaining_bytes(*source);
    client = {source, source->tell(), size < 0 ? 0 : size};
    TIFFOpenOptions* options = libtiff().OpenOptionsAlloc();
    libtiff().OpenOptionsSetErrorHandlerExtR(options, note_error, &errors);
    libtiff().OpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    libtiff().OpenOptionsSetMaxSingleMemAlloc(options, (tmsize_t)PixelImage::byte_limit());
    tif =
        libtiff().ClientOpenExt(name ? name : "", "rm", &client, client_read, client_write,
                                client_seek, client_close, client_size, nullptr, nullptr, options);
    libtiff().OpenOptionsFree(options);
    if (!tif) {
      delete memory_input;
      GString message;
      message.format("error opening '%s' as TIFF file\r\n", name ? name : "");
      throw_with_library_text(message, errors.first);
    }
  }
  ~Tiff() {
    libtiff().Close(tif);
    delete memory_input;
  }
};

[[noreturn]] void fail(const char* format, long long value = 0) {
  GString message;
  message.format(format, value);
  G_THROW(message);
}

// A sample of `bits` bits (1..8) scaled to 0..255.
uint8_t scale(unsigned v, int bits) {
  switch (bits) {
  case 1:
    return v ? 255 : 0;
  case 2:
    return (uint8_t)(v * 85);
  case 4:
    return (uint8_t)(v * 17);
  case 8:
    return (uint8_t)v;
  default: { // repeat the bits until 8 are filled
    unsigned out = 0;
    int filled = 0;
    while (filled < 8) {
      out = (out << bits) | v;
      filled += bits;
    }
    return (uint8_t)(out >> (filled - 8));
  }
  }
}

// Field `index` of a packed row, most significant bit first; 16-bit samples
// are native words and give their high byte.
inline unsigned field(const uint8_t* row, long long index, int bits) {
  if (bits == 8) return row[index];
  if (bits == 16) {
    uint16_t v;
    std::memcpy(&v, row + 2 * index, 2);
    return v >> 8;
  }
  long long bit = index * bits;
  unsigned word = (unsigned)row[bit >> 3] << 8;
  if (((bit & 7) + bits) > 8) word |= row[(bit >> 3) + 1];
  return (word >> (16 - (bit & 7) - bits)) & ((1u << bits) - 1);
}

// Serves the image's rows one plane at a time, from strips or from tiles.
class RowSource {
public:
  RowSource(TIFF* tif, const bool& error, int width, int height, int planes)
      : tif(tif), error(error), height(height) {
    tiled = libtiff().IsTiled(tif);
    if (!tiled) {
      row_size = libtiff().ScanlineSize64(tif);
      if (row_size <= 0 || row_size > PixelImage::byte_limit())
        G_THROW("can't allocate memory for scanline buffer\r\n");
      line.resize((size_t)row_size);
      return;
    }
    uint32_t tw = 0, tl = 0;
    libtiff().GetField(tif, TIFFTAG_TILEWIDTH, &tw);
    libtiff().GetField(tif, TIFFTAG_TILELENGTH, &tl);
    if (tw == 0 || tl == 0 || tw % 16 != 0) G_THROW("TIFF file has an invalid tile size");
    tile_width = tw, tile_length = tl;
    tile_row = libtiff().TileRowSize64(tif);
    tile_size = libtiff().TileSize64(tif);
    across = (width + (long long)tw - 1) / tw;
    row_size = across * tile_row;
    const long long band = row_size * tl * planes;
    if (tile_row <= 0 || tile_size <= 0 || tile_size > PixelImage::byte_limit() ||
        band > PixelImage::byte_limit() || tile_size < tile_row * (long long)tl)
      G_THROW("can't allocate memory for scanline buffer\r\n");
    tile.resize((size_t)tile_size);
    bands.resize((size_t)planes);
    for (auto& b : bands) b.resize((size_t)(row_size * tl));
  }

  // Row y of plane `plane`, or null after a read error.
  const uint8_t* get(int y, int plane) {
    if (!tiled) {
      if (libtiff().ReadScanline(tif, line.data(), (uint32_t)y, (uint16_t)plane) < 0 || error)
        return nullptr;
      return line.data();
    }
    const long long band = y / tile_length;
    if (band != loaded_band[std::min(plane, 3)]) {
      for (long long t = 0; t < across; ++t) {
        if (libtiff().ReadTile(tif, tile.data(), (uint32_t)(t * tile_width),
                               (uint32_t)(band * tile_length), 0, (uint16_t)plane) < 0 ||
            error)
          return nullptr;
        for (long long r = 0; r < tile_length && band * tile_length + r < height; ++r)
          std::memcpy(bands[plane].data() + r * row_size + t * tile_row, tile.data() + r * tile_row,
                      (size_t)tile_row);
      }
      loaded_band[std::min(plane, 3)] = band;
    }
    return bands[plane].data() + (y % tile_length) * row_size;
  }

private:
  TIFF* tif;
  const bool& error;
  int height;
  bool tiled = false;
  long long row_size = 0, tile_row = 0, tile_size = 0, across = 0;
  long long tile_width = 0, tile_length = 1;
  long long loaded_band[4] = {-1, -1, -1, -1};
  std::vector<uint8_t> line, tile;
  std::vector<std::vector<uint8_t>> bands;
};

GP<PixelImage> orient(GP<PixelImage> image, int orientation) {
  const int w = image->width(), h = image->height();
  switch (orientation) {
  case 2:
    return image->mirror()->finish();
  case 3:
    return image->rotate(180, w, h);
  case 4:
    image->set(PixelImage::BOTTOM_UP, !image->has(PixelImage::BOTTOM_UP));
    return image->finish();
  case 5: // stored rows are the columns from the left: transpose
    image->set(PixelImage::BOTTOM_UP, !image->has(PixelImage::BOTTOM_UP));
    return image->rotate(270, h, w);
  case 6:
    return image->rotate(270, h, w);
  case 7: // stored rows are the columns from the right, upwards
    image->set(PixelImage::BOTTOM_UP, !image->has(PixelImage::BOTTOM_UP));
    return image->rotate(90, h, w);
  case 8:
    return image->rotate(90, h, w);
  default:
    return image->finish();
  }
}

} // namespace

int tiff_page_count(ByteStream& in, const char* name) {
  Tiff t(in, name);
  return std::max<int>(1, libtiff().NumberOfDirectories(t.tif));
}

namespace {

GP<PixelImage> read_tiff_page(Tiff& t, int page) {
  TIFF* tif = t.tif;
  if (page > 1 && !libtiff().SetDirectory(tif, (tdir_t)(page - 1)))
    fail("TIFF file has no page %lld", page);

  uint16_t bits = 1, spp = 1, photometric = 0, unit = 1, orientation = 1, planar = 1;
  libtiff().GetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  libtiff().GetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  if (!libtiff().GetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
    G_THROW("error getting photometric\r\n");
  if (!libtiff().GetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit)) unit = 1;
  if (!libtiff().GetField(tif, TIFFTAG_ORIENTATION, &orientation)) orientation = 1;

  double xres = 0, yres = 0;
  if (unit != 1) {
    float x = 0, y = 0;
    if (libtiff().GetField(tif, TIFFTAG_XRESOLUTION, &x) &&
        libtiff().GetField(tif, TIFFTAG_YRESOLUTION, &y) &&
        (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER)) {
      xres = x, yres = y;
      if (unit == RESUNIT_CENTIMETER) xres *= 2.54, yres *= 2.54;
    }
  }

  if (spp > 1 && !libtiff().GetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar))
    G_THROW("error getting planarconfig\r\n");
  if (spp != 1 && spp != 3 && spp != 4)
    G_THROW("can only handle 1-channel gray scale or 1- or 3-channel color\r\n");
  if (planar == PLANARCONFIG_SEPARATE && photometric != PHOTOMETRIC_RGB)
    G_THROW("can only handle separate planes with RGB data\r\n");
  if (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE)
    G_THROW("Unrecongnized PLANARCONFIG tag!\r\n");

  uint32_t width = 0, height = 0;
  libtiff().GetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  libtiff().GetField(tif, TIFFTAG_IMAGELENGTH, &height);
  if (width > 0x7fffffff || height > 0x7fffffff) fail("Invalid TIFF image size");

  uint16_t compression = COMPRESSION_NONE;
  libtiff().GetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  switch (photometric) {
  case PHOTOMETRIC_MINISWHITE:
  case PHOTOMETRIC_MINISBLACK:
  case PHOTOMETRIC_RGB:
  case PHOTOMETRIC_PALETTE:
    break;
  case PHOTOMETRIC_YCBCR:
    // libtiff turns JPEG-compressed YCbCr into RGB itself.
    if (compression != COMPRESSION_JPEG) fail("unknown photometric: %lld\r\n", photometric);
    libtiff().SetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    photometric = PHOTOMETRIC_RGB;
    break;
  case PHOTOMETRIC_SEPARATED:
    G_THROW("can't handle CMYK (separated) TIFF images\r\n");
  case PHOTOMETRIC_MASK:
    G_THROW("don't know how to handle PHOTOMETRIC_MASK\r\n");
  case 32768: // depth data G_THROW("don't know how to handle PHOTOMETRIC_DEPTH\r\n");
  default:
    fail("unknown photometric: %lld\r\n", photometric);
  }
  if (bits == 0 || (bits > 8 && bits != 16) || (bits == 16 && photometric == PHOTOMETRIC_PALETTE))
    G_THROW("bits/sample is too large\r\n");
  uint16_t sample_format = SAMPLEFORMAT_UINT;
  libtiff().GetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sample_format);
  if (sample_format == SAMPLEFORMAT_IEEEFP || sample_format == SAMPLEFORMAT_COMPLEXIEEEFP)
    G_THROW("can't handle floating-point TIFF samples\r\n");
  if (photometric == PHOTOMETRIC_RGB && spp < 3)
    G_THROW("can only handle 1-channel gray scale or 1- or 3-channel color\r\n");

  const bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
  std::vector<uint8_t> palette; // red, green, blue per entry
  if (photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!libtiff().GetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
      G_THROW("error getting colormaps\r\n");
    const int entries = 1 << bits;
    // Old writers stored 8-bit values; 16-bit maps keep their high byte.
    bool eight = true;
    for (int i = 0; i < entries; ++i)
      if (red[i] > 255 || green[i] > 255 || blue[i] > 255) eight = false;
    palette.resize((size_t)entries * 3);
    for (int i = 0; i < entries; ++i) {
      const int shift = eight ? 0 : 8;
      palette[3 * i] = (uint8_t)(red[i] >> shift);
      palette[3 * i + 1] = (uint8_t)(green[i] >> shift);
      palette[3 * i + 2] = (uint8_t)(blue[i] >> shift);
    }
  }

  PixelImage::check_size((int)width, (int)height, grey ? 1 : 3);
  const int planes = planar == PLANARCONFIG_SEPARATE ? 3 : 1;
  t.error = false; // complaints about the directory do not count
  RowSource rows(tif, t.error, (int)width, (int)height, planes);
  GP<PixelImage> image = PixelImage::create((int)width, (int)height, grey);
  const int step = planar == PLANARCONFIG_SEPARATE ? 1 : spp;
  const int effective_bits = bits == 16 ? 8 : bits;
  if (planes == 3) {
    // Plane by plane: libtiff reads each plane's strips in order only once.
    static const char* const bad_plane[3] = {"bad data read on line %lld\r\n",
                                             "bad data read on green line %lld\r\n",
                                             "bad data read on blue line %lld\r\n"};
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < (int)height; ++y) {
        const uint8_t* line = rows.get(y, c);
        if (!line) fail(bad_plane[c], y);
        uint8_t* out = image->row(y);
        for (uint32_t x = 0; x < width; ++x)
          out[3 * x + c] = scale(field(line, x, bits), effective_bits);
      }
  }
  for (int y = 0; planes == 1 && y < (int)height; ++y) {
    const uint8_t* line = rows.get(y, 0);
    if (!line) fail("bad data read on line %lld\r\n", y);
    uint8_t* out = image->row(y);
    if (bits == 8 && step == 1 && photometric == PHOTOMETRIC_MINISBLACK) {
      std::memcpy(out, line, width);
    } else if (bits == 8 && spp == 3 && photometric == PHOTOMETRIC_RGB) {
      std::memcpy(out, line, (size_t)width * 3);
    } else if (grey) {
      const bool invert = photometric == PHOTOMETRIC_MINISWHITE;
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t v = scale(field(line, (long long)x * step, bits), effective_bits);
        out[x] = invert ? 255 - v : v;
      }
    } else if (photometric == PHOTOMETRIC_PALETTE) {
      for (uint32_t x = 0; x < width; ++x)
        std::memcpy(out + 3 * x, &palette[3 * field(line, (long long)x * step, bits)], 3);
    } else {
      for (uint32_t x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
          out[3 * x + c] = scale(field(line, (long long)x * spp + c, bits), effective_bits);
    }
  }
  if (grey && bits == 1) image->set(PixelImage::BILEVEL);
  if (xres > 0 && yres > 0 && xres < 1e6 && yres < 1e6)
    image->set_resolution((int)(xres + 0.5), (int)(yres + 0.5));
  GP<PixelImage> result = orient(image, orientation);
  if (!result) G_THROW("TIFF image could not be oriented");
  return result;
}

} // namespace

GP<PixelImage> tifftopixel(ByteStream& in, int page, const char* name) {
  Tiff t(in, name);
  try {
    return read_tiff_page(t, page);
  } catch (const GOutOfMemory&) {
    throw;
  } catch (const GException& e) {
    if (t.errors.first.empty()) throw;
    throw_with_library_text(e.get_message(), t.errors.first);
  }
}

#include "readers/GifReader.h"

#include "core/GException.h"
#include "core/GString.h"
#include "io/ByteStream.h"

#include <gif_lib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

int read_input(GifFileType* gif, GifByteType* buffer, int n) {
  try {
    return static_cast<ByteStream*>(gif->UserData)->readall(buffer, n);
  } catch (...) { // never unwind through giflib
    return 0;
  }
}

// Closes the GIF on every path; giflib frees what it allocated.
struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

// Our words for the GIF library's error codes; its own text follows them.
const char* gif_problem(int code) {
  switch (code) {
  case D_GIF_ERR_OPEN_FAILED:
  case D_GIF_ERR_READ_FAILED:
  case D_GIF_ERR_NOT_READABLE:
    return "the GIF file cannot be read";
  case D_GIF_ERR_NOT_GIF_FILE:
    return "the file is not a GIF file";
  case D_GIF_ERR_NO_SCRN_DSCR:
  case D_GIF_ERR_NO_IMAG_DSCR:
  case D_GIF_ERR_WRONG_RECORD:
  case D_GIF_ERR_DATA_TOO_BIG:
  case D_GIF_ERR_IMAGE_DEFECT:
    return "the GIF file is damaged";
  case D_GIF_ERR_NO_COLOR_MAP:
    return "the GIF image has no colour map";
  case D_GIF_ERR_NOT_ENOUGH_MEM:
    return "not enough memory for the GIF image";
  case D_GIF_ERR_EOF_TOO_SOON:
    return "the GIF file ends early";
  default:
    return "the GIF file cannot be decoded";
  }
}

[[noreturn]] void fail(int code) {
  const char* text = GifErrorString(code);
  GString message;
  message.format("%s (giflib: %s)", gif_problem(code), text ? text : "Unknown libungif error");
  G_THROW(message);
}

} // namespace

GP<PixelImage> giftopixel(ByteStream& in) {
  int error = 0;
  GifFileType* gif = DGifOpen(&in, read_input, &error);
  if (!gif) fail(error);
  GifCloser closer{gif};

  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) fail(gif->Error);
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) fail(gif->Error);
      while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) fail(gif->Error);
      }
      continue;
    }
    if (type == TERMINATE_RECORD_TYPE) G_THROW("GIF file holds no image");
    if (type != IMAGE_DESC_RECORD_TYPE) G_THROW("Unrecognized record");
    break;
  }
  if (DGifGetImageDesc(gif) == GIF_ERROR) fail(gif->Error);

  const GifImageDesc& desc = gif->Image;
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map || map->ColorCount <= 0 || !map->Colors) G_THROW("GIF image has no colour map");
  if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
    G_THROW("GIF image has an invalid size");
  const long long canvas_w = std::max<long long>(gif->SWidth, (long long)desc.Left + desc.Width);
  const long long canvas_h = std::max<long long>(gif->SHeight, (long long)desc.Top + desc.Height);
  // The canvas is checked against the limits before anything is decoded.
  PixelImage::check_size((int)std::min<long long>(canvas_w, INT_MAX),
                         (int)std::min<long long>(canvas_h, INT_MAX), 1);

  bool grey = true;
  for (int i = 0; i < map->ColorCount; ++i) {
    const GifColorType& c = map->Colors[i];
    if (c.Red != c.Green || c.Red != c.Blue) grey = false;
  }
  GP<PixelImage> image = PixelImage::create((int)canvas_w, (int)canvas_h, grey);

  // Pixels outside the image show the background colour (white without one).
  static const GifColorType white = {255, 255, 255}, black = {0, 0, 0};
  auto colour = [&](int index) -> const GifColorType& {
    return index < map->ColorCount ? map->Colors[index] : black;
  };
  const GifColorType& background =
      gif->SBackGroundColor < map->ColorCount ? map->Colors[gif->SBackGroundColor] : white;
  auto put = [&](uint8_t* row, int x, const GifColorType& c) {
    if (grey)
      row[x] = c.Green;
    else
      row[3 * x] = c.Red, row[3 * x + 1] = c.Green, row[3 * x + 2] = c.Blue;
  };
  // Rows are filled as they are decoded, so a file whose data end early never
  // touches the rest of a large canvas; the rows around the image get the
  // background once every row of the image has been read.
  auto fill_background = [&](uint8_t* row, int from, int to) {
    for (int x = from; x < to; ++x) put(row, x, background);
  };
  std::vector<GifPixelType> line(desc.Width);
  auto read_row = [&](int y) {
    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) fail(gif->Error);
    uint8_t* row = image->row(desc.Top + y);
    fill_background(row, 0, desc.Left);
    for (int x = 0; x < desc.Width; ++x) put(row, desc.Left + x, colour(line[x]));
    fill_background(row, desc.Left + desc.Width, image->width());
  };
  if (desc.Interlace) {
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < desc.Height; y += step[pass]) read_row(y);
  } else {
    for (int y = 0; y < desc.Height; ++y) read_row(y);
  }
  for (int y = 0; y < image->height(); ++y)
    if (y < desc.Top || y >= desc.Top + desc.Height)
      fill_background(image->row(y), 0, image->width());
  if (grey) image->set(PixelImage::BILEVEL); // kept only if every pixel is 0 or 255
  return image->finish();
}

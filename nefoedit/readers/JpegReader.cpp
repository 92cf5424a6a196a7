#include "readers/JpegReader.h"

#include "core/GException.h"
#include "core/GString.h"
#include "io/ByteStream.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace {

// Everything libjpeg touches, in plain C types: the functions that call
// setjmp hold no object with a destructor, so a longjmp skips nothing.
struct JpegState {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  jpeg_source_mgr source;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int code; // libjpeg's message code of the error
  ByteStream* in;
  JOCTET buffer[16384];
  bool ended;
};

JpegState* state_of(j_common_ptr cinfo) {
  return reinterpret_cast<JpegState*>(reinterpret_cast<char*>(cinfo) - offsetof(JpegState, cinfo));
}

void on_error(j_common_ptr cinfo) {
  JpegState* s = state_of(cinfo);
  cinfo->err->format_message(cinfo, s->message);
  s->code = cinfo->err->msg_code;
  std::longjmp(s->jump, 1);
}

// Warnings are ignored, except that data which end early make the file fail
// (libjpeg would fill the rest of the picture with grey).
void on_message(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) on_error(cinfo);
}

// Our words for a libjpeg error; the library's own text follows them.
const char* jpeg_problem(int code) {
  switch (code) {
  case JWRN_JPEG_EOF:
  case JERR_INPUT_EOF:
  case JERR_INPUT_EMPTY:
    return "the JPEG file ends early";
  case JERR_NO_SOI:
    return "the file is not a JPEG file";
  case JERR_OUT_OF_MEMORY:
  case JERR_VIRTUAL_BUG:
    return "not enough memory for the JPEG image";
  case JERR_NOT_COMPILED:
  case JERR_ARITH_NOTIMPL:
  case JERR_BAD_PRECISION:
  case JERR_CCIR601_NOTIMPL:
  case JERR_NO_ARITH_TABLE:
  case JERR_CONVERSION_NOTIMPL:
    return "the JPEG file uses a kind of compression that is not supported";
  default:
    return "the JPEG file is damaged";
  }
}

void init_source(j_decompress_ptr) {}

boolean fill_input(j_decompress_ptr cinfo) {
  JpegState* s = state_of(reinterpret_cast<j_common_ptr>(cinfo));
  int got = 0;
  if (!s->ended) {
    try {
      got = s->in->read(s->buffer, sizeof(s->buffer));
    } catch (...) { // never unwind through libjpeg
      got = 0;
    }
  }
  if (got <= 0) {
    s->ended = true;
    WARNMS(cinfo, JWRN_JPEG_EOF); // raises through on_message
    static const JOCTET eoi[2] = {0xff, JPEG_EOI};
    s->source.next_input_byte = eoi;
    s->source.bytes_in_buffer = 2;
    return TRUE;
  }
  s->source.next_input_byte = s->buffer;
  s->source.bytes_in_buffer = (size_t)got;
  return TRUE;
}

void skip_input(j_decompress_ptr cinfo, long n) {
  JpegState* s = state_of(reinterpret_cast<j_common_ptr>(cinfo));
  while (n > 0) {
    if (s->source.bytes_in_buffer == 0) fill_input(cinfo);
    size_t step = std::min<size_t>((size_t)n, s->source.bytes_in_buffer);
    s->source.next_input_byte += step;
    s->source.bytes_in_buffer -= step;
    n -= (long)step;
  }
}

void term_source(j_decompress_ptr) {}

// Each step returns false after a libjpeg error (the message is in s).
bool start(JpegState* s) {
  if (setjmp(s->jump)) return false;
  jpeg_create_decompress(&s->cinfo);
  s->source.init_source = init_source;
  s->source.fill_input_buffer = fill_input;
  s->source.skip_input_data = skip_input;
  s->source.resync_to_restart = jpeg_resync_to_restart;
  s->source.term_source = term_source;
  s->source.bytes_in_buffer = 0;
  s->source.next_input_byte = nullptr;
  s->cinfo.src = &s->source;
  jpeg_read_header(&s->cinfo, TRUE);
  return true;
}

bool begin_decompress(JpegState* s) {
  if (setjmp(s->jump)) return false;
  s->cinfo.dct_method = JDCT_FLOAT;
  s->cinfo.quantize_colors = FALSE;
  s->cinfo.dither_mode = JDITHER_NONE;
  jpeg_start_decompress(&s->cinfo);
  return true;
}

bool read_line(JpegState* s, JSAMPROW row) {
  if (setjmp(s->jump)) return false;
  return jpeg_read_scanlines(&s->cinfo, &row, 1) == 1;
}

bool finish(JpegState* s) {
  if (setjmp(s->jump)) return false;
  jpeg_finish_decompress(&s->cinfo);
  return true;
}

// Owns the state and destroys the decompressor on every path.
struct Decoder {
  JpegState* s = new JpegState();
  Decoder(ByteStream& in) {
    s->cinfo.err = jpeg_std_error(&s->error);
    s->error.error_exit = on_error;
    s->error.emit_message = on_message;
    s->in = &in;
  }
  ~Decoder() {
    jpeg_destroy_decompress(&s->cinfo);
    delete s;
  }
  [[noreturn]] void fail() const {
    GString message;
    message.format("%s (libjpeg: %s)", jpeg_problem(s->code),
                   s->message[0] ? s->message : "libjpeg error");
    G_THROW(message);
  }
};

} // namespace

GP<PixelImage> jpgtopixel(ByteStream& in) {
  Decoder d(in);
  JpegState* s = d.s;
  if (!start(s)) d.fail();
  const J_COLOR_SPACE space = s->cinfo.out_color_space;
  if (space != JCS_GRAYSCALE && space != JCS_RGB) G_THROW("this is not a RGB or GRAYSCALE bitmap");
  // Sizes are checked before libjpeg allocates its buffers.
  PixelImage::check_size((int)std::min<JDIMENSION>(s->cinfo.image_width, 0x7fffffff),
                         (int)std::min<JDIMENSION>(s->cinfo.image_height, 0x7fffffff),
                         space == JCS_GRAYSCALE ? 1 : 3);
  // libjpeg's own buffers (a progressive file keeps every coefficient) are
  // bounded too: past this, it fails instead of allocating.
  s->cinfo.mem->max_memory_to_use = (long)(2 * PixelImage::byte_limit());
  if (!begin_decompress(s)) d.fail();
  const int components = s->cinfo.output_components;
  if ((space == JCS_GRAYSCALE && components != 1) || (space == JCS_RGB && components != 3))
    G_THROW("this is not a RGB or GRAYSCALE bitmap");
  GP<PixelImage> image = PixelImage::create((int)s->cinfo.output_width, (int)s->cinfo.output_height,
                                            space == JCS_GRAYSCALE);
  // The first scan line is the last stored row: the rows are bottom-up.
  image->set(PixelImage::BOTTOM_UP);
  const int h = image->height();
  for (int line = 0; line < h; ++line)
    if (!read_line(s, image->stored_row(h - 1 - line))) d.fail();
  if (!finish(s)) d.fail();
  return image->finish();
}

/*
 * Decodes a page or a stand-alone image chunk by chunk into a shared image object that others may
 * be reading meanwhile. decode() loops over step(), which opens the outer chunk on its first call
 * and then hands one inner chunk at a time to the page or the image branch. Each step returns what
 * the owner has to be told: a description, a redisplay request and whether to go on. Decoding
 * mostly runs outside the image's lock, which is taken briefly to publish results. The background
 * differs from the other layers in that later chunks refine it, so the decoder keeps its own
 * object between steps.
 */
#include "document/NefoDecoder.h"

#include "codec/JB2Codec.h"
#include "core/GLimits.h"
#include "document/NefoNames.h"

#include <cstring>
#include <vector>

namespace {

double kb(long long size) {
  return static_cast<double>(size + 512) / 1024.0;
}

// The format must take a floating-point number and then a string, in that order, as these are the
// arguments passed.
GString line(const char* format, int size, const GString& id) {
  GString s;
  s.format(format, kb(size), id.c_str());
  return s;
}

} // namespace

NefoDecoder::NefoDecoder(ByteStream& data, NefoDecodeOwner* owner) : data(data), owner(owner) {}

void NefoDecoder::decode(NefoImage& image) {
  if (!owner)
    G_THROW("Can't use the new decoding function when\nnothing is known about Nefo document.");
  for (;;) {
    Step st = step(image);
    // The image is already updated when step() returns, so the owner can draw it at once. The
    // chunk report follows in every round, including the last one.
    if (st.redisplay) owner->decoder_redisplay();
    if (!st.description.is_empty()) owner->decoder_chunk_description(st.description);
    owner->decoder_chunk_decoded(st.chunk_id);
    if (!st.more) break;
  }
}

NefoDecoder::Step NefoDecoder::step(NefoImage& image) {
  // The parser is kept between calls, so each call continues where the previous one stopped; the
  // outer chunk is opened just once.
  if (!iff) {
    iff = std::make_unique<IFFByteStream>(data);
    GString id;
    iff->get_chunk(id);
    if (iff->depth() == 0) G_THROW_KIND(EndOfData, "EOF");
    GString mime;
    if (id == "FORM:NEFO" || id == "FORM:NEFI")
      mime = "image/nefo";
    else if (id == "FORM:PM44" || id == "FORM:BM44")
      mime = "image/iw44";
    else
      G_THROW("Nefo decoder: a NEFO or IW44 image was expected");
    GCriticalSectionLock guard(&image.lock);
    image.mime_type = mime;
  }
  // The type stored on the first call selects the branch on each later one.
  GString mime = image.get_mimetype();
  if (mime == "image/nefo") return page_step(image);
  if (mime == "image/iw44") return image_step(image);
  G_THROW("Nefo Decoder: unknown MIME type");
}

void NefoDecoder::add_description(NefoImage& image, const GString& text, Step& st) {
  // The text goes two ways: to the owner as this step's news, and onto the image's running
  // description.
  st.description = text;
  GCriticalSectionLock guard(&image.lock);
  image.description += text;
}

std::string NefoDecoder::read_text() {
  std::string text;
  char buffer[1024];
  int got;
  while ((got = iff->read(buffer, sizeof(buffer))) > 0) text.append(buffer, buffer + got);
  return text;
}

// ANTa, INCL and NDIR, shared by pages and stand-alone images.
bool NefoDecoder::common_chunk(NefoImage& image, const GString& id, int size, Step& st) {
  if (id == "ANTa") {
    // The chunk is read as raw bytes first, since only these show whether a NUL byte cuts the text
    // short.
    const std::string raw = read_text();
    const GString text(raw.data(), static_cast<int>(raw.size())); // up to a NUL byte
    if (raw.find('\0') != std::string::npos) {
      // The text is damaged: the page keeps it as it is and never rewrites it.
      GString message;
      message.format("Damaged annotation text: a NUL byte at offset %d; the page's annotations "
                     "are read-only.",
                     static_cast<int>(raw.find('\0')));
      image.add_warning(message);
      image.annotation_damaged = 1;
    }
    {
      GCriticalSectionLock guard(&image.lock);
      // Several annotation chunks are joined in file order.
      if (!image.annotation.is_empty() && image.annotation[image.annotation.length() - 1] != '\n')
        image.annotation += '\n';
      image.annotation += text;
    }
    add_description(image, line(" %0.1f Kb\t'%s'\tPage annotation.\n", size, id), st);
    return true;
  }
  if (id == "INCL") {
    const std::string raw = read_text();
    GString text(raw.data(), static_cast<int>(raw.size()));
    // Line breaks are trimmed at both ends, but blanks are kept, as they may belong to the name.
    int from = 0, to = text.length();
    while (from < to && (text[from] == '\n' || text[from] == '\r')) ++from;
    while (to > from && (text[to - 1] == '\n' || text[to - 1] == '\r')) --to;
    GString name = text.substr(from, to - from);
    GString desc;
    desc.format(" %0.1f Kb\t'%s'\tInclude '%s'.\n", kb(size), id.c_str(), name.c_str());
    add_description(image, desc, st);
    // Without a name or a document there is nothing to resolve; the chunk is then described but
    // not followed.
    if (!name.is_empty() && owner->has_document()) {
      // The name is tested before a URL is made from it, and the URL is then tested against what
      // the owner may read. Either refusal is recorded on the image and reported to the owner, and
      // decoding of the page goes on.
      if (!NefoNames::is_confined(name)) {
        const GString message = "Refused to include '" + name +
                                "': an included file must be in the same folder or bundle.";
        image.add_warning(message);
        owner->decoder_error(message);
      } else if (const GURL url = NefoNames::join(owner->get_url().base(), name);
                 !owner->may_read(url)) {
        const GString message =
            "Refused to include '" + name + "': this document reads only its own data.";
        image.add_warning(message);
        owner->decoder_error(message);
      } else {
        owner->decoder_include(url);
      }
    }
    return true;
  }
  if (id == "NDIR") {
    // The directory is parsed before the lock is taken, so readers of the image don't wait for its
    // data.
    GP<NefoNavDir> dir = new NefoNavDir(*iff, owner->get_url());
    {
      GCriticalSectionLock guard(&image.lock);
      image.directory = dir;
    }
    add_description(image, line(" %0.1f Kb\t'%s'\tNefo Navigation Directory.\n", size, id), st);
    return true;
  }
  return false;
}

void NefoDecoder::decode_info(NefoImage& image, int size, Step& st) {
  // A non-zero dimension doubles as the sign that INFO was seen. That works because a zero width
  // or height is refused below.
  if (image.get_width() || image.get_height())
    G_THROW("Nefo Decoder: Corrupted file (Duplicate INFO chunk)");
  // Missing trailing bytes stay zero. The code below replaces a missing resolution or last byte by
  // a default, but refuses a missing version, so a chunk of exactly four bytes passes the length
  // test and fails there.
  unsigned char b[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  int got = iff->readall(b, 9);
  if (got < 4) G_THROW("Nefo Decoder: Corrupted file (Truncated INFO chunk)");
  // The dimensions are stored high byte first: 9 and 246 give 9 * 256 + 246 = 2550.
  int w = (b[0] << 8) | b[1];
  int h = (b[2] << 8) | b[3];
  if (w == 0 || h == 0) G_THROW("Nefo Decoder: Corrupted file (Zero dimension in INFO chunk)");
  // The size is checked before it is stored, so later chunks don't allocate for dimensions that
  // were refused.
  g_check_pixel_budget(w, h, "Page");
  if (b[4] == 0 && b[5] == 0)
    G_THROW("Nefo Decoder: Corrupted file (No version number in INFO chunk)");
  // A high byte of 0xFF counts as absent: 20 followed by 0xFF reads as version 20. In the
  // resolution it clears both bytes, which then selects the default of 300.
  if (b[5] == 0xFF) b[5] = 0;
  if (b[7] == 0xFF) b[6] = b[7] = 0;
  if (b[6] == 0 && b[7] == 0) {
    // The resolution is stored low byte first, unlike the dimensions: 300 becomes 44 and 1, as 1 *
    // 256 + 44 = 300.
    b[6] = 300 & 255;
    b[7] = 300 >> 8;
  }
  // The byte is read as signed, so 0xFF is -1 and falls to the default of 22, like other values
  // outside 3 to 50.
  signed char g = static_cast<signed char>(b[8]);
  if (g < 3 || g > 50) b[8] = 22;
  {
    GCriticalSectionLock guard(&image.lock);
    std::memcpy(image.info, b, 9);
    image.width = w;
    image.height = h;
  }
  st.redisplay = true;
  // Bytes 22 and 0 give 22 and stop the page here, while 21 still decodes. The dimensions are
  // already stored, so the page has a size even when its content is skipped.
  if (b[4] + 256 * b[5] > 21) {
    // A newer page: nothing more of it is decoded.
    st.more = false;
    return;
  }
  {
    // The heading must be added before the INFO line, because the description is built up in
    // order.
    GString head;
    head.format("Nefo Page (%dx%d) :\n\n", w, h);
    GCriticalSectionLock guard(&image.lock);
    image.description += head;
  }
  add_description(image, line(" %0.1f Kb\t'%s'\tPage information.\n", size, st.chunk_id), st);
  st.more = true;
}

NefoDecoder::Step NefoDecoder::page_step(NefoImage& image) {
  if (!iff) G_THROW_KIND(Internal, "Nefo decoder: internal error");
  Step st;
  GString id;
  int size = iff->get_chunk(id);
  // The size is that of the next chunk; zero leads to the closing work below.
  if (size > 0) {
    st.chunk_id = id;
    st.more = true;
    int dpi = image.get_dpi();
    // The default serves only the resolutions quoted in the descriptions; the image's own value
    // isn't changed.
    if (dpi == 0) dpi = 300;
    int W = image.get_width(), H = image.get_height();
    if (id == "INFO") {
      decode_info(image, size, st);
      if (!st.more) return st; // the chunk stays open
    } else if (common_chunk(image, id, size, st)) {
    } else if (id == "BG44") {
      if (!W || !H) G_THROW("Nefo Decoder: Corrupted data (Missing INFO chunk)");
      {
        GCriticalSectionLock guard(&image.lock);
        if (image.background_pixmap) G_THROW("Nefo Decoder: Corrupted data (Duplicate BGxx chunk)");
      }
      // The first chunk creates the layer, and later ones refine the same object. It becomes bg44
      // only after its size has been accepted, so a failed first chunk leaves no half-made layer
      // behind.
      bool first = !bg44;
      GP<IWPixmap> bg = first ? GP<IWPixmap>(new IWPixmap()) : bg44;
      // A layer that belongs to no reduction of the page is refused before
      // its coefficients are allocated.
      bg->set_size_check([W, H](int w, int h) {
        if (!NefoImage::find_reduction(w, h, W, H))
          G_THROW("Nefo Decoder: Corrupted data (Incorrect size in BG44 chunk)\n");
      });
      refine(image, bg, first, [&] {
        if (bg->decode_chunk(*iff) == 0) bg->close_codec();
      });
      // The factor found here also scales the quoted resolution: at 300 dpi, a layer reduced by 3
      // is described as 100 dpi.
      const int r = NefoImage::find_reduction(bg->get_width(), bg->get_height(), W, H);
      if (!r) G_THROW("Nefo Decoder: Corrupted data (Incorrect size in BG44 chunk)\n");
      if (first) bg44 = bg;
      publish_background(image, shown_copy(bg));
      GString desc;
      desc.format(" %0.1f Kb\t'%s'\tIW44 background, %d dpi, part %d.\n", kb(size), id.c_str(),
                  dpi / r, bg->get_serial());
      add_description(image, desc, st);
      st.redisplay = true;
    } else if (id == "BGjp") {
      if (!W || !H) G_THROW("Nefo Decoder: Corrupted data (Missing INFO chunk)");
      // The background may be held as a finished layer, as the decoder's own object or as a
      // pixmap, so all three are tested before the chunk is accepted.
      if (image.get_background() || bg44)
        G_THROW("Nefo Decoder: Corrupted data (Duplicate BGxx chunk)");
      {
        GCriticalSectionLock guard(&image.lock);
        if (image.background_pixmap) G_THROW("Nefo Decoder: Corrupted data (Duplicate BGxx chunk)");
      }
      add_description(image, line(" %0.1f Kb\t'%s'\tJPEG background (OBSOLETE).\n", size, id), st);
      st.redisplay = true;
    } else if (id == "FG44") {
      if (!W || !H) G_THROW("Nefo Decoder: Corrupted data (Missing INFO chunk)");
      // A foreground can't be refined by later chunks, so a second one is an error, not a
      // continuation as with BG44.
      if (image.get_foreground()) G_THROW("Nefo Decoder: Corrupted data (Duplicate FGxx chunk)");
      GP<IWPixmap> fg = new IWPixmap();
      fg->set_size_check([W, H](int w, int h) {
        if (!NefoImage::find_reduction(w, h, W, H))
          G_THROW("Nefo Decoder: Corrupted data (Incorrect size in FG44 chunk)\n");
      });
      fg->decode_chunk(*iff);
      GP<GPixmap> pm = fg->get_pixmap();
      // If no pixmap results, the factor is 0 and the chunk is refused like one of the wrong size.
      int r = pm ? NefoImage::find_reduction(pm->columns(), pm->rows(), W, H) : 0;
      if (!r) G_THROW("Nefo Decoder: Corrupted data (Incorrect size in FG44 chunk)\n");
      {
        GCriticalSectionLock guard(&image.lock);
        image.foreground = pm;
      }
      GString desc;
      desc.format(" %0.1f Kb\t'%s'\tIW44 foreground, %d dpi.\n", kb(size), id.c_str(), dpi / r);
      add_description(image, desc, st);
      st.redisplay = true;
    } else if (id == "FGjp") {
      if (!W || !H) G_THROW("Nefo Decoder: Corrupted file (Missing INFO chunk)");
      if (image.get_foreground()) G_THROW("Nefo Decoder: Corrupted data (Duplicate FGxx chunk)");
      add_description(image, line(" %0.1f Kb\t'%s'\tJPEG foreground (OBSOLETE).\n", size, id), st);
      st.redisplay = true;
    } else if (id == "Sjbz") {
      if (!W || !H) G_THROW("Nefo Decoder: Corrupted file (Missing INFO chunk)");
      if (image.get_mask()) G_THROW("Nefo Decoder: Corrupted data (Duplicate Sxxx chunk)");
      GP<JB2Image> jb2 = new JB2Image();
      JB2Codec codec(*iff);
      codec.code(jb2);
      // The mask must have exactly the page's size; unlike the colour layers it may not be a
      // reduction. It is assigned to the image only after this test.
      if (jb2->get_width() != W || jb2->get_height() != H)
        G_THROW("Nefo Decoder: Corrupted data (JB2 Stencil size is incorrect)");
      {
        GCriticalSectionLock guard(&image.lock);
        image.mask = jb2;
      }
      GString desc;
      desc.format(" %0.1f Kb\t'%s'\tJB2 stencil, %d dpi.\n", kb(size), id.c_str(), dpi);
      add_description(image, desc, st);
      st.redisplay = true;
    } else if (id == "DIjp") {
      add_description(image, line(" %0.1f Kb\t'%s'\tJPEG delta (OBSOLETE).\n", size, id), st);
      st.redisplay = true;
    } else {
      // An unknown chunk isn't an error: it is listed in the description and its data are left
      // unread.
      add_description(image, line(" %0.1f Kb\t'%s'\tUnknown chunk.\n", size, id), st);
    }
    // Closing the chunk takes the parser past whatever wasn't read, so that the next call finds
    // the following chunk.
    iff->close_chunk();
    return st;
  }
  // The end of the page (a chunk of size 0 reads the same).
  {
    GCriticalSectionLock guard(&image.lock);
    if (bg44) {
      // Refining is over: the decoder's own image replaces the last copy.
      bg44->close_codec();
      image.background = bg44;
    }
  }
  int W = image.get_width(), H = image.get_height();
  if (W && H) {
    int file_size = iff->tell();
    image.file_size = file_size;
    GString tail;
    // The ratio compares three bytes per pixel with the bytes read: 2550 x 3300 pixels are
    // 25245000 bytes, and with 50490 bytes read the ratio is 500.0. A file size of zero gives 0.0
    // instead of a division by zero.
    tail.format("\nCompression ratio : %0.1f (%0.1f Kb)\n",
                file_size > 0 ? 3.0 * W * H / file_size : 0.0, kb(file_size));
    GCriticalSectionLock guard(&image.lock);
    image.description += tail;
  }
  // A default step has no chunk id or description and doesn't ask for another round, which ends
  // the loop in decode().
  return Step();
}

void NefoDecoder::publish_background(NefoImage& image, const GP<IWPixmap>& shown) {
  GCriticalSectionLock guard(&image.lock);
  image.background = shown;
}

GP<IWPixmap> NefoDecoder::shown_copy(const GP<IWPixmap>& bg) const {
  // A copy is made unless the owner says that it doesn't render during decoding. In that case the
  // image and the decoder share one object, which saves the copying. Without an owner the copy is
  // made as well.
  return owner && !owner->renders_while_decoding() ? bg : bg->snapshot();
}

void NefoDecoder::refine(NefoImage& image, const GP<IWPixmap>& bg, bool first,
                         const std::function<void()>& decode_chunk) {
  // The chunk refines the decoder's own image without the page's lock;
  // rendering meanwhile reads the copy published after the previous chunk,
  // so it never waits for a chunk to decode (or for its data to arrive).
  try {
    decode_chunk();
  } catch (...) {
    // What the failed chunk decoded stays visible.
    if (!first) publish_background(image, bg);
    // The exception goes on to the caller after the partial layer is published. A failed first
    // chunk publishes nothing, as its layer hasn't passed the size test that follows decoding.
    throw;
  }
}

// Handles an image without an INFO chunk: its dimensions come from the first chunk that decodes,
// and fixed values fill the rest of the info bytes.
NefoDecoder::Step NefoDecoder::image_step(NefoImage& image) {
  if (!iff) G_THROW_KIND(Internal, "Nefo decoder: internal error");
  Step st;
  GString id;
  int size = iff->get_chunk(id);
  if (size > 0) {
    st.chunk_id = id;
    st.more = true;
    if (id == "PM44" || id == "BM44") {
      bool first = !bg44;
      GP<IWPixmap> bg = first ? GP<IWPixmap>(new IWPixmap()) : bg44;
      // There is no page size to compare with, so the layer is held to the general pixel budget
      // instead.
      bg->set_size_check([](int w, int h) { g_check_pixel_budget(w, h, "Image"); });
      refine(image, bg, first, [&] { bg->decode_chunk(*iff); });
      GP<IWPixmap> shown = shown_copy(bg);
      {
        GCriticalSectionLock guard(&image.lock);
        image.background = shown;
        // The dimensions are set under the same lock as the first background, so a reader that
        // takes the lock sees both or neither.
        if (first) {
          bg44 = bg;
          image.width = bg->get_width();
          image.height = bg->get_height();
          // The bytes follow the INFO layout: version 20, resolution 100 + 256 * 0 = 100, and the
          // same default of 22 in the last byte.
          image.info[4] = 20;
          image.info[5] = 0;
          image.info[6] = 100;
          image.info[7] = 0;
          image.info[8] = 22;
          GString head;
          head.format("IW44 Image (%dx%d) :\n\n", bg->get_width(), bg->get_height());
          image.description += head;
        }
      }
      GString desc;
      desc.format(" %0.1f Kb\t'%s'\tIW44 image (part %d)\n", kb(size), id.c_str(),
                  bg->get_serial());
      add_description(image, desc, st);
      st.redisplay = true;
    } else if (!common_chunk(image, id, size, st)) {
      add_description(image, line(" %0.1f Kb\t'%s'\tUnknown chunk.\n", size, id), st);
    }
    iff->close_chunk();
    return st;
  }
  // Without any decoded layer there is no size to report, so the closing work is skipped.
  if (bg44) {
    {
      GCriticalSectionLock guard(&image.lock);
      // The codec is closed and the final layer put in place under one lock, so a reader that
      // holds it can't meet the layer halfway through the change.
      bg44->close_codec();
      image.background = bg44;
    }
    int file_size = iff->tell();
    image.file_size = file_size;
    int W = image.get_width(), H = image.get_height();
    GString tail;
    tail.format("\nCompression ratio : %0.1f  (%0.1f Kb)\n",
                file_size > 0 ? 3.0 * W * H / file_size : 0.0, kb(file_size));
    GCriticalSectionLock guard(&image.lock);
    image.description += tail;
  }
  // Unlike a page, an image ends with a named step that asks for a last redisplay. Its `more` flag
  // keeps the default value, so the loop in decode() stops after it.
  st.chunk_id = "PM44";
  st.redisplay = true;
  return st;
}

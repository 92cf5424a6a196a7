// Fills a NefoImage chunk by chunk from one file's data while the data
// arrive, telling its owner what each step did.
#pragma once

#include "core/GString.h"
#include "document/NefoImage.h"
#include "io/ByteStream.h"
#include "io/GURL.h"
#include "io/IFFByteStream.h"

#include <functional>
#include <memory>
#include <string>

// What the decoder needs of the file it decodes (NefoFile in the document
// model; tests may supply their own).
class NefoDecodeOwner {
public:
  virtual ~NefoDecodeOwner() noexcept(false) = default;
  virtual GURL get_url() const = 0;
  // False when there is no document to resolve includes.
  virtual bool has_document() const = 0;
  virtual void decoder_redisplay() = 0;
  virtual void decoder_chunk_description(const GString& text) = 0;
  virtual void decoder_chunk_decoded(const GString& chunk_id) = 0;
  virtual void decoder_include(const GURL& url) = 0;
  // False when the document may not read the file at `url` (it reads only
  // its own data).
  virtual bool may_read(const GURL&) const { return true; }
  virtual void decoder_error(const GString& message) = 0;
  // False when nothing reads the page until decoding ends (one thread
  // decodes and then renders): the decoder then refines the page's own
  // background instead of publishing a copy after each chunk.
  virtual bool renders_while_decoding() const { return true; }
};

class NefoDecoder {
public:
  NefoDecoder(ByteStream& data, NefoDecodeOwner* owner);
  NefoDecoder(const NefoDecoder&) = delete;
  NefoDecoder& operator=(const NefoDecoder&) = delete;

  // Decodes every chunk into `image`; errors are raised as GException and
  // the image keeps what was decoded before.
  void decode(NefoImage& image);

private:
  struct Step {
    GString chunk_id;
    GString description;
    bool redisplay = false;
    bool more = false;
  };
  ByteStream& data;
  NefoDecodeOwner* owner;
  std::unique_ptr<IFFByteStream> iff;
  // The background being refined. The page shows a copy of it while more
  // chunks may come, and the image itself once the page has ended.
  GP<IWPixmap> bg44;

  Step step(NefoImage& image);
  Step page_step(NefoImage& image);
  Step image_step(NefoImage& image);
  bool common_chunk(NefoImage& image, const GString& id, int size, Step& st);
  void decode_info(NefoImage& image, int size, Step& st);
  std::string read_text();
  void add_description(NefoImage& image, const GString& line, Step& st);
  void end_description(NefoImage& image, const char* format);
  void refine(NefoImage& image, const GP<IWPixmap>& bg, bool first,
              const std::function<void()>& decode_chunk);
  static void publish_background(NefoImage& image, const GP<IWPixmap>& shown);
  // What the page shows of `bg` until the next chunk refines it.
  GP<IWPixmap> shown_copy(const GP<IWPixmap>& bg) const;
};

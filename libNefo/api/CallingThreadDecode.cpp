/*
 * Runs the decoder over the stream with an owner that only takes notes, then judges the outcome
 * from them. An include is not followed here, only flagged, and the flag is read once the decoder
 * has returned or thrown. A null result sends the caller to the threaded model.
 */
#include "api/CallingThreadDecode.h"

#include "api/FailureMessage.h"
#include "document/NefoDecoder.h"

#include <string>
#include <vector>

namespace {

// Records what the decoder reports: the includes it meets, the errors and
// the progress through the data.
class CallingThreadOwner : public NefoDecodeOwner {
public:
  CallingThreadOwner(const GURL& url, ByteStream& data, const std::function<void(float)>& progress)
      : url(url), data(data), progress(progress) {}

  GURL get_url() const override { return url; }
  bool has_document() const override { return true; }
  void decoder_redisplay() override {}
  void decoder_chunk_description(const GString&) override {}
  void decoder_chunk_decoded(const GString&) override {
    // A size of 0 would divide by zero. With size 2000 and the stream at 500, this reports 0.25.
    if (!progress || size <= 0) return;
    progress(static_cast<float>(data.tell()) / static_cast<float>(size));
  }
  void decoder_include(const GURL&) override { includes = true; }
  bool renders_while_decoding() const override { return false; }
  void decoder_error(const GString& message) override { errors.emplace_back(message.c_str()); }

  const GURL url;
  ByteStream& data;
  const std::function<void(float)>& progress;
  long long size = 0;
  bool includes = false;
  std::vector<std::string> errors;
};

} // namespace

GP<NefoImage> decode_on_calling_thread(const GURL& url, const GP<DataPoolByteStream>& data,
                                       int size, const std::function<void(float)>& progress,
                                       GP<NefoImage>& partial) {
  if (!data) return nullptr;
  CallingThreadOwner owner(url, *data, progress);
  owner.size = size;
  GP<NefoImage> image = new NefoImage();
  try {
    NefoDecoder decoder(*data, &owner);
    decoder.decode(*image);
  } catch (const GException& ex) {
    // Tested before `partial` is set, because a page with includes is decoded again elsewhere and
    // this failure does not count.
    if (owner.includes) return nullptr;
    partial = image;
    const std::string message = failure_message(owner.errors, image.get());
    // With no message beyond the page's warnings, the original exception goes on unchanged, with
    // `partial` already set.
    if (message.empty()) throw;
    throw GException(ex.kind(), message.c_str(), ex.get_file(), ex.get_line());
  }
  if (owner.includes) return nullptr;
  GP<NefoNavDir> dir = image->get_directory();
  // A directory that lists no pages does not stop the page from standing alone.
  if (dir && dir->get_pages_num() > 0) return nullptr;
  if (progress) progress(1.0f);
  return image;
}

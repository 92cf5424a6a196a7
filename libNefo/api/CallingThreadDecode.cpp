#include "api/CallingThreadDecode.h"

#include "document/NefoDecoder.h"

#include <string>

namespace {

// Records what the decoder reports: the includes it meets, the first error
// and the progress through the data.
class CallingThreadOwner : public NefoDecodeOwner {
public:
  CallingThreadOwner(const GURL& url, ByteStream& data, const std::function<void(float)>& progress)
      : url(url), data(data), progress(progress) {}

  GURL get_url() const override { return url; }
  bool has_document() const override { return true; }
  void decoder_redisplay() override {}
  void decoder_chunk_description(const GString&) override {}
  void decoder_chunk_decoded(const GString&) override {
    if (!progress || size <= 0) return;
    progress(static_cast<float>(data.tell()) / static_cast<float>(size));
  }
  void decoder_include(const GURL&) override { includes = true; }
  bool renders_while_decoding() const override { return false; }
  void decoder_error(const GString& message) override {
    if (first_error.empty()) first_error = message.c_str();
  }

  const GURL url;
  ByteStream& data;
  const std::function<void(float)>& progress;
  long long size = 0;
  bool includes = false;
  std::string first_error;
};

} // namespace

GP<NefoImage> decode_on_calling_thread(const GURL& url, const GP<DataPoolByteStream>& data,
                                       int size, const std::function<void(float)>& progress) {
  if (!data) return nullptr;
  CallingThreadOwner owner(url, *data, progress);
  owner.size = size;
  GP<NefoImage> image = new NefoImage();
  try {
    NefoDecoder decoder(*data, &owner);
    decoder.decode(*image);
  } catch (const GException& ex) {
    if (owner.includes) return nullptr;
    if (owner.first_error.empty()) throw;
    throw GException(ex.kind(), owner.first_error.c_str(), ex.get_file(), ex.get_line());
  }
  if (owner.includes) return nullptr;
  GP<NefoNavDir> dir = image->get_directory();
  if (dir && dir->get_pages_num() > 0) return nullptr;
  if (progress) progress(1.0f);
  return image;
}

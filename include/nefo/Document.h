// Reading Nefo documents: open a file or bytes, decode a page, render it
// (or a part of it, reduced or scaled, in a display mode) into your buffer,
// read its annotations. No call throws: each returns an Error that is false
// on success and otherwise says what kind of failure it was, with the
// library's message.
//
//   std::unique_ptr<nefo::Document> doc;
//   if (nefo::Error e = nefo::Document::open("scan.nefo", doc)) return fail(e.message);
//   nefo::RenderRequest request;           // the whole page, in colour
//   request.reduction = 2;                 // at half size
//   nefo::PageSize size;
//   if (nefo::Error e = doc->render_size(0, request, size)) return fail(e.message);
//   std::vector<uint8_t> rgb(size_t(size.width) * size.height * 3);
//   if (nefo::Error e = doc->render(0, request, rgb.data(), size.width * 3)) ...
//
// A document opened from complete data decodes its pages on the calling
// thread when they stand alone; pages of a bundle, and pages that include
// other files, are decoded on the document model's threads while the call
// waits. A Document is used from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nefo {

enum class ErrorKind {
  none,
  stopped,      // the work was asked to stop
  end_of_data,  // the data end before what they announce
  not_found,    // no such file, page or included file
  corrupt_data, // the data break the format's rules
  unsupported,  // valid data this library does not handle
  out_of_memory,
  input_output, // the system refused a read, write or open
  internal,     // a fault of the library
  bad_argument, // the call's arguments are out of range
};

// "stopped", "end of data", ...
const char* error_kind_name(ErrorKind kind);

struct Error {
  ErrorKind kind = ErrorKind::none;
  std::string message;
  explicit operator bool() const { return kind != ErrorKind::none; }
};

// What a render shows: the composed page, only its mask (black and white),
// only the background or only the foreground colours.
enum class DisplayMode { color, black_and_white, background, foreground };

// The samples written to the caller's buffer.
enum class PixelFormat {
  rgb,  // 3 bytes a pixel
  gray, // 1 byte a pixel, 0 black
  // 1 byte a pixel: for a mask, the raw count of black in each reduced
  // pixel (0 white, up to PageSize::mask_levels); colour as `gray`.
  mask_counts,
};

// A rectangle of the rendered page, from its top-left corner.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct RenderRequest {
  DisplayMode mode = DisplayMode::color;
  // A colour render of a page that has only a mask shows the mask.
  bool mask_when_no_color = true;
  // The page reduced by this factor (1..), unless a size is given.
  int reduction = 1;
  // The whole page scaled to this size; 0 x 0 to use the reduction.
  int width = 0, height = 0;
  // The part wanted, in the pixels of the reduced or scaled page; none
  // means all of it.
  std::optional<Rect> rect;
  // Gamma correction of colour layers; 0 keeps the stored colours.
  double gamma = 0;
  PixelFormat format = PixelFormat::rgb;
};

// The size of a render, and whether its samples come from the mask.
struct PageSize {
  int width = 0, height = 0;
  bool from_mask = false;
  int mask_levels = 0;  // gray levels of the mask render minus one
  bool nothing = false; // the page has nothing to show in this mode
  // Rows of a band for render_rows() that keep memory low at little cost.
  int band_rows = 0;
};

struct PageInfo {
  int width = 0, height = 0;
  int dpi = 0;
  int version = 0; // minor + 256 * major
  double gamma = 0;
};

// Called with the part of the page decoded so far (0..1), on the thread that
// called decode().
using Progress = std::function<void(float done)>;

// What a document may read besides its own bytes.
struct OpenOptions {
  // Pages may include other files, looked for beside the document. False
  // reads nothing but the document: a page shows without its includes (each
  // one refused is a warning of the page). For previews of files from
  // anywhere.
  bool read_included_files = true;
};

class Document {
public:
  static Error open(const std::string& path, std::unique_ptr<Document>& document,
                    const OpenOptions& options = {});
  // The bytes are copied; `name` is the file name that includes are
  // resolved against (they cannot be found from memory).
  static Error open(const void* data, size_t size, std::unique_ptr<Document>& document,
                    const std::string& name = "memory.nefo", const OpenOptions& options = {});
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  Error page_count(int& count);
  // The name of the page's file inside a bundle; empty for a document of
  // one file.
  Error page_name(int page, std::string& name);
  // Decodes page `page` (from 0) unless it is decoded already.
  Error decode(int page, const Progress& progress = {});
  Error info(int page, PageInfo& info);
  // The page's annotation text (empty when it has none).
  Error annotations(int page, std::string& text);
  // What decoding the page found wrong without failing it (an include that
  // was refused, damaged annotation text), one message each.
  Error warnings(int page, std::vector<std::string>& list);
  // The page description (the chunks and what they hold).
  Error description(int page, std::string& text);
  // A page that fails to decode still gives the warnings and the description
  // of what was decoded before the failure: `list` and `text` are filled and
  // the decoding's error is returned. Other calls fill nothing on failure.

  // Replaces the page's annotation text (empty removes it). The text is
  // stored as given: check it first if it comes from a user.
  Error set_annotations(int page, const std::string& text);
  // Writes the document, with the annotations set since it was opened, to
  // `path`. The bytes go to a temporary file in the same folder, which is
  // flushed and then renamed over `path`: a failure leaves `path` as it was.
  Error save(const std::string& path);

  // What render() and render_rows() will write for this request.
  Error render_size(int page, const RenderRequest& request, PageSize& size);
  // Renders into `pixels`, top row first, `stride` bytes between rows.
  Error render(int page, const RenderRequest& request, uint8_t* pixels, size_t stride);
  // Renders rows [top, top + count) of the request's area, so that a large
  // render can be written band by band (of PageSize::band_rows, say) without
  // the whole image in memory. The rows are exactly those of render(): the
  // band is rendered with the rows around it that decide its pixels.
  Error render_rows(int page, const RenderRequest& request, int top, int count, uint8_t* pixels,
                    size_t stride);

  struct Impl;

private:
  explicit Document(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl;
};

} // namespace nefo

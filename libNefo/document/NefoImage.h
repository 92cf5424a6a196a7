// A decoded page: size, resolution, gamma, layers, annotation text,
// navigation directory and description, rendered at any reduction over any
// rectangle. Filled chunk by chunk by NefoDecoder while the view may render
// it from another thread.
#pragma once

#include "codec/IWPixmap.h"
#include "codec/JB2Image.h"
#include "core/GString.h"
#include "core/GThreads.h"
#include "document/NefoNavDir.h"
#include "image/GBitmap.h"
#include "image/GPixmap.h"
#include "image/GRect.h"

#include <atomic>

class NefoFile;

class NefoImage : public GPEnabled {
public:
  NefoImage();

  int get_width() const { return width.load(); }
  int get_height() const { return height.load(); }
  // minor + 256 * major.
  int get_version() const;
  // The resolution (300 when the page gave none).
  int get_dpi() const;
  // Byte 8 / 10, or 2.2 when it is 0.
  double get_gamma() const;
  GString get_mimetype() const;
  GString get_annotation() const;
  // Stores new annotation text (the application's edit): marks the image's
  // annotations as changed.
  void set_annotation(const GString& text);
  GP<NefoNavDir> get_directory() const;
  int get_file_size() const { return file_size.load(); }
  // The description with its tab-separated columns aligned.
  GString get_description() const;
  // The description as built, tabs included.
  GString get_raw_description() const;
  // What the decoding of this page (and of the files it includes) found wrong
  // without failing the page, e.g. an include that was refused; one message
  // per entry, in the order they were found.
  GList<GString> get_warnings() const;
  void add_warning(const GString& message);

  // The layers as they stand (copies of the references, taken under the
  // image's lock).
  GP<IWPixmap> get_background() const;
  GP<JB2Image> get_mask() const;
  GP<GPixmap> get_foreground() const;

  // Subsample forms: rect in pixels of the page reduced by subsample.
  GP<GPixmap> get_pixmap(const GRect& rect, int subsample, double gamma) const;
  GP<GBitmap> get_bitmap(const GRect& rect, int subsample, int align = 1) const;
  GP<GPixmap> get_bg_pixmap(const GRect& rect, int subsample, double gamma) const;
  GP<GPixmap> get_fg_pixmap(const GRect& rect, int subsample, double gamma) const;
  bool stencil(GPixmap* target, const GRect& rect, int subsample, double gamma) const;

  // Scaled forms: `all` is the whole page on the device, rect the part
  // wanted, both in device pixels.
  GP<GPixmap> get_pixmap(const GRect& rect, const GRect& all, double gamma) const;
  GP<GBitmap> get_bitmap(const GRect& rect, const GRect& all, int align = 1) const;
  GP<GPixmap> get_bg_pixmap(const GRect& rect, const GRect& all, double gamma) const;
  GP<GPixmap> get_fg_pixmap(const GRect& rect, const GRect& all, double gamma) const;

  // Takes over the layers and directory that `other` has, and adds its
  // warnings to this image's.
  void merge(const NefoImage* other);
  // Back to the state of a new image (the owner stays).
  void reset();

  // The colour correction a render with this gamma applies to the colour
  // layers (1 for none).
  double correction(double gamma) const;

  // The smallest r in 1..12 with w = ceil(W / r) and h = ceil(H / r), or 0.
  static int find_reduction(int w, int h, int W, int H);

  // Set by the application when it stores new annotation text.
  std::atomic<int> annotations_changed{0};
  // Set by the decoder when the stored annotation text is damaged (it holds
  // a NUL byte): the page's annotations are then read-only. Cleared when new
  // text is stored.
  std::atomic<int> annotation_damaged{0};

private:
  friend class NefoDecoder;
  friend class NefoFile;     // sets owner_file
  friend class NefoDocument; // finds the file of an image (file_of)
  // The file that made this image (not owned; NefoDocument::file_of gives
  // it while the document holds it).
  std::atomic<NefoFile*> owner_file{nullptr};
  // Guards every field below; the decoder holds it while it refines the
  // background, renderings hold it while they read the background.
  mutable GCriticalSection lock;
  unsigned char info[9];
  std::atomic<int> width{0}, height{0};
  GP<GPixmap> background_pixmap;
  GP<IWPixmap> background;
  GP<JB2Image> mask;
  GP<GPixmap> foreground;
  GString annotation;
  GP<NefoNavDir> directory;
  GString mime_type;
  GString description;
  GList<GString> warnings;
  std::atomic<int> file_size{0};

  void init_fields();
  enum class Layer { all, bg, fg };
  GP<GPixmap> scaled_pixmap(const GRect& rect, const GRect& all, double gamma, Layer layer) const;
  GP<GPixmap> subsample_pixmap(const GRect& rect, int subsample, double gamma, Layer layer) const;
};

#include "nefo/Document.h"

#include "api/CallingThreadDecode.h"
#include "api/ErrorOf.h"
#include "api/PageRender.h"
#include "api/PageWaiter.h"
#include "document/AnnotationChunk.h"
#include "document/GBSTranslator.h"
#include "document/NefoDocument.h"
#include "io/AtomicFileWriter.h"
#include "io/DataPoolByteStream.h"
#include "io/GOS.h"
#include "io/StdioByteStream.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

namespace nefo {

namespace {

// Runs `f`, turning whatever it throws into an Error.
template <class F> Error guarded(F&& f) {
  try {
    return f();
  } catch (const GException& ex) {
    return error_of(ex);
  } catch (const std::bad_alloc&) {
    return {ErrorKind::out_of_memory, GException::outofmemory};
  } catch (const std::exception& ex) {
    return {ErrorKind::internal, ex.what()};
  }
}

Error bad_page(int page, int count) {
  return {ErrorKind::bad_argument, "Page " + std::to_string(page) + " is not in the document (" +
                                       std::to_string(count) + " page(s))"};
}

} // namespace

const char* error_kind_name(ErrorKind kind) {
  switch (kind) {
  case ErrorKind::none:
    return "none";
  case ErrorKind::bad_argument:
    return "bad argument";
  case ErrorKind::stopped:
    return g_error_kind_name(GErrorKind::Stopped);
  case ErrorKind::end_of_data:
    return g_error_kind_name(GErrorKind::EndOfData);
  case ErrorKind::not_found:
    return g_error_kind_name(GErrorKind::NotFound);
  case ErrorKind::corrupt_data:
    return g_error_kind_name(GErrorKind::CorruptData);
  case ErrorKind::unsupported:
    return g_error_kind_name(GErrorKind::Unsupported);
  case ErrorKind::out_of_memory:
    return g_error_kind_name(GErrorKind::OutOfMemory);
  case ErrorKind::input_output:
    return g_error_kind_name(GErrorKind::InputOutput);
  case ErrorKind::internal:
    return g_error_kind_name(GErrorKind::Internal);
  }
  return "internal";
}

// The document's data are complete from the start. A page that stands on its
// own (no bundle, no includes, no directory of other pages) is decoded on the
// calling thread; anything else goes to the threaded document model, which
// finds included files and bundle members.
struct Document::Impl {
  GURL url;
  OpenOptions options;
  GP<DataPool> pool;
  // The calling-thread form: tried once, kept when the page stands alone
  // (decoded, or failed with `direct_error` after decoding `direct` so far).
  bool direct_tried = false, direct_applies = false, direct_failed = false;
  GP<NefoImage> direct;
  GException direct_error;
  // The threaded form, made when the direct one does not apply.
  GP<NefoDocument> doc;
  PageWaiter waiter;
  std::vector<GP<NefoImage>> pages;
  // A render being read band by band.
  KeptRows kept;

  ~Impl() {
    if (doc) {
      doc->detach(&waiter);
      doc->stop(true);
    }
  }

  NefoDocument& threaded() {
    if (!doc) {
      doc = NefoDocument::create(url, pool);
      doc->set_reads_other_files(options.read_included_files);
      doc->attach(&waiter);
    }
    return *doc;
  }

  // True when the page stands alone and was decoded (or failed) here.
  bool try_direct(const Progress& progress) {
    if (!direct_tried) {
      direct_tried = true;
      GBSTranslator translator(url, pool);
      if (!translator.is_bundle()) {
        GP<NefoImage> partial;
        try {
          direct = decode_on_calling_thread(url, translator.get_stream(url), pool->get_size(),
                                            progress, partial);
          direct_applies = direct != nullptr;
        } catch (const GException& ex) {
          direct_applies = direct_failed = true;
          direct_error = ex;
          direct = partial;
        }
      }
    }
    return direct_applies;
  }

  int count() {
    if (try_direct({})) return 1; // a page that fails to decode still counts
    NefoDocument& d = threaded();
    // A bundle's page list comes with its first page.
    if (pages.empty()) {
      GP<NefoImage> first;
      GException failure; // the page's own calls report it
      if (waiter.load(d, 0, {}, first, failure)) pages.push_back(first);
    }
    return d.get_pages_num();
  }

  // The page, decoded or as far as its decoding went (possibly null) when
  // it failed with `failure`. Pages out of range throw their Error.
  GP<NefoImage> outcome(int number, const Progress& progress, std::optional<GException>& failure) {
    failure.reset();
    if (number < 0) throw Error(bad_page(number, count()));
    const bool decoded_before = direct_tried;
    if (try_direct(progress)) {
      if (number != 0) throw Error(bad_page(number, 1));
      if (direct_failed) {
        failure = direct_error;
      } else if (decoded_before && progress) {
        progress(1.0f);
      }
      return direct;
    }
    const int n = count();
    if (number >= n) throw Error(bad_page(number, n));
    if (static_cast<size_t>(number) < pages.size() && pages[number]) {
      if (progress) progress(1.0f);
      return pages[number];
    }
    GP<NefoImage> image;
    GException error;
    if (!waiter.load(threaded(), number, progress, image, error)) {
      failure = error;
      return image;
    }
    if (pages.size() <= static_cast<size_t>(number)) pages.resize(number + 1);
    pages[number] = image;
    return image;
  }

  // The decoded page; throws the decoding's error.
  GP<NefoImage> page(int number, const Progress& progress) {
    std::optional<GException> failure;
    GP<NefoImage> image = outcome(number, progress, failure);
    if (failure) throw *failure;
    return image;
  }

  // Runs `f` with the decoded page; every failure becomes the call's Error.
  template <class F> Error with_page(int number, F&& f) {
    try {
      return guarded([&]() -> Error {
        GP<NefoImage> image = page(number, {});
        return f(*image);
      });
    } catch (const Error& e) {
      return e;
    }
  }

  // Runs `f` with the page also when its decoding failed (with what was
  // decoded before); the failure is then the call's Error.
  template <class F> Error with_page_or_partial(int number, F&& f) {
    try {
      return guarded([&]() -> Error {
        std::optional<GException> failure;
        GP<NefoImage> image = outcome(number, {}, failure);
        if (image) {
          if (Error e = f(*image)) return e;
        }
        if (failure) throw *failure;
        return {};
      });
    } catch (const Error& e) {
      return e;
    }
  }

  // The document's bytes with the annotations set since it was opened.
  GP<GCArray> bytes_to_save() {
    if (try_direct({})) {
      if (direct_failed || !direct) throw direct_error;
      // The page's own bytes, as its file in the document model gives them.
      GBSTranslator translator(url, pool);
      GP<DataPoolByteStream> file = translator.get_stream(url);
      const GString text = direct->get_annotation();
      if (!text.is_empty() || direct->annotations_changed)
        return with_annotation_chunk(*file, text);
      int length = file->get_length();
      if (length < 0) length = std::max(0, pool->get_size() - file->get_start());
      GP<GCArray> bytes = new GCArray(length);
      if (file->readall(bytes->data(), length) < length) G_THROW_KIND(EndOfData, "EOF");
      return bytes;
    }
    NefoDocument& d = threaded();
    if (d.is_bundle()) return d.get_document_data(true);
    page(0, {});
    GP<NefoFile> file = d.get_file(d.page_to_url(0));
    if (!file) G_THROW("The page's file is not known to the document.");
    return file->get_data(true);
  }
};

Document::Document(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
Document::~Document() = default;

Error Document::open(const std::string& path, std::unique_ptr<Document>& document,
                     const OpenOptions& options) {
  return guarded([&]() -> Error {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->pool = new DataPool();
    {
      StdioByteStream file(path.c_str(), "rb");
      char buffer[65536];
      int got;
      while ((got = file.read(buffer, sizeof(buffer))) > 0) impl->pool->addData(buffer, got);
    }
    impl->pool->setEof();
    impl->url = GOS::file_to_url(GOS::absolute_path(path.c_str()));
    document.reset(new Document(std::move(impl)));
    return {};
  });
}

Error Document::open(const void* data, size_t size, std::unique_ptr<Document>& document,
                     const std::string& name, const OpenOptions& options) {
  if (!data && size) return {ErrorKind::bad_argument, "No data"};
  if (size > 0x7fffffff) return {ErrorKind::out_of_memory, GException::outofmemory};
  return guarded([&]() -> Error {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->pool = new DataPool();
    if (size) impl->pool->addData(data, static_cast<int>(size));
    impl->pool->setEof();
    impl->url = GOS::file_to_url(GOS::absolute_path(name.c_str()));
    document.reset(new Document(std::move(impl)));
    return {};
  });
}

Error Document::page_count(int& count) {
  try {
    return guarded([&]() -> Error {
      count = impl->count();
      return {};
    });
  } catch (const Error& e) {
    return e;
  }
}

Error Document::decode(int page, const Progress& progress) {
  try {
    return guarded([&]() -> Error {
      impl->page(page, progress);
      return {};
    });
  } catch (const Error& e) {
    return e;
  }
}

Error Document::page_name(int page, std::string& name) {
  int count = 0;
  if (Error e = page_count(count)) return e;
  if (page < 0 || page >= count) return bad_page(page, count);
  return guarded([&]() -> Error {
    if (impl->direct_applies || !impl->doc->is_bundle()) {
      name.clear();
      return {};
    }
    name = impl->doc->get_navdir()->page_to_name(page).c_str();
    return {};
  });
}

Error Document::info(int page, PageInfo& info) {
  return impl->with_page(page, [&](NefoImage& image) -> Error {
    info.width = image.get_width();
    info.height = image.get_height();
    info.dpi = image.get_dpi();
    info.version = image.get_version();
    info.gamma = image.get_gamma();
    return {};
  });
}

Error Document::annotations(int page, std::string& text) {
  return impl->with_page(page, [&](NefoImage& image) -> Error {
    text = image.get_annotation().c_str();
    return {};
  });
}

Error Document::warnings(int page, std::vector<std::string>& list) {
  return impl->with_page_or_partial(page, [&](NefoImage& image) -> Error {
    list.clear();
    GList<GString> found = image.get_warnings();
    for (GPosition pos = found.firstpos(); pos; ++pos) list.emplace_back(found[pos].c_str());
    return {};
  });
}

Error Document::description(int page, std::string& text) {
  return impl->with_page_or_partial(page, [&](NefoImage& image) -> Error {
    text = image.get_description().c_str();
    return {};
  });
}

Error Document::set_annotations(int page, const std::string& text) {
  return impl->with_page(page, [&](NefoImage& image) -> Error {
    image.set_annotation(GString(text.data(), static_cast<int>(text.size())));
    return {};
  });
}

Error Document::save(const std::string& path) {
  try {
    return guarded([&]() -> Error {
      GP<GCArray> bytes = impl->bytes_to_save();
      write_file_atomically(path.c_str(), bytes->data(), bytes->size());
      return {};
    });
  } catch (const Error& e) {
    return e;
  }
}

Error Document::render_size(int page, const RenderRequest& request, PageSize& size) {
  return impl->with_page(page, [&](NefoImage& image) -> Error {
    PageRender render(image, request);
    if (Error e = render.check()) return e;
    size = render.size();
    return {};
  });
}

Error Document::render(int page, const RenderRequest& request, uint8_t* pixels, size_t stride) {
  return impl->with_page(page, [&](NefoImage& image) -> Error {
    PageRender render(image, request);
    if (Error e = render.check()) return e;
    return render.rows(0, render.size().height, pixels, stride);
  });
}

Error Document::render_rows(int page, const RenderRequest& request, int top, int count,
                            uint8_t* pixels, size_t stride) {
  return impl->with_page(page, [&](NefoImage& image) -> Error {
    PageRender render(image, request, &impl->kept);
    if (Error e = render.check()) return e;
    return render.rows(top, count, pixels, stride);
  });
}

} // namespace nefo

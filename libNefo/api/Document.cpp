#include "nefo/Document.h"

#include "api/CallingThreadDecode.h"
#include "api/ErrorOf.h"
#include "api/PageRender.h"
#include "api/PageWaiter.h"
#include "document/GBSTranslator.h"
#include "document/NefoDocument.h"
#include "io/GOS.h"
#include "io/StdioByteStream.h"

#include <new>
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
  // (decoded, or failed with `direct_error`).
  bool direct_tried = false, direct_applies = false;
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

  // True when the page stands alone and was decoded here (its failure is
  // thrown).
  bool try_direct(const Progress& progress) {
    if (!direct_tried) {
      direct_tried = true;
      GBSTranslator translator(url, pool);
      if (!translator.is_bundle()) {
        try {
          direct =
              decode_on_calling_thread(url, translator.get_stream(url), pool->get_size(), progress);
          direct_applies = direct != nullptr;
        } catch (const GException& ex) {
          direct_applies = true;
          direct_error = ex;
        }
      }
    }
    if (direct_applies && !direct) throw direct_error;
    return direct_applies;
  }

  int count() {
    try {
      if (try_direct({})) return 1;
    } catch (const GException&) {
      return 1; // a page that fails to decode still counts
    }
    NefoDocument& d = threaded();
    // A bundle's page list comes with its first page.
    GException ignored;
    waiter.load(d, 0, {}, ignored);
    return d.get_pages_num();
  }

  // The decoded page; throws the decoding's error.
  GP<NefoImage> page(int number, const Progress& progress) {
    if (number < 0) throw Error(bad_page(number, count()));
    const bool decoded_before = direct_tried;
    if (try_direct(progress)) {
      if (number != 0) throw Error(bad_page(number, 1));
      if (decoded_before && progress) progress(1.0f);
      return direct;
    }
    const int n = count();
    if (number >= n) throw Error(bad_page(number, n));
    if (static_cast<size_t>(number) < pages.size() && pages[number]) {
      if (progress) progress(1.0f);
      return pages[number];
    }
    GException error;
    GP<NefoImage> image = waiter.load(threaded(), number, progress, error);
    if (!image) throw error;
    if (pages.size() <= static_cast<size_t>(number)) pages.resize(number + 1);
    pages[number] = image;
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
  return impl->with_page(page, [&](NefoImage& image) -> Error {
    list.clear();
    GList<GString> found = image.get_warnings();
    for (GPosition pos = found.firstpos(); pos; ++pos) list.emplace_back(found[pos].c_str());
    return {};
  });
}

Error Document::description(int page, std::string& text) {
  return impl->with_page(page, [&](NefoImage& image) -> Error {
    text = image.get_description().c_str();
    return {};
  });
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

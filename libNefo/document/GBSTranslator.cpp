/*
 * Decides whether a document's main data form a bundle and maps URLs to the data behind them. The
 * constructor walks the top-level chunks once, and what it finds (the directory, the first page's
 * name and the bundle flag) drives the later calls. A request for a stream is tried as a bundle
 * member first, then as the main data, then as another local file. The name and URL conversions
 * take no lock themselves, so the methods that hold it can call them.
 */
#include "document/GBSTranslator.h"

#include "document/NefoNames.h"
#include "io/GOS.h"
#include "io/IFFByteStream.h"
#include "io/StdioByteStream.h"

#include <sys/stat.h>

GBSTranslator::GBSTranslator(const GURL& url, const GP<DataPool>& pool) : url(url), pool(pool) {
  examine();
}

void GBSTranslator::examine() {
  GCriticalSectionLock guard(&lock);
  try {
    DataPoolByteStream data(pool);
    IFFByteStream iff(data);
    GString id;
    int size = iff.get_chunk(id);
    // Data in which no chunk opens leave the bundle flag false, so the main URL then stands for
    // the main page.
    if (iff.depth() == 0) return;
    // Any size in the 32-bit signed range is accepted: large bundles open.
    if (size < 0) G_THROW("The main stream is not IFF stream.");
    if (id != "FORM:NEFM") return;
    int first_page = -1;
    bool have_dir = false;
    for (;;) {
      int raw_offset = 0;
      iff.get_chunk(id, &raw_offset);
      // A depth below 2 means that no further child of the outer FORM was opened, so the list of
      // chunks is at its end.
      if (iff.depth() < 2) break;
      if (id == "DIR0") {
        dir.decode(iff);
        have_dir = dir.get_files_num() > 0;
        // The directory and the first page may come in either order, and the walk ends as soon as
        // it has both, without reading through the remaining pages.
        if (first_page >= 0) break;
      } else if (first_page < 0 && (id == "FORM:NEFO" || id == "FORM:PM44" || id == "FORM:BM44")) {
        // The offset is kept because the chunk itself carries no file name: a page reported at 60
        // is matched below with the directory entry whose offset is 60.
        first_page = raw_offset;
        if (have_dir) break;
      }
      iff.close_chunk();
    }
    if (!have_dir) G_THROW("Didn't manage to find DIR0 chunk in given NEFM stream.");
    if (first_page < 0) G_THROW("This document does not contain any NEFO pages.");
    for (GPosition p = dir.get_files().firstpos(); p; ++p) {
      if (dir.get_files()[p]->offset == first_page) {
        first_name = dir.get_files()[p]->name;
        // The flag is set last, once the name is known. Data that end early may leave a filled
        // directory, but never a bundle without a first page.
        bundle = true;
        return;
      }
    }
    G_THROW("Failed to guess the name of the first NEFO page in this document.");
  } catch (const GException& ex) {
    // A main stream that ends early leaves what was found so far.
    if (!ex.is(GErrorKind::EndOfData)) throw;
  }
}

GURL GBSTranslator::get_main_url() {
  GCriticalSectionLock guard(&lock);
  return bundle ? name_to_url(first_name) : url;
}

bool GBSTranslator::is_in_bundle(const GURL& u) const {
  return bundle && u.base() == url;
}

GURL GBSTranslator::name_to_url(const GString& name) const {
  if (!bundle) G_THROW("Internal error: name2URL() may be used only with Nefm files.");
  return NefoNames::join(url, name);
}

GString GBSTranslator::url_to_name(const GURL& u) const {
  if (!bundle) G_THROW("Internal error: url2Name() may be used only with Nefm files.");
  // A URL that doesn't lie directly under the main URL gives an empty name, not an error.
  if (u.base() != url) return GString();
  return NefoNames::decode(u.name());
}

NefmDir0 GBSTranslator::get_dir() {
  GCriticalSectionLock guard(&lock);
  return dir;
}

GP<DataPoolByteStream> GBSTranslator::get_stream(const GURL& u) {
  GCriticalSectionLock guard(&lock);
  if (is_in_bundle(u)) {
    GString name = url_to_name(u);
    GP<NefmDir0::File> file = dir.get_file(name);
    if (!file) G_THROW_KIND(NotFound, "File '" + name + "' is not in this Nefm document.");
    // The sum is taken in 64 bits, as an int would overflow: offset 2147483000 with size 1000
    // gives 2147484000, above 2147483647, and is refused.
    if (file->offset < 0 || file->size < 0 ||
        static_cast<long long>(file->offset) + file->size > 0x7fffffffLL)
      G_THROW("Corrupted NEFM file (Directory entry outside the data)");
    return new DataPoolByteStream(pool, file->offset, file->size);
  }
  if (u == url) return new DataPoolByteStream(pool);
  if (u.is_local_file()) {
    GString path = GOS::url_to_file(u.get_string());
    // This test comes before the disk is touched, so a refused path is neither examined nor
    // opened.
    if (!reads_other_files)
      G_THROW_KIND(NotFound, "File '" + path + "' is not read: only the document itself is.");
    struct stat info;
    // Only regular files are read (never a device, pipe or folder).
    if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode))
      G_THROW_KIND(InputOutput, "Failed to open file '" + path + "': not a regular file.");
    StdioByteStream file(path, "rb");
    GP<DataPool> local = new DataPool();
    char buffer[16384];
    int got;
    while ((got = file.read(buffer, sizeof(buffer))) > 0) local->addData(buffer, got);
    // The file was copied whole into its own pool, so the stream returned doesn't read from the
    // file any more.
    local->setEof();
    return new DataPoolByteStream(local);
  }
  return GP<DataPoolByteStream>();
}

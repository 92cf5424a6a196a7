// The navigation directory of a document: its page file names in page order,
// with their URLs.
#pragma once

#include "core/GContainer.h"
#include "core/GSmartPointer.h"
#include "core/GString.h"
#include "core/GThreads.h"
#include "io/ByteStream.h"
#include "io/GURL.h"

class NefoNavDir : public GPEnabled {
public:
  // Reads NDIR text (one name per line) from the stream. The page URLs are
  // the names joined to the base of `dir_url`. Names that would leave the
  // document's folder ('/', ".", "..") are skipped.
  NefoNavDir(ByteStream& stream, const GURL& dir_url);

  int get_pages_num();
  // The page whose URL is `url`, or -1.
  int url_to_page(const GURL& url);
  GString page_to_name(int page);
  GURL page_to_url(int page);
  GURL get_base_url() const { return base_url; }

private:
  GCriticalSection lock;
  GURL base_url;
  GArray<GString> page2name;
  GMap<GString, int> name2page;
  GMap<GURL, int> url2page;
  void decode(ByteStream& stream);
};

// The document model's view of its main data stream: whether it is a
// bundle, the bundle's directory and first page, and a data stream for any
// URL of the document.
#pragma once

#include "core/GThreads.h"
#include "document/NefmDir0.h"
#include "io/DataPool.h"
#include "io/DataPoolByteStream.h"
#include "io/GURL.h"

class GBSTranslator {
public:
  GBSTranslator(const GURL& url, const GP<DataPool>& pool);
  GBSTranslator(const GBSTranslator&) = delete;
  GBSTranslator& operator=(const GBSTranslator&) = delete;

  bool is_bundle() const { return bundle; }
  // The URL of the main page: the first page of a bundle, else the main URL.
  GURL get_main_url();
  GURL get_url() const { return url; }
  GP<DataPool> get_pool() const { return pool; }
  bool is_in_bundle(const GURL& u) const;
  // Bundle members: the name is percent-encoded in the URL and decoded back.
  GURL name_to_url(const GString& name) const;
  GString url_to_name(const GURL& u) const;
  // A stream over the data of `u`, or null when the data must come from
  // elsewhere.
  GP<DataPoolByteStream> get_stream(const GURL& u);
  // False: no file but the main data is read (get_stream of another local
  // file raises "not found"). Set before the first stream is asked for.
  void set_reads_other_files(bool yes) { reads_other_files = yes; }
  // Whether get_stream(u) may give data: the document's own, a bundle
  // member, or any local file unless only the document itself is read.
  bool may_read(const GURL& u) const { return reads_other_files || u == url || is_in_bundle(u); }
  // A copy of the bundle directory.
  NefmDir0 get_dir();

private:
  GURL url;
  GP<DataPool> pool;
  bool bundle = false;
  bool reads_other_files = true;
  NefmDir0 dir;
  GString first_name;
  GCriticalSection lock;
  void examine();
};

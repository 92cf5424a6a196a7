// The files of a bundle as the nefo tool joins and splits them. The page
// list of a bundle travels in a navigation chunk (NDIR) of its first page,
// placed right after that page's first chunk; it belongs to the bundle, so
// taking the bundle apart removes it again and every page comes back with
// the bytes it had.
#pragma once

#include "core/GCArray.h"
#include "core/GSmartPointer.h"

#include <string>
#include <vector>

struct BundleEntry {
  std::string name;
  GP<GCArray> data;  // a whole file ("ZANT" magic first for IFF files)
  bool page = false; // FORM:NEFO, FORM:PM44 or FORM:BM44
};

// The form type of an IFF file ("NEFO", "NEFM", ...) or "" for other data.
std::string form_type(const GCArray& file);

// The page with an NDIR chunk listing `names` (one a line) after its first
// chunk; the FORM size grows by the chunk's length.
GP<GCArray> with_navigation(const GCArray& page, const std::vector<std::string>& names);

// The page without its NDIR chunk when that chunk lists exactly `names`;
// otherwise the page unchanged.
GP<GCArray> without_navigation(const GP<GCArray>& page, const std::vector<std::string>& names);

// A bundle of the entries in their order; the first page lists the pages.
// Raises a GException for two entries of the same name.
GP<GCArray> make_bundle(std::vector<BundleEntry> entries);

// The entries of a bundle in directory order, its first page without the
// NDIR chunk that lists the bundle's pages. Raises "NEFM document
// expected." for other files.
std::vector<BundleEntry> read_bundle(const GCArray& bundle);

// False for names that cannot be a file of their own in a folder: empty,
// ".", "..", or holding '/' or a NUL byte.
bool is_plain_file_name(const std::string& name);

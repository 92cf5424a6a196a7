// A bundle held in memory as a list of named files, read from and written to
// the bundle layout (FORM:NEFM with a DIR0 directory).
#pragma once

#include "core/GCArray.h"
#include "core/GContainer.h"
#include "core/GSmartPointer.h"
#include "core/GString.h"
#include "document/NefmDir0.h"
#include "io/ByteStream.h"

class NefmFile : public GPEnabled {
public:
  NefmFile() = default;

  // Adds a file before the file at `pos` (appends for pos < 0 or beyond the
  // end). An IFF file's bytes start with the "ZANT" magic; `iff` is 1 for an
  // IFF file, 0 for raw data, -1 to guess from the bytes.
  void add_file(const GString& name, const GP<GCArray>& data, int pos = -1, int iff = -1);
  GP<GCArray> get_file(const GString& name) const;
  // Replaces the bytes of a file, keeping its place and kind.
  void set_file(const GString& name, const GP<GCArray>& data);
  int get_files_num() const { return files.size(); }
  // The directory of the bundle as write() lays it out (cached).
  GP<NefmDir0> get_dir();

  void write(ByteStream& stream);
  GP<GCArray> write();
  // Replaces the file list by the files of the bundle in the stream.
  void read(ByteStream& stream);

private:
  class File : public GPEnabled {
  public:
    GString name;
    GP<GCArray> data;
    int iff = -1;
  };
  // A top-level chunk of the bundle that its directory does not list: kept
  // and written back after the entries.
  GList<GP<File>> files;
  GList<GP<GCArray>> extras; // whole chunks, header included
  GP<NefmDir0> dir;
  static bool looks_like_iff(const GCArray& data);
  // "ZANT" + one chunk whose size field covers the rest (but a pad byte).
  static bool is_whole_chunk(const GCArray& data);
  static bool has_magic(const GCArray& data);
  void read_seekable(ByteStream& stream);
};

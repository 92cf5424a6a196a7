// The file list of a bundle: names, kinds, positions and sizes of the files
// packed in it, as stored in the DIR0 chunk.
#pragma once

#include "core/GContainer.h"
#include "core/GSmartPointer.h"
#include "core/GString.h"
#include "io/ByteStream.h"

class NefmDir0 : public GPEnabled {
public:
  class File : public GPEnabled {
  public:
    File(const GString& name, int iff, int offset, int size)
        : name(name), iff(static_cast<unsigned char>(iff)), offset(offset), size(size) {}
    GString name;
    unsigned char iff;
    int offset; // IFF file: its FORM header; raw file: its data
    int size;
  };

  NefmDir0() = default;
  // Duplicates the indexes; the records are shared.
  NefmDir0(const NefmDir0& other);
  NefmDir0& operator=(const NefmDir0& other);

  // Appends a record ("File name may not contain slashes.").
  void add_file(const GString& name, int iff, int offset, int size);
  GP<File> get_file(const GString& name) const;
  GP<File> get_file(int number) const;
  int get_files_num() const { return list.size(); }
  const GList<GP<File>>& get_files() const { return list; }

  void encode(ByteStream& stream) const;
  // Replaces the records by those read from the stream.
  void decode(ByteStream& stream);
  // The encoded size: 2 + sum of (name length + 10).
  int get_size() const;

private:
  GMap<GString, GP<File>> name2file;
  GMap<int, GP<File>> num2file;
  GList<GP<File>> list;
  void clear();
};

/*
 * Reads a bundle into named byte arrays, lets callers change them, and writes it back with a
 * directory computed afresh. get_dir() and write() must follow the same layout rules, since the
 * first predicts the offsets at which the second puts the files. Changes to the files drop the
 * cached directory, and the next get_dir() rebuilds it. Inside the bundle IFF files stand without
 * their magic, which reading adds and writing strips. Top-level chunks that the directory doesn't
 * list travel separately and go out after the files.
 */
#include "document/NefmFile.h"

#include "core/GLimits.h"
#include "io/BufferByteStream.h"
#include "io/FastMemByteStream.h"
#include "io/IFFByteStream.h"
#include "io/MemoryByteStream.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Reads exactly n bytes at the stream's position, in pieces ("EOF" when the
// data end first).
void read_exactly(ByteStream& stream, char* buffer, int n) {
  int done = 0;
  while (done < n) {
    // A request for 150000 bytes is read as 65536, 65536 and 18928; a piece that comes back short
    // means the data have ended.
    int piece = n - done < 65536 ? n - done : 65536;
    int got = stream.readall(buffer + done, piece);
    if (got < piece) G_THROW_KIND(EndOfData, "EOF");
    done += got;
  }
}

// Leaves the first `prefix` bytes of the array for the caller to fill and reads the block behind
// them.
GP<GCArray> read_block(ByteStream& stream, int offset, int size, int prefix) {
  // The sum is widened to 64 bits for this check, which must come before the int addition below.
  g_check_allocation(static_cast<long long>(size) + prefix);
  GP<GCArray> array = new GCArray(size + prefix);
  if (stream.seek(offset, 0) != offset) G_THROW_KIND(EndOfData, "EOF");
  read_exactly(stream, array->data() + prefix, size);
  return array;
}

} // namespace

bool NefmFile::has_magic(const GCArray& data) {
  return data.size() >= 4 && std::memcmp(data.data(), "ZANT", 4) == 0;
}

bool NefmFile::is_whole_chunk(const GCArray& data) {
  // Twelve bytes are the least that can hold the magic, a chunk id and the size field read next.
  if (data.size() < 12 || !looks_like_iff(data)) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(data.data());
  const unsigned long size = (static_cast<unsigned long>(b[8]) << 24) | (b[9] << 16) |
                             (b[10] << 8) | static_cast<unsigned long>(b[11]);
  // For 30 bytes of data the rest is 18: a size field of 18 fits exactly, and 17 fits too because
  // an odd chunk may have one pad byte.
  const unsigned long rest = static_cast<unsigned long>(data.size()) - 12;
  return size == rest || (size + 1 == rest && (size & 1)); // a pad byte may follow
}

bool NefmFile::looks_like_iff(const GCArray& data) {
  try {
    MemoryByteStream mem(data.data(), data.size());
    IFFByteStream iff(mem);
    GString id;
    iff.get_chunk(id);
    return iff.depth() > 0;
  } catch (const GException&) {
    // A parse error is an answer here, not a failure: the bytes are simply not IFF.
    return false;
  }
}

void NefmFile::add_file(const GString& name, const GP<GCArray>& data, int pos, int iff) {
  // Names must be unique because get_file() and set_file() find a file by name and stop at the
  // first match.
  for (GPosition p = files.firstpos(); p; ++p)
    if (files[p]->name == name) G_THROW("File '" + name + "' has already been added to Nefm file.");
  GP<File> file = new File();
  file->name = name;
  // Null data become an empty array, so the other methods can dereference `data` without a test.
  file->data = data ? data : GP<GCArray>(new GCArray());
  file->iff = iff;
  if (pos < 0 || pos >= files.size()) {
    files.append(file);
  } else {
    GPosition p = files.firstpos();
    for (int i = 0; i < pos; ++i) ++p;
    files.insert_before(p, file);
  }
  // A new file shifts the offsets and lengthens the directory, so the cached layout no longer
  // holds.
  dir = nullptr;
}

GP<GCArray> NefmFile::get_file(const GString& name) const {
  for (GPosition p = files.firstpos(); p; ++p)
    if (files[p]->name == name) return files[p]->data;
  G_THROW_KIND(NotFound, "Can't find file with name '" + name + "' in Nefm file.");
}

void NefmFile::set_file(const GString& name, const GP<GCArray>& data) {
  for (GPosition p = files.firstpos(); p; ++p)
    if (files[p]->name == name) {
      files[p]->data = data ? data : GP<GCArray>(new GCArray());
      dir = nullptr;
      return;
    }
  G_THROW_KIND(NotFound, "Can't find file with name '" + name + "' in Nefm file.");
}

// Works in two passes. The offsets depend on the directory's size, which in turn depends on the
// names alone, so a first directory with zero offsets is enough to measure it.
GP<NefmDir0> NefmFile::get_dir() {
  if (dir) return dir;
  GP<NefmDir0> fresh = new NefmDir0();
  std::vector<int> kinds;
  for (GPosition p = files.firstpos(); p; ++p) {
    File& file = *files[p];
    // A kind of -1 is settled from the bytes each time the layout is rebuilt; the stored -1 stays
    // as it is.
    int iff = file.iff >= 0 ? (file.iff ? 1 : 0) : (looks_like_iff(*file.data) ? 1 : 0);
    kinds.push_back(iff);
    fresh->add_file(file.name, iff, 0, 0);
  }
  // The directory's data start at byte 24, after the magic, the FORM header with its type and the
  // DIR0 header. With one 7-letter name the directory takes 19 bytes, so this gives 43.
  long long where = 24 + static_cast<long long>(fresh->get_size());
  GP<NefmDir0> laid = new NefmDir0();
  size_t i = 0;
  for (GPosition p = files.firstpos(); p; ++p, ++i) {
    File& file = *files[p];
    // Files start at even positions, 43 becoming 44; write() puts a zero byte in the same places.
    if (where & 1) ++where;
    long long size = file.data->size();
    if (kinds[i]) {
      // The magic isn't stored for a file inside the bundle, so 100 bytes that begin with it take
      // up 96.
      if (has_magic(*file.data)) size -= 4;
      if (where + size > INT_MAX) G_THROW("Nefm file is too large.");
      laid->add_file(file.name, 1, static_cast<int>(where), static_cast<int>(size));
      where += size;
    } else {
      if (where + 8 + size > INT_MAX) G_THROW("Nefm file is too large.");
      // A raw file gets its own 8-byte chunk header, and its entry points behind it: at 44 with 10
      // bytes of data, the offset is 52 and the next file is placed from 62.
      laid->add_file(file.name, 0, static_cast<int>(where + 8), static_cast<int>(size));
      where += size + 8;
    }
  }
  dir = laid;
  return dir;
}

void NefmFile::write(ByteStream& stream) {
  // The layout is settled before the first byte goes out, because the directory precedes the files
  // it describes. Its entries run parallel to the file list, so one loop can step through both.
  GP<NefmDir0> layout = get_dir();
  IFFByteStream iff(stream);
  iff.put_chunk("FORM:NEFM", true);
  iff.put_chunk("DIR0");
  layout->encode(iff);
  iff.close_chunk();
  static const char zero = 0;
  GPosition entry = layout->get_files().firstpos();
  for (GPosition p = files.firstpos(); p; ++p, ++entry) {
    const GCArray& data = *files[p]->data;
    if (iff.tell() & 1) iff.writall(&zero, 1);
    if (layout->get_files()[entry]->iff) {
      int skip = has_magic(data) ? 4 : 0;
      // The bytes already contain their own chunk header, so they are copied as they are, without
      // opening a chunk.
      iff.writall(data.data() + skip, data.size() - skip);
    } else {
      iff.put_chunk("RAW ");
      iff.writall(data.data(), data.size());
      iff.close_chunk();
    }
  }
  // Coming after the last listed file, these chunks can't move an offset recorded in the
  // directory.
  for (GPosition p = extras.firstpos(); p; ++p) {
    if (iff.tell() & 1) iff.writall(&zero, 1);
    iff.writall(extras[p]->data(), extras[p]->size());
  }
  iff.close_chunk();
  iff.close();
}

GP<GCArray> NefmFile::write() {
  FastMemByteStream mem;
  write(mem);
  return mem.get_data();
}

void NefmFile::read(ByteStream& stream) {
  // The files are fetched by offset after the chunks have been walked, which needs seeking; other
  // streams are wrapped in a buffer first.
  if (!stream.is_seekable()) {
    BufferByteStream buffered(&stream);
    read_seekable(buffered);
  } else {
    read_seekable(stream);
  }
}

void NefmFile::read_seekable(ByteStream& stream) {
  struct Chunk {
    int header; // where its 8-byte header starts
    int end;    // where its data end
  };
  std::vector<Chunk> others;
  GP<NefmDir0> found;
  {
    IFFByteStream iff(stream);
    GString id;
    iff.get_chunk(id);
    if (id != "FORM:NEFM") G_THROW("NEFM document expected.");
    for (;;) {
      iff.get_chunk(id);
      if (iff.depth() < 2) break;
      // The first DIR0 counts as the directory; a later one is treated like any other chunk.
      if (id == "DIR0" && !found) {
        found = new NefmDir0();
        found->decode(iff);
      } else {
        others.push_back({iff.chunk_data_start() - 8, iff.chunk_data_end()});
      }
      iff.close_chunk();
    }
    if (!found) G_THROW("Failed to find chunk DIR0 in NEFM file.");
  }
  // If the stream can't tell its length, the total stays -1 and the range test below is skipped; a
  // block that runs past the end then fails with "EOF" while it is read.
  long long total = -1;
  try {
    total = stream.seek(0, 2);
  } catch (const GException&) {
    total = -1;
  }

  // The new lists are built aside and assigned at the very end, so an exception on the way leaves
  // the object with its former files.
  GList<GP<File>> fresh;
  for (GPosition p = found->get_files().firstpos(); p; ++p) {
    const NefmDir0::File& entry = *found->get_files()[p];
    if (entry.offset < 0 || entry.size < 0 ||
        (total >= 0 && static_cast<long long>(entry.offset) + entry.size > total))
      G_THROW("Corrupted NEFM file (Directory entry outside the data)");
    GP<File> file = new File();
    file->name = entry.name;
    file->iff = entry.iff ? 1 : 0;
    if (entry.iff) {
      // Four spare bytes in front take the magic that the bundle leaves out, which gives the array
      // the form that add_file() expects of an IFF file.
      file->data = read_block(stream, entry.offset, entry.size, 4);
      std::memcpy(file->data->data(), "ZANT", 4);
      // An entry that is not one whole chunk would break the bundle when
      // written back in place: it is kept as plain data instead.
      if (!is_whole_chunk(*file->data)) {
        file->iff = 0;
        file->data = read_block(stream, entry.offset, entry.size, 0);
      }
    } else {
      file->data = read_block(stream, entry.offset, entry.size, 0);
    }
    fresh.append(file);
  }
  // Chunks that hold no listed entry are carried over as they are.
  GList<GP<GCArray>> kept;
  for (const Chunk& chunk : others) {
    bool listed = false;
    for (GPosition p = found->get_files().firstpos(); p && !listed; ++p) {
      const NefmDir0::File& entry = *found->get_files()[p];
      // For a chunk header at 44, an IFF entry matches at 44 or four bytes earlier at 40, and a
      // raw entry matches at 52, where the chunk's data begin.
      listed = entry.iff ? entry.offset == chunk.header || entry.offset == chunk.header - 4
                         : entry.offset == chunk.header + 8;
    }
    // The block includes the header, which is why write() can copy it out without making one.
    if (!listed) kept.append(read_block(stream, chunk.header, chunk.end - chunk.header, 0));
  }
  files = fresh;
  extras = kept;
  dir = nullptr; // laid out afresh by get_dir(), so offsets always match write()
}

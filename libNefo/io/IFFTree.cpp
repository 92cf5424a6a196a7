#include "io/IFFTree.h"

#include "io/IFFByteStream.h"

#include <cstdio>

namespace {

// length: the length of a seekable stream, or -1.
void walk(IFFByteStream& iff, GList<IFFChunkInfo>& chunks, long long length) {
  for (;;) {
    GString id;
    int depth = iff.depth();
    int size = iff.get_chunk(id);
    if (iff.depth() == depth) return;
    IFFChunkInfo info;
    info.depth = depth;
    info.id = id;
    info.size = size;
    info.offset = iff.chunk_data_start() - 8;
    chunks.append(info);
    // A chunk whose data reach beyond the end of the file was cut short (a
    // cut composite chunk fails when its walk reaches that end).
    if (iff.is_composite())
      walk(iff, chunks, length);
    else if (length >= 0 && iff.chunk_data_end() > length)
      G_THROW_KIND(EndOfData, "EOF");
    iff.close_chunk();
  }
}

} // namespace

void list_iff_chunks(ByteStream& stream, GList<IFFChunkInfo>& chunks) {
  long long size = -1;
  if (stream.is_seekable()) {
    int start = stream.tell();
    try {
      stream.seek(0, 2);
      size = stream.tell();
    } catch (const GException& e) {
      // Some seekable streams cannot seek from their end (yet).
      if (e.is(GErrorKind::Stopped)) throw;
    }
    stream.seek(start, 0);
  }
  IFFByteStream iff(stream);
  walk(iff, chunks, size);
}

GString format_iff_chunk(const IFFChunkInfo& chunk) {
  GString line;
  for (int i = 0; i < chunk.depth; ++i) line += "  ";
  char numbers[64];
  std::snprintf(numbers, sizeof(numbers), " size=%d offset=%d", chunk.size, chunk.offset);
  return line + chunk.id + numbers;
}

GString describe_iff_tree(ByteStream& stream) {
  GList<IFFChunkInfo> chunks;
  list_iff_chunks(stream, chunks);
  GString text;
  for (GPosition p = chunks.firstpos(); p; ++p) {
    text += format_iff_chunk(chunks[p]);
    text += '\n';
  }
  return text;
}

#include "io/IFFTree.h"

#include "io/IFFByteStream.h"

#include <cstdio>

namespace {

void walk(IFFByteStream& iff, GList<IFFChunkInfo>& chunks) {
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
    if (iff.is_composite()) walk(iff, chunks);
    iff.close_chunk();
  }
}

} // namespace

void list_iff_chunks(ByteStream& stream, GList<IFFChunkInfo>& chunks) {
  IFFByteStream iff(stream);
  walk(iff, chunks);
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

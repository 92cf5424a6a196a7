// The chunk tree of an IFF file as a listing, for tools and viewers.
#pragma once

#include "core/GContainer.h"
#include "core/GString.h"
#include "io/ByteStream.h"

struct IFFChunkInfo {
  int depth = 0;  // 0 for a top-level chunk
  GString id;     // full id: "FORM:NEFO", "INFO"
  int size = 0;   // the size field
  int offset = 0; // position of the chunk's id in the stream
};

// Walks every chunk of the stream from its current position, appending one
// entry per chunk in file order. On damaged data the entries read so far stay
// in `chunks` and the GException of the IFF reader propagates; on a stream
// whose length is known, a chunk reaching beyond its end raises "EOF".
void list_iff_chunks(ByteStream& stream, GList<IFFChunkInfo>& chunks);

// One line for a chunk, without line feed: two blanks per depth level, the
// full id, then "size=N offset=N".
GString format_iff_chunk(const IFFChunkInfo& chunk);

// The whole listing, one line (ending in '\n') per chunk; raises as
// list_iff_chunks does.
GString describe_iff_tree(ByteStream& stream);

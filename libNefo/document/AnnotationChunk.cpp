/*
 * Loads the chunk tree, drops the old annotations, inserts the new text and returns the saved
 * bytes.
 */
#include "document/AnnotationChunk.h"

#include "io/FastMemByteStream.h"
#include "io/GIFFManager.h"

GP<GCArray> with_annotation_chunk(ByteStream& source, const GString& text) {
  GIFFManager tree;
  tree.load_file(source);
  for (int n = tree.count_chunks("ANTa"); n > 0; --n) tree.delete_chunk("ANTa");
  if (!text.is_empty()) {
    int pos = -1;
    // Looked up after the deletions, which may shift positions; INFO at 0 gives "ANTa[1]", no INFO
    // gives "ANTa[0]".
    GP<GIFFNode> info = tree.get_chunk("INFO", &pos);
    GString name;
    name.format("ANTa[%d]", info ? pos + 1 : 0);
    GArray<char> bytes(text.length() - 1);
    for (int i = 0; i < text.length(); ++i) bytes[i] = text[i];
    tree.add_chunk(name, bytes);
  }
  FastMemByteStream out;
  tree.save_file(out);
  return out.get_data();
}

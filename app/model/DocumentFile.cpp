/*
 * Fills a data pool from a file and lists the chunks of a pool's document.
 */
#include "DocumentFile.h"

#include "io/DataPoolByteStream.h"
#include "io/IFFTree.h"

GP<DataPool> read_into_pool(ByteStream& file) {
  GP<DataPool> pool = new DataPool();
  char block[kDocumentReadBlock];
  for (;;) {
    const int got = file.readall(block, kDocumentReadBlock);
    pool->addData(block, got);
    // A short read marks the end; a 2048-byte file therefore takes a third read that returns 0.
    if (got < kDocumentReadBlock) break;
  }
  pool->setEof();
  return pool;
}

GString list_document_chunks(const GP<DataPool>& pool) {
  GP<DataPoolByteStream> stream = new DataPoolByteStream(pool);
  const GString listing = describe_iff_tree(*stream);
  // A file without a single chunk ended before its first header.
  if (listing.is_empty()) G_THROW_KIND(EndOfData, "EOF");
  return listing;
}

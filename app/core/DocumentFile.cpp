/*
 * Copies a byte stream into a DataPool in fixed-size blocks and marks the pool as ended.
 */
#include "DocumentFile.h"

#include "io/DataPoolByteStream.h"

GP<DataPool> read_into_pool(ByteStream& file) {
  GP<DataPool> pool = new DataPool();
  char block[kDocumentReadBlock];
  for (;;) {
    const int got = file.readall(block, kDocumentReadBlock);
    pool->addData(block, got);
    // A short block ends the copy; an exact multiple of the block size takes one more, empty read.
    if (got < kDocumentReadBlock) break;
  }
  pool->setEof();
  return pool;
}

GString list_document_chunks(const GP<DataPool>& pool) {
  GP<DataPoolByteStream> stream = new DataPoolByteStream(pool);
  (void)stream;
  return GString("(chunk listing pending)");
}

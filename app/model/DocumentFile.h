// Reading a document file the way the document object does: the whole file
// in 1024-byte blocks into a data pool whose end is then declared.
#pragma once

#include "core/GSmartPointer.h"
#include "core/GString.h"
#include "io/ByteStream.h"
#include "io/DataPool.h"

// Block size of the reads that fill a document's pool.
inline constexpr int kDocumentReadBlock = 1024;

// Reads `file` to its end into a new pool and declares the end of data.
GP<DataPool> read_into_pool(ByteStream& file);

// The chunk structure of the document held in `pool`, one chunk per line;
// raises the IFF reader's message for damaged data.
GString list_document_chunks(const GP<DataPool>& pool);

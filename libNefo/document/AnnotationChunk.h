// A page file's bytes with its annotation chunks replaced by new text.
#pragma once

#include "core/GCArray.h"
#include "core/GString.h"
#include "io/ByteStream.h"

// The file read from `source` (all of it) with every ANTa chunk removed
// and, when `text` is not empty, one ANTa chunk holding it right after the
// INFO chunk (first when there is none).
GP<GCArray> with_annotation_chunk(ByteStream& source, const GString& text);

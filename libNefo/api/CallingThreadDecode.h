// Decodes a page that stands on its own on the calling thread, without the
// document model's threads.
#pragma once

#include "document/NefoImage.h"
#include "io/DataPoolByteStream.h"
#include "io/GURL.h"

#include <functional>

// The decoded page of `url` from `data` (all of it present). Null when the
// page needs the document model: it includes other files or carries a
// directory of other pages. A decoding error is thrown with the message the
// document model would give for it, and `partial` is then the page as far as
// it was decoded. `size` is the data's length, for the progress.
GP<NefoImage> decode_on_calling_thread(const GURL& url, const GP<DataPoolByteStream>& data,
                                       int size, const std::function<void(float)>& progress,
                                       GP<NefoImage>& partial);

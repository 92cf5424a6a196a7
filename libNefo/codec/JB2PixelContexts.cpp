#include "codec/JB2PixelContexts.h"

#include <algorithm>
#include <cstring>

namespace JB2PixelContexts {

void fill_shifted(const GBitmap& ref, int r, int shift, int width, unsigned char* out) {
  std::memset(out - 2, 0, static_cast<size_t>(width) + 4);
  if (r < 0 || r >= ref.rows()) return;
  long long from = std::max<long long>(-2, -static_cast<long long>(shift));
  long long to = std::min<long long>(width + 2, static_cast<long long>(ref.columns()) - shift);
  if (from >= to) return;
  const unsigned char* row = ref[r];
  std::memcpy(out + from, row + from + shift, static_cast<size_t>(to - from));
}

} // namespace JB2PixelContexts

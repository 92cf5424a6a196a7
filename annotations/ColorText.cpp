/*
 * Turns colour text into a packed integer, either from hexadecimal pairs counted from the end of
 * the text or through a name lookup in ColorDB, and swaps the outer colour bytes.
 */
#include "ColorText.h"

#include "ColorDB.h"

#include <cstring>

namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// The byte of the pair of s starting at `start`, clipped to the text.
int pair_value(const char* s, long long length, long long start) {
  // Taken before start is clipped, so that a pair half outside the text keeps its one digit.
  long long stop = start + 2;
  if (start < 0) start = 0;
  if (stop > length) stop = length;
  if (stop - start <= 0) return 0;
  if (stop - start == 1) return digit_value(s[start]);
  return 16 * digit_value(s[start]) + digit_value(s[start + 1]);
}

} // namespace

int parse_color_text(const char* text, int def) {
  if (!text || text[0] != '#') return def;
  const char* s = text + 1;
  long long n = static_cast<long long>(std::strlen(s));
  // "#12345" has n = 5: red starts at -1 and reads only 1, green reads 23 and blue 45, giving
  // 0x012345.
  int r = pair_value(s, n, n - 6);
  int g = pair_value(s, n, n - 4);
  int b = pair_value(s, n, n - 2);
  return r * 65536 + g * 256 + b;
}

int border_color_from_text(const char* text) {
  if (text && text[0] == '#') return parse_color_text(text, 0x0000FF);
  const ColorDB& db = ColorDB::instance();
  int index = db.lookup_name(text ? text : "");
  return index < 0 ? 0x0000FF : db.value(index);
}

int swap_red_blue(int color) {
  // Bits 24-31 are kept too. Masking after the right shift drops the sign copies of a negative
  // color.
  return (color & ~0xFF00FF) | ((color & 0xFF) << 16) | ((color >> 16) & 0xFF);
}

#include "PageInfoText.h"

#include <algorithm>

std::string prepare_page_info_text(const std::string& description) {
  std::string text;
  text.reserve(std::min(description.size() * 2, kPageInfoTextLimit));
  for (const char c : description) {
    if (text.size() >= kPageInfoTextLimit) break;
    if (c == '\n') text += '\r';
    if (text.size() >= kPageInfoTextLimit) break;
    text += c;
  }
  return text;
}

#include "FailureText.h"

namespace failure_text {

std::string explanation(const std::string& reason) {
  if (reason.empty()) return "The page's data end too early: the file is cut short or damaged.";
  if (reason == "EOF") return "The file ends too early: it is cut short or damaged.";
  return {};
}

std::string content_sentence(Content content) {
  switch (content) {
  case Content::Image:
    return "The file is an image, not a Nefo document: File > Open converts images.";
  case Content::Other:
    return kNotADocumentOrImage;
  case Content::NefoDocument:
  case Content::Unknown:
    break;
  }
  return {};
}

std::string details(const std::string& reason, Content content, const std::string& path) {
  // A file that is not a document at all: that says more than how its
  // reading failed.
  std::string text = content_sentence(content);
  if (text.empty()) text = explanation(reason);
  if (!text.empty()) text += "\n\n";
  return text + file_line(path);
}

std::string file_line(const std::string& path) {
  return "File: " + path;
}

} // namespace failure_text

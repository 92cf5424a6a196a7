#include "model/ConvertedName.h"

ConvertedName converted_name(const std::string& source_path) {
  std::string path = source_path;
  const size_t stop = path.find_last_of("./");
  // A name that is all extension (".hidden") keeps it, so the title is
  // never empty.
  const bool whole_name = stop == 0 || (stop != std::string::npos && path[stop - 1] == '/');
  if (stop != std::string::npos && path[stop] == '.' && !whole_name) path.erase(stop);
  const size_t slash = path.rfind('/');
  return {slash == std::string::npos ? path : path.substr(slash + 1), path};
}

std::string untitled_name(int number) {
  return "Orvex" + std::to_string(number);
}

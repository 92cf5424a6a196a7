/*
 * Compares texts exactly, in report order: reports A, B with warning A give B, and a null page
 * excludes nothing.
 */
#include "api/FailureMessage.h"

std::string failure_message(const std::vector<std::string>& reported, const NefoImage* page) {
  GList<GString> warnings;
  if (page) warnings = page->get_warnings();
  for (const std::string& message : reported) {
    bool warning = false;
    for (GPosition pos = warnings.firstpos(); pos && !warning; ++pos)
      warning = message == warnings[pos].c_str();
    if (!warning) return message;
  }
  return {};
}

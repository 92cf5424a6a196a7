/*
 * Looks up scanner options and brings chosen numbers into line with them. find_option is the gate:
 * an option that is inactive or not settable counts as absent, and check_settings relies on this
 * to skip an area check whose edges the user cannot change.
 */
#include "ScanOptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace scan {

const ScanOption* find_option(const std::vector<ScanOption>& options, const std::string& name) {
  for (const ScanOption& o : options)
    if (o.name == name && o.active && o.settable) return &o;
  return nullptr;
}

bool is_feeder_source(const std::string& source) {
  std::string lower(source);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("feeder") != std::string::npos || lower.find("adf") != std::string::npos;
}

double fit_to_option(const ScanOption& option, double value) {
  // NaN would pass through the clamp and the comparisons below, so the option's present number
  // takes its place.
  if (!std::isfinite(value)) value = option.number;
  if (option.constraint == OptionConstraint::Range) {
    if (option.max < option.min) return option.min;
    value = std::clamp(value, option.min, option.max);
    if (option.quant > 0) {
      // Steps count from min, not from 0. With min 0, max 10 and quant 4, the value 10 rounds to
      // 12, which lies past max, so one step is taken off and 8 results.
      value = option.min + std::round((value - option.min) / option.quant) * option.quant;
      if (value > option.max) value -= option.quant;
    }
  } else if (option.constraint == OptionConstraint::NumberList && !option.numbers.empty()) {
    double best = option.numbers.front();
    // The strict comparison keeps the earlier entry when two are equally near.
    for (double n : option.numbers)
      if (std::fabs(n - value) < std::fabs(best - value)) best = n;
    value = best;
  }
  if (option.type == OptionType::Int || option.type == OptionType::Bool) value = std::round(value);
  return value;
}

std::string check_settings(const std::vector<ScanOption>& options, const ScanSettings& chosen) {
  // The first chosen value of that name wins, then the option's present number, then the fallback.
  auto value_of = [&](const char* name, double fallback) {
    for (const OptionValue& v : chosen)
      if (v.name == name) return v.number;
    const ScanOption* o = find_option(options, name);
    return o ? o->number : fallback;
  };
  const bool has_area =
      find_option(options, kAreaOptions[0]) && find_option(options, kAreaOptions[2]);
  if (has_area && value_of(kAreaOptions[2], 1) <= value_of(kAreaOptions[0], 0))
    return "The scan area's right edge must lie right of its left edge.";
  const bool has_height =
      find_option(options, kAreaOptions[1]) && find_option(options, kAreaOptions[3]);
  if (has_height && value_of(kAreaOptions[3], 1) <= value_of(kAreaOptions[1], 0))
    return "The scan area's bottom edge must lie below its top edge.";
  return {};
}

} // namespace scan

// A scanner's options as the options dialog sees them, apart from the
// scanner interface: what each option is, its limits and its value, and the
// values the user chose.
#pragma once

#include <string>
#include <vector>

namespace scan {

enum class OptionType { Bool, Int, Fixed, String, Other };
enum class OptionConstraint { None, Range, NumberList, StringList };
// The unit of a numeric option.
enum class OptionUnit { None, Pixel, Bit, Millimetre, Dpi, Percent, Microsecond };

struct ScanOption {
  std::string name;
  std::string title;
  OptionType type = OptionType::Other;
  OptionUnit unit = OptionUnit::None;
  OptionConstraint constraint = OptionConstraint::None;
  double min = 0, max = 0, quant = 0;
  std::vector<double> numbers;
  std::vector<std::string> strings;
  bool active = false;
  bool settable = false;
  double number = 0;
  std::string text;
};

// The options the dialog offers, by their usual names.
inline constexpr char kSourceOption[] = "source";
inline constexpr char kModeOption[] = "mode";
inline constexpr char kResolutionOption[] = "resolution";
inline constexpr char kAreaOptions[4][5] = {"tl-x", "tl-y", "br-x", "br-y"};

// One chosen value; numbers for Int, Fixed and Bool options, text for
// String options.
struct OptionValue {
  std::string name;
  double number = 0;
  std::string text;
  bool operator==(const OptionValue&) const = default;
};
// Applied in order: source and mode first, since they may change the
// limits of the others.
using ScanSettings = std::vector<OptionValue>;

// The option called `name` that the user can change, or nullptr.
const ScanOption* find_option(const std::vector<ScanOption>& options, const std::string& name);

// True when a source option's value names a document feeder ("ADF",
// "Automatic Document Feeder", "ADF Duplex", ...), whose pages come one
// after another until it is empty.
bool is_feeder_source(const std::string& source);

// `value` moved into the option's range and onto its steps, or to the
// nearest number of its list.
double fit_to_option(const ScanOption& option, double value);

// Problems with the chosen values, as the dialog shows them; empty when
// they can be used.
std::string check_settings(const std::vector<ScanOption>& options, const ScanSettings& chosen);

} // namespace scan

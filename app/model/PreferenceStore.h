// Where the display and printer preferences are kept: a small set of named
// values, each either a 32-bit number or a text. The model reads and writes
// through this interface so that it can be tested without a settings file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class PreferenceStore {
public:
  virtual ~PreferenceStore() = default;

  // Opens the place of the values, creating it when missing. False when that
  // fails: then nothing is read or written.
  virtual bool open() = 0;

  // The value `name` when it exists and is stored as a number (the caller
  // checks the 32-bit range); nothing otherwise.
  virtual std::optional<std::int64_t> read_number(const std::string& name) const = 0;
  // The value `name` when it exists and is stored as a text (its bytes,
  // without a terminating NUL); nothing otherwise.
  virtual std::optional<std::string> read_text(const std::string& name) const = 0;

  virtual void write_number(const std::string& name, std::int32_t value) = 0;
  virtual void write_text(const std::string& name, const std::string& text) = 0;
};

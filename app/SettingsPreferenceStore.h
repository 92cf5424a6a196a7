// The display and printer preferences in the user's settings: organisation
// "ZANT Labs", application "Nefo Plug-In", group "Settings" (the place the
// browser plug-in shares).
//
// The settings file keeps no types, so a value is recognised by its form:
// - a number is a value stored with an integer type or, as read back from
//   the file, a text that is wholly a decimal integer (optional minus sign);
// - a text is a value stored as a string (any string, "25" included);
// - byte arrays, lists, booleans and other types are neither.
// Numbers are written as integers, gammas as strings.
#pragma once

#include "model/PreferenceStore.h"

#include <QSettings>

class SettingsPreferenceStore : public PreferenceStore {
public:
  SettingsPreferenceStore();

  // The settings file (and its folder) can be created and written.
  bool open() override;
  std::optional<std::int64_t> read_number(const std::string& name) const override;
  std::optional<std::string> read_text(const std::string& name) const override;
  void write_number(const std::string& name, std::int32_t value) override;
  void write_text(const std::string& name, const std::string& text) override;

  static constexpr char kOrganisation[] = "ZANT Labs";
  static constexpr char kApplication[] = "Nefo Plug-In";
  static constexpr char kGroup[] = "Settings";

private:
  QSettings settings;
};

// The program-wide preferences read from, and written to, the user's
// settings.
void load_display_preferences();
void save_display_preferences();

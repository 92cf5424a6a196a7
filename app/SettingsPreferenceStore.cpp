/*
 * Keeps preferences in QSettings and accepts a stored value only when its type or text form fits.
 * Both read methods return nothing for a missing or unsuitable entry, which leaves the default to
 * the caller. Loading and saving each use a short-lived store on the program-wide preferences.
 */
#include "SettingsPreferenceStore.h"

#include "model/DisplayPreferences.h"

#include <QVariant>

namespace {
QString key(const std::string& name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// A decimal integer with an optional minus sign and nothing else.
std::optional<std::int64_t> integer_text(const QString& text) {
  const qsizetype digits_from = text.startsWith('-') ? 1 : 0;
  // More digits than any 64-bit value: certainly not a 32-bit number.
  if (text.size() <= digits_from || text.size() - digits_from > 18) return std::nullopt;
  // Checked by hand because toLongLong() would also accept a plus sign or surrounding spaces.
  for (qsizetype i = digits_from; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  bool ok = false;
  // At most 18 digits get this far, so the value fits in 64 bits.
  const qlonglong value = text.toLongLong(&ok, 10);
  return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}
} // namespace

SettingsPreferenceStore::SettingsPreferenceStore() : settings(kOrganisation, kApplication) {
  // The group stays open for the store's lifetime, so plain names are enough as keys.
  settings.beginGroup(kGroup);
}

bool SettingsPreferenceStore::open() {
  return settings.status() == QSettings::NoError && settings.isWritable();
}

std::optional<std::int64_t> SettingsPreferenceStore::read_number(const std::string& name) const {
  const QVariant value = settings.value(key(name));
  switch (value.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
    return value.toLongLong();
  case QMetaType::ULongLong:
    // Values up to 4294967295 pass, so a result can lie above the signed 32-bit range.
    return value.toULongLong() > 0xffffffffULL ? std::nullopt
                                               : std::optional<std::int64_t>(value.toLongLong());
  case QMetaType::QString:
    return integer_text(value.toString());
  default:
    return std::nullopt;
  }
}

std::optional<std::string> SettingsPreferenceStore::read_text(const std::string& name) const {
  const QVariant value = settings.value(key(name));
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString().toStdString();
}

void SettingsPreferenceStore::write_number(const std::string& name, std::int32_t value) {
  settings.setValue(key(name), int(value));
}

void SettingsPreferenceStore::write_text(const std::string& name, const std::string& text) {
  settings.setValue(key(name), QString::fromStdString(text));
}

void load_display_preferences() {
  SettingsPreferenceStore store;
  DisplayPreferences::program_wide().load_preferences(store);
}

void save_display_preferences() {
  // When the store goes out of scope, QSettings writes out what is still pending.
  SettingsPreferenceStore store;
  DisplayPreferences::program_wide().save_preferences(store);
}

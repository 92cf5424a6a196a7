// The fixed table of the sixteen colour names annotation text may use.
#pragma once
#include "core/GContainer.h"
#include "core/GString.h"

class ColorDB {
public:
  static constexpr int count = 16;

  // The one table of the program.
  static const ColorDB& instance();

  ColorDB();

  // Exact, case-sensitive match of the whole name; -1 when unknown.
  int lookup_name(const char* name) const;
  // Exact match of 0xRRGGBB; -1 when no name has that value.
  int lookup_value(int value) const;
  // 0xRRGGBB; 0 for an index outside the table.
  int value(int index) const;
  // The name; empty for an index outside the table.
  GString name(int index) const;

private:
  unsigned char red[count];
  unsigned char green[count];
  unsigned char blue[count];
  GString names[count];
  GMap<GString, int> name_index;
  GMap<int, int> value_index;
};

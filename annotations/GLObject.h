// One parsed expression of the annotation language: a number, a string, a
// symbol, or a named list of expressions.
#pragma once
#include "core/GContainer.h"
#include "core/GSmartPointer.h"
#include "core/GString.h"

#include <cstdint>
#include <memory>
#include <vector>

class ByteStream;

// Immutable once built; lists share their elements with other holders.
class GLObject : public GPEnabled {
public:
  enum GLObjectType { NUMBER = 0, STRING = 1, SYMBOL = 2, LIST = 3 };

  explicit GLObject(int number = 0);
  // type must be STRING or SYMBOL.
  GLObject(GLObjectType type, const char* text);
  GLObject(GLObjectType type, const GString& text);
  GLObject(const char* name, const GList<GP<GLObject>>& elements);
  // The parser's form: the name's characters are shared, the elements taken.
  GLObject(const GString& name, std::vector<GP<GLObject>>&& elements);
  ~GLObject() override;

  GLObjectType get_type() const { return static_cast<GLObjectType>(type); }
  int get_number() const;
  GString get_string() const;
  GString get_symbol() const;
  GString get_name() const;
  int size() const;
  GP<GLObject> operator[](int i) const;

  // STRING and SYMBOL: whether the text is exactly these bytes.
  bool text_equals(const char* bytes, size_t length) const;

  // Writes the printed form: every token followed by one space.
  void print(ByteStream& out) const;

private:
  // Kept small: a long annotation text holds millions of objects.
  std::uint8_t type;
  int count = 0; // LIST: the number of elements; NUMBER: the number
  GString text;  // the string, the symbol or the list's name
  std::unique_ptr<GP<GLObject>[]> list;

  [[noreturn]] void throw_can_not_convert(const char* suffix, bool compound) const;
};

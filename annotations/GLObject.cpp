/*
 * Implements a tree node that is a number, a string, a symbol or a named list of further nodes.
 * The type decides what the shared fields mean: count is the value of a NUMBER but the element
 * count of a LIST, and text is the string, the symbol or the list's name. The accessors check the
 * type first and report a mismatch through one common message builder. print() writes a node as
 * text and recurses into lists.
 */
#include "GLObject.h"

#include "core/GException.h"
#include "io/ByteStream.h"

#include <cstring>
#include <string>

GLObject::GLObject(int number) : type(NUMBER), count(number) {}

GLObject::GLObject(GLObjectType type, const char* text) : GLObject(type, GString(text)) {}

GLObject::GLObject(GLObjectType type, const GString& text) : type(type), text(text) {
  // Text alone cannot supply a number's value or a list's elements; those types have their own
  // constructors.
  if (type != STRING && type != SYMBOL)
    G_THROW("GLObject(): Wrong object type passed. Should be either STRING or SYMBOL.");
}

GLObject::GLObject(const char* name, const GList<GP<GLObject>>& elements) : type(LIST), text(name) {
  count = elements.size();
  // An empty list allocates nothing; the loops and the index check are bounded by count, so they
  // never touch the null array.
  if (count > 0) list = std::make_unique<GP<GLObject>[]>(static_cast<size_t>(count));
  int i = 0;
  for (GPosition pos = elements.firstpos(); pos; ++pos) list[i++] = elements[pos];
}

GLObject::GLObject(const GString& name, std::vector<GP<GLObject>>&& elements)
    : type(LIST), count(static_cast<int>(elements.size())), text(name) {
  if (count > 0) list = std::make_unique<GP<GLObject>[]>(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) list[i] = std::move(elements[static_cast<size_t>(i)]);
  // count was taken before the moves. Clearing leaves the caller an empty vector rather than one
  // of moved-from handles.
  elements.clear();
}

GLObject::~GLObject() = default;

void GLObject::throw_can_not_convert(const char* suffix, bool compound) const {
  GString description;
  switch (type) {
  case NUMBER:
    // get_name(), size() and operator[] pass compound as true, which only changes the quoting:
    // number '5' instead of number 5.
    description.format(compound ? "number '%d'" : "number %d", count);
    break;
  case STRING:
    description = GString("string '") + text + "'";
    break;
  case SYMBOL:
    description = GString("symbol '") + text + "'";
    break;
  case LIST:
    description = GString("compound object '") + text + "'";
    break;
  }
  GString message = GString("Invalid object type. Can't convert ") + description + suffix;
  G_THROW(message.c_str());
}

bool GLObject::text_equals(const char* bytes, size_t length) const {
  // The lengths must match before memcmp runs, so it cannot read past the shorter text.
  return static_cast<size_t>(text.length()) == length &&
         (length == 0 || std::memcmp(text.c_str(), bytes, length) == 0);
}

int GLObject::get_number() const {
  if (type != NUMBER) throw_can_not_convert(" to integer.", false);
  return count;
}

GString GLObject::get_string() const {
  if (type != STRING) throw_can_not_convert(" to string.", false);
  return text;
}

GString GLObject::get_symbol() const {
  if (type != SYMBOL) throw_can_not_convert(" to symbol.", false);
  return text;
}

GString GLObject::get_name() const {
  if (type != LIST) throw_can_not_convert(" to compound object.", true);
  return text;
}

int GLObject::size() const {
  if (type != LIST) throw_can_not_convert(" to compound object.", true);
  return count;
}

GP<GLObject> GLObject::operator[](int i) const {
  if (type != LIST) throw_can_not_convert(" to compound object.", true);
  if (i < 0 || i >= count) G_THROW("GLObject::operator[]: index out of bounds.");
  return list[i];
}

void GLObject::print(ByteStream& out) const {
  std::string buf;
  switch (type) {
  case NUMBER:
    buf = std::to_string(count);
    buf += ' ';
    break;
  case STRING:
    buf = '"';
    for (const char* p = text; *p; ++p) {
      // The backslash keeps a quote from ending the string: a"b is written as "a\"b" and a space.
      if (*p == '"') buf += '\\';
      buf += *p;
    }
    buf += "\" ";
    break;
  case SYMBOL:
    buf = text.c_str();
    buf += ' ';
    break;
  // A list named a with the number 1 and the string x prints as (a 1 "x" ) and a space, since each
  // element brings its own trailing space.
  case LIST: {
    buf = '(';
    buf += text.c_str();
    buf += ' ';
    // The opening must go out now, because the elements write to the stream themselves.
    out.writall(buf.data(), static_cast<int>(buf.size()));
    for (int i = 0; i < count; ++i) list[i]->print(out);
    out.writall(") ", 2);
    // Leaving the switch instead would write the opening a second time.
    return;
  }
  }
  out.writall(buf.data(), static_cast<int>(buf.size()));
}

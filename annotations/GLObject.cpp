#include "GLObject.h"

#include "core/GException.h"
#include "io/ByteStream.h"

#include <string>

GLObject::GLObject(int number) : type(NUMBER), number(number) {}

GLObject::GLObject(GLObjectType type, const char* text) : type(type), text(text) {
  if (type != STRING && type != SYMBOL)
    G_THROW("GLObject(): Wrong object type passed. Should be either STRING or SYMBOL.");
}

GLObject::GLObject(const char* name, const GList<GP<GLObject>>& elements) : type(LIST), text(name) {
  if (elements.size() > 0) list.resize(0, elements.size() - 1);
  int i = 0;
  for (GPosition pos = elements.firstpos(); pos; ++pos) list[i++] = elements[pos];
}

GLObject::~GLObject() = default;

void GLObject::throw_can_not_convert(const char* suffix, bool compound) const {
  GString description;
  switch (type) {
  case NUMBER:
    description.format(compound ? "number '%d'" : "number %d", number);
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

int GLObject::get_number() const {
  if (type != NUMBER) throw_can_not_convert(" to integer.", false);
  return number;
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
  return list.size();
}

GP<GLObject> GLObject::operator[](int i) const {
  if (type != LIST) throw_can_not_convert(" to compound object.", true);
  if (i < 0 || i >= list.size()) G_THROW("GLObject::operator[]: index out of bounds.");
  return list[i];
}

void GLObject::print(ByteStream& out) const {
  std::string buf;
  switch (type) {
  case NUMBER:
    buf = std::to_string(number);
    buf += ' ';
    break;
  case STRING:
    buf = '"';
    for (const char* p = text; *p; ++p) {
      if (*p == '"') buf += '\\';
      buf += *p;
    }
    buf += "\" ";
    break;
  case SYMBOL:
    buf = text.c_str();
    buf += ' ';
    break;
  case LIST: {
    buf = '(';
    buf += text.c_str();
    buf += ' ';
    out.writall(buf.data(), static_cast<int>(buf.size()));
    for (int i = 0; i < list.size(); ++i) list[i]->print(out);
    out.writall(") ", 2);
    return;
  }
  }
  out.writall(buf.data(), static_cast<int>(buf.size()));
}

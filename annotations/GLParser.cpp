#include "GLParser.h"

#include "core/GException.h"
#include "io/MemoryByteStream.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

// The end of the text. Never leaves parse(): the innermost open list turns
// it into a message naming that list, and at the top level it ends parsing.
class EndOfInput : public GException {
public:
  EndOfInput() : GException(GErrorKind::EndOfData, "EOF", G_FILE, __LINE__) {}
};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

} // namespace

GLParser::Token GLParser::get_token() {
  while (cur < end && is_space(*cur)) ++cur;
  if (cur >= end) throw EndOfInput();
  char c = *cur;
  if (c == '(') {
    ++cur;
    return {OPEN_PAR, nullptr};
  }
  if (c == ')') {
    ++cur;
    return {CLOSE_PAR, nullptr};
  }
  if (c == '"') return read_string();
  // A "-" without a digit after it starts a symbol.
  if (is_digit(c) || (c == '-' && cur + 1 < end && is_digit(cur[1]))) return read_number();
  return read_symbol();
}

GLParser::Token GLParser::read_string() {
  ++cur; // the opening quote
  std::string value;
  for (;;) {
    if (cur >= end) throw EndOfInput();
    char c = *cur++;
    if (c != '"') {
      value += c;
    } else if (!value.empty() && value.back() == '\\') {
      value.back() = '"'; // the only escape: backslash, double quote
    } else {
      break;
    }
  }
  return {OBJECT, new GLObject(GLObject::STRING, value.c_str())};
}

GLParser::Token GLParser::read_number() {
  bool negative = false;
  if (*cur == '-') {
    negative = true;
    ++cur;
  }
  // Accumulate the magnitude and saturate at the 32-bit limits.
  long long value = 0;
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  for (; cur < end && is_digit(*cur); ++cur) {
    value = value * 10 + (*cur - '0');
    if (value > limit) value = limit;
  }
  return {OBJECT, new GLObject(static_cast<int>(negative ? -value : value))};
}

GLParser::Token GLParser::read_symbol() {
  const char* start = cur;
  while (cur < end && !is_space(*cur) && *cur != ')') ++cur;
  std::string symbol(start, cur);
  if (cur < end && is_space(*cur)) ++cur;
  return {OBJECT, new GLObject(GLObject::SYMBOL, symbol.c_str())};
}

void GLParser::parse_contents(const char* name, GList<GP<GLObject>>& list, int depth) {
  for (;;) {
    Token token = get_token();
    if (token.type == CLOSE_PAR) return;
    if (token.type == OBJECT) {
      list.append(token.object);
      continue;
    }
    // An opening parenthesis: a nested list, whose name must follow at once.
    if (cur >= end) throw EndOfInput();
    const GString prefix =
        GString("Error occurred when parsing contents of object '") + name + "':\n'(' must be ";
    if (is_space(*cur)) {
      GString message = prefix + "IMMEDIATELY followed by an object name.";
      G_THROW(message.c_str());
    }
    Token head = get_token();
    if (head.type != OBJECT || head.object->get_type() != GLObject::SYMBOL) {
      const char* what = head.type != OBJECT                           ? "parenthesis."
                         : head.object->get_type() == GLObject::NUMBER ? "number."
                                                                       : "string.";
      GString message = prefix + "followed by object name, not by " + what;
      G_THROW(message.c_str());
    }
    GString symbol = head.object->get_symbol();
    if (depth >= max_depth) {
      GString message = GString("Damaged annotation text: list '") + symbol +
                        "' is nested deeper than 1000 levels.";
      G_THROW(message.c_str());
    }
    GList<GP<GLObject>> elements;
    try {
      parse_contents(symbol, elements, depth + 1);
    } catch (const EndOfInput&) {
      GString message =
          GString("Unexpectedly got EOF when parsing contents of object '") + symbol + "'.";
      G_THROW(message.c_str());
    }
    list.append(new GLObject(symbol, elements));
  }
}

void GLParser::parse(const char* text, int length) {
  if (!text || length <= 0) return;
  // The text ends at a NUL byte: strings and names cannot hold one, so what
  // follows could never be printed back.
  const void* nul = std::memchr(text, 0, static_cast<size_t>(length));
  cur = text;
  end = nul ? static_cast<const char*>(nul) : text + length;
  try {
    parse_contents("toplevel", objects, 0);
  } catch (const EndOfInput&) {
    // The end of the text at the top level ends parsing normally.
  } catch (...) {
    cur = end = nullptr;
    throw;
  }
  cur = end = nullptr;
}

void GLParser::parse(const char* text) {
  if (text) parse(text, static_cast<int>(std::char_traits<char>::length(text)));
}

void GLParser::parse(const GString& text) {
  parse(text.c_str(), text.length());
}

void GLParser::print(ByteStream& out) const {
  for (GPosition pos = objects.firstpos(); pos; ++pos) {
    objects[pos]->print(out);
    out.writall("\n", 1);
  }
}

GString GLParser::print_to_string() const {
  MemoryByteStream out;
  print(out);
  GP<GCArray> data = out.get_data();
  if (!data || data->size() == 0) return GString();
  return GString(data->data(), data->size());
}

void GLParser::remove_all_named(const char* name) {
  GList<GP<GLObject>> kept;
  for (GPosition pos = objects.firstpos(); pos; ++pos) {
    const GP<GLObject>& obj = objects[pos];
    if (obj->get_type() == GLObject::LIST && obj->get_name() == name) continue;
    kept.append(obj);
  }
  objects = kept;
}

GP<GLObject> GLParser::find_named(const char* name) const {
  for (GPosition pos = objects.firstpos(); pos; ++pos) {
    const GP<GLObject>& obj = objects[pos];
    if (obj->get_type() == GLObject::LIST && obj->get_name() == name) return obj;
  }
  return nullptr;
}

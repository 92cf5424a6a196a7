/*
 * Turns annotation text into expression objects and prints such objects back as text. parse()
 * points cur and end at the caller's text, then parse_contents() pulls tokens from get_token() and
 * calls itself for each nested list. Strings, numbers and symbols are built through leaf(), which
 * shares equal ones while a parse runs. Running out of text travels as an EndOfInput exception,
 * which at the top level is the normal way to finish. The cursor and the sharing table are dropped
 * when parsing ends, while the objects add up over several calls.
 */
#include "GLParser.h"

#include "core/GException.h"
#include "io/MemoryByteStream.h"

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// The two append() overloads let parse_contents() fill either the GList of top-level objects or
// the vector that gathers a nested list's elements.
void append(GList<GP<GLObject>>& list, GP<GLObject>&& object) {
  list.append(object);
}

void append(std::vector<GP<GLObject>>& list, GP<GLObject>&& object) {
  list.push_back(std::move(object));
}

} // namespace

// Text longer than longest_shared is not looked up here, which bounds the cost of hashing and
// comparing a leaf.
struct GLParser::Leaves {
  static constexpr size_t slots = 4096;
  static constexpr size_t longest_shared = 32;
  GP<GLObject> table[slots];
};

// Returns the object already in the slot if it has the same type and value; otherwise builds one
// and puts it there. Numbers pass a length of 0, so the length limit does not affect them.
GP<GLObject> GLParser::leaf(GLObject::GLObjectType type, const char* text, size_t length,
                            int number) {
  if (!leaves || length > Leaves::longest_shared)
    return type == GLObject::NUMBER ? new GLObject(number)
                                    : new GLObject(type, GString(text, static_cast<int>(length)));
  // A direct-mapped table: a slot holds the last object that hashed to it.
  size_t hash = 14695981039346656037ull ^ static_cast<size_t>(type);
  if (type == GLObject::NUMBER) {
    hash = (hash ^ static_cast<unsigned>(number)) * 1099511628211ull;
  } else {
    for (size_t i = 0; i < length; ++i)
      hash = (hash ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
  }
  GP<GLObject>& slot = leaves->table[hash % Leaves::slots];
  // The type is compared before the value, so the string "red" and the symbol red stay separate
  // objects even if they land in one slot.
  if (slot && slot->get_type() == type) {
    if (type == GLObject::NUMBER ? slot->get_number() == number : slot->text_equals(text, length))
      return slot;
  }
  // On a collision the newcomer takes over the slot. The earlier object lives on in the lists that
  // hold it; it just stops being shared with later tokens.
  slot = type == GLObject::NUMBER ? new GLObject(number)
                                  : new GLObject(type, GString(text, static_cast<int>(length)));
  return slot;
}

// Skips white space and picks the reader from the first character. The readers count on cur
// standing on that character and on cur < end.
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
    // A quote is judged by the last byte already stored: for a\"b the backslash is in value when
    // the quote arrives and is overwritten by it, giving a"b. A backslash before another character
    // stays as it is.
    if (c != '"') {
      value += c;
    } else if (!value.empty() && value.back() == '\\') {
      value.back() = '"'; // the only escape: backslash, double quote
    } else {
      break;
    }
  }
  return {OBJECT, leaf(GLObject::STRING, value.data(), value.size(), 0)};
}

// Stops at the first character that is not a digit, without needing a separator: 12ab reads as the
// number 12 and then the symbol ab.
GLParser::Token GLParser::read_number() {
  bool negative = false;
  if (*cur == '-') {
    negative = true;
    ++cur;
  }
  // Accumulate the magnitude and saturate at the 32-bit limits.
  long long value = 0;
  // The magnitude of INT_MIN is one more than INT_MAX, so the limit depends on the sign. Clamping
  // after each digit keeps value * 10 + 9 well inside a long long however many digits follow:
  // 99999999999 ends as 2147483647.
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  for (; cur < end && is_digit(*cur); ++cur) {
    value = value * 10 + (*cur - '0');
    if (value > limit) value = limit;
  }
  return {OBJECT, leaf(GLObject::NUMBER, nullptr, 0, static_cast<int>(negative ? -value : value))};
}

// Only white space, a closing parenthesis or the end of the text stops a symbol, so a(b is one
// symbol. The parenthesis is left for the next token, as it must still close the list.
GLParser::Token GLParser::read_symbol() {
  const char* start = cur;
  while (cur < end && !is_space(*cur) && *cur != ')') ++cur;
  const size_t length = static_cast<size_t>(cur - start);
  if (cur < end && is_space(*cur)) ++cur;
  return {OBJECT, leaf(GLObject::SYMBOL, start, length, 0)};
}

// Reads elements into list until a closing parenthesis; name serves only the error messages. At
// depth 0 that parenthesis ends the whole parse.
template <class List> void GLParser::parse_contents(const char* name, List& list, int depth) {
  for (;;) {
    Token token = get_token();
    if (token.type == CLOSE_PAR) return;
    if (token.type == OBJECT) {
      append(list, std::move(token.object));
      continue;
    }
    // An opening parenthesis: a nested list, whose name must follow at once.
    if (cur >= end) throw EndOfInput();
    const GString prefix =
        GString("Error occurred when parsing contents of object '") + name + "':\n'(' must be ";
    // This has to be tested before get_token(), which would skip the space and accept "( rect" as
    // if it were "(rect".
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
    // A list opened at the top level is checked with depth 0, so the 1000th nested level arrives
    // with depth 999 and passes, and the next one is refused. The limit also bounds the recursion
    // below.
    if (depth >= max_depth) {
      GString message = GString("Damaged annotation text: list '") + symbol +
                        "' is nested deeper than 1000 levels.";
      G_THROW(message.c_str());
    }
    std::vector<GP<GLObject>> elements;
    try {
      // The innermost open list catches the end of the text and throws an ordinary error instead,
      // which the EndOfInput handlers of the outer lists let through.
      parse_contents(symbol.c_str(), elements, depth + 1);
    } catch (const EndOfInput&) {
      GString message =
          GString("Unexpectedly got EOF when parsing contents of object '") + symbol + "'.";
      G_THROW(message.c_str());
    }
    // The list is attached only after its closing parenthesis was read, so a half-read list never
    // reaches its parent.
    append(list, GP<GLObject>(new GLObject(symbol, std::move(elements))));
  }
}

void GLParser::parse(const char* text, int length) {
  if (!text || length <= 0) return;
  if (length > max_text_bytes) {
    GString message;
    message.format("Damaged annotation text: %d bytes, more than the limit of %d bytes.", length,
                   max_text_bytes);
    G_THROW(message.c_str());
  }
  // Strings and names cannot hold a NUL byte, and nothing after one could
  // be printed back: such text is damaged, not cut short.
  if (const void* nul = std::memchr(text, 0, static_cast<size_t>(length))) {
    GString message;
    message.format("Damaged annotation text: a NUL byte at offset %d.",
                   static_cast<int>(static_cast<const char*>(nul) - text));
    G_THROW(message.c_str());
  }
  // The table sits on this call's stack, so leaves must be null again before parse() is left.
  // Shared objects outlive it through the smart pointers in the lists.
  Leaves shared;
  leaves = &shared;
  cur = text;
  end = text + length;
  try {
    // Filling objects directly, not a temporary list, is what keeps the objects completed before
    // an error.
    parse_contents("toplevel", objects, 0);
  } catch (const EndOfInput&) {
    // The end of the text at the top level ends parsing normally.
  } catch (...) {
    cur = end = nullptr;
    leaves = nullptr;
    throw;
  }
  cur = end = nullptr;
  leaves = nullptr;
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

// Copies the pointers to keep into a new list and swaps that in, so nothing is deleted from the
// list being walked. Lists nested inside other objects are not searched.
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

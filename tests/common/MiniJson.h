// A small JSON reader for test data files (no external dependency).
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace minijson {

// One slot for each kind of value, with kind telling which one counts; the others keep their
// defaults.
struct Value {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Value> array;
  std::map<std::string, Value> object;

  bool has(const std::string& key) const { return kind == Object && object.count(key) > 0; }
  // Throws the same error for a missing key and for a value that is not an object, so a typo in a
  // test never reads as an empty value.
  const Value& operator[](const std::string& key) const {
    auto it = object.find(key);
    if (kind != Object || it == object.end()) throw std::runtime_error("missing key " + key);
    return it->second;
  }
  // A value that is not an array has an empty one, so at() throws for it as well.
  const Value& operator[](size_t i) const { return array.at(i); }
  size_t size() const { return kind == Array ? array.size() : object.size(); }
  // Drops any fraction; a value that is not a number gives 0.
  int as_int() const { return static_cast<int>(number); }
};

// A recursive descent parser: value reads one value at the cursor i and calls itself for nested
// ones. Errors are thrown, so no partial result is returned.
class Parser {
public:
  explicit Parser(const std::string& text) : s(text) {}
  Value parse() {
    Value v = value();
    skip();
    if (i != s.size()) fail();
    return v;
  }

private:
  // Only a reference, so the text has to outlive the parser.
  const std::string& s;
  size_t i = 0;

  [[noreturn]] void fail() { throw std::runtime_error("bad JSON at " + std::to_string(i)); }
  void skip() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
  }
  // Skips white space even when the character does not match, and consumes the character only when
  // it does, so callers can use it to probe.
  bool eat(char c) {
    skip();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!eat(c)) fail();
  }
  // Does not skip white space, because str uses it inside a string, where spaces count.
  bool word(const char* w) {
    size_t n = std::char_traits<char>::length(w);
    if (s.compare(i, n, w) == 0) {
      i += n;
      return true;
    }
    return false;
  }
  // Splits the code point into groups of six bits behind a lead byte that tells the length: 0xE9
  // becomes C3 A9.
  static void put_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  unsigned hex4() {
    if (i + 4 > s.size()) fail();
    unsigned v = static_cast<unsigned>(std::stoul(s.substr(i, 4), nullptr, 16));
    i += 4;
    return v;
  }
  std::string str() {
    expect('"');
    std::string out;
    while (i < s.size() && s[i] != '"') {
      char c = s[i++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i >= s.size()) fail();
      char e = s[i++];
      switch (e) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'u': {
        unsigned cp = hex4();
        // Characters beyond 0xFFFF are written as two escapes, each with ten bits: D83D and DE00
        // give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp < 0xDC00 && word("\\u"))
          cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4() - 0xDC00);
        put_utf8(out, cp);
        break;
      }
      // Quote, backslash and slash stand for themselves.
      default:
        out += e;
      }
    }
    if (i >= s.size()) fail();
    ++i;
    return out;
  }
  Value value() {
    skip();
    if (i >= s.size()) fail();
    Value v;
    char c = s[i];
    if (c == '{') {
      ++i;
      v.kind = Value::Object;
      // The empty object is handled first because the loop below requires at least one member.
      if (eat('}')) return v;
      do {
        skip();
        std::string key = str();
        expect(':');
        // A repeated key overwrites the earlier value.
        v.object[key] = value();
      } while (eat(','));
      expect('}');
    } else if (c == '[') {
      ++i;
      v.kind = Value::Array;
      if (eat(']')) return v;
      do v.array.push_back(value());
      while (eat(','));
      expect(']');
    } else if (c == '"') {
      v.kind = Value::String;
      v.string = str();
    } else if (word("true")) {
      v.kind = Value::Bool;
      v.boolean = true;
    } else if (word("false")) {
      v.kind = Value::Bool;
    } else if (word("null")) {
      v.kind = Value::Null;
    } else {
      const char* start = s.c_str() + i;
      char* end = nullptr;
      v.kind = Value::Number;
      v.number = std::strtod(start, &end);
      // strtod leaves end at the start when it finds no number, which also catches stray
      // characters.
      if (end == start) fail();
      i += static_cast<size_t>(end - start);
    }
    return v;
  }
};

inline Value parse(const std::string& text) {
  return Parser(text).parse();
}

inline Value parse_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  // The temporary string lives until parse returns, which is as long as the parser needs it.
  return parse(ss.str());
}

} // namespace minijson

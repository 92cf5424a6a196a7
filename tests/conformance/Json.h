// A minimal JSON reader for the conformance manifest (objects, arrays,
// strings with simple escapes, numbers, true/false/null).
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// One class stands for every JSON value: kind tells which of the other members is meaningful, and
// the rest keep their defaults. Text enters through load or parse, and parse_value builds the tree
// by calling itself for nested values. A syntax error throws std::runtime_error.
class Json {
public:
  enum Kind { Null, Bool, Number, String, Array, Object };

  Kind kind = Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  // Sorted by key, so the order in the file is lost; of duplicate keys the last one wins.
  std::map<std::string, Json> fields;

  // True also for a key whose value is null, and false on anything but an object.
  bool has(const std::string& key) const { return kind == Object && fields.count(key) != 0; }
  const Json& operator[](const std::string& key) const {
    // A missing key gives a shared Null value, so lookups can be chained: v["a"]["b"] on an empty
    // object is Null and its as_int() is 0. Use has to tell an absent key from a null one.
    static const Json none;
    auto it = fields.find(key);
    return it == fields.end() ? none : it->second;
  }
  // Unlike the lookup by key, an index out of range throws std::out_of_range.
  const Json& operator[](size_t i) const { return items.at(i); }
  size_t size() const { return kind == Array ? items.size() : fields.size(); }
  // Drops the fraction, so 2.9 gives 2. A value that is not a number gives 0.
  int as_int() const { return static_cast<int>(number); }
  bool is_true() const { return kind == Bool && boolean; }

  static Json parse(const std::string& s) {
    size_t pos = 0;
    Json v = parse_value(s, pos);
    return v;
  }
  static Json load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str());
  }

private:
  static void skip(const std::string& s, size_t& p) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\n' || s[p] == '\r' || s[p] == '\t')) p++;
  }
  // Skips white space, then requires c and steps past it, so callers need no skip of their own
  // before a delimiter.
  static void expect(const std::string& s, size_t& p, char c) {
    skip(s, p);
    if (p >= s.size() || s[p] != c) throw std::runtime_error("bad JSON");
    p++;
  }
  static std::string parse_string(const std::string& s, size_t& p) {
    expect(s, p, '"');
    std::string out;
    while (p < s.size() && s[p] != '"') {
      char c = s[p++];
      if (c == '\\' && p < s.size()) {
        char e = s[p++];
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
          unsigned cp = static_cast<unsigned>(std::strtoul(s.substr(p, 4).c_str(), nullptr, 16));
          p += 4;
          if (cp < 0x80) {
            out += static_cast<char>(cp);
          } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          }
          break;
        }
        default:
          // Covers the quote, the backslash and the slash, which stand for themselves.
          out += e;
        }
      } else {
        out += c;
      }
    }
    p++;
    return out;
  }
  // The first character decides the kind. Every branch leaves p just past the value it read, which
  // the object and array loops depend on to find the next comma or bracket.
  static Json parse_value(const std::string& s, size_t& p) {
    skip(s, p);
    Json v;
    if (p >= s.size()) throw std::runtime_error("bad JSON");
    char c = s[p];
    if (c == '{') {
      v.kind = Object;
      p++;
      skip(s, p);
      // The empty object needs its own case because the loop begins by demanding a key. At the end
      // of the text s[p] reads as '\0', so cut-off input matches nothing here and parse_string
      // throws.
      if (s[p] == '}') {
        p++;
        return v;
      }
      for (;;) {
        std::string key = parse_string(s, p);
        expect(s, p, ':');
        v.fields[key] = parse_value(s, p);
        skip(s, p);
        // After a comma the loop wants another key, so a trailing comma is an error.
        if (s[p] == ',') {
          p++;
          continue;
        }
        expect(s, p, '}');
        return v;
      }
    }
    if (c == '[') {
      v.kind = Array;
      p++;
      skip(s, p);
      if (s[p] == ']') {
        p++;
        return v;
      }
      for (;;) {
        v.items.push_back(parse_value(s, p));
        skip(s, p);
        if (s[p] == ',') {
          p++;
          continue;
        }
        expect(s, p, ']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = String;
      v.text = parse_string(s, p);
      return v;
    }
    if (s.compare(p, 4, "true") == 0) {
      v.kind = Bool;
      v.boolean = true;
      p += 4;
      return v;
    }
    if (s.compare(p, 5, "false") == 0) {
      v.kind = Bool;
      p += 5;
      return v;
    }
    // The value keeps its default kind, which is already Null.
    if (s.compare(p, 4, "null") == 0) {
      p += 4;
      return v;
    }
    v.kind = Number;
    char* end = nullptr;
    // Whatever matched nothing above must be a number. strtod leaves end at the start when it can
    // read none, and that is the only sign of an unknown word.
    v.number = std::strtod(s.c_str() + p, &end);
    if (end == s.c_str() + p) throw std::runtime_error("bad JSON");
    p = static_cast<size_t>(end - s.c_str());
    return v;
  }
};

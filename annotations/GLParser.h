// Reads annotation text into a list of top-level GLObject trees and prints
// such a list back as text.
#pragma once
#include "GLObject.h"
#include "core/GContainer.h"
#include "core/GString.h"

class ByteStream;

class GLParser {
public:
  // Lists nested deeper than this are refused as damaged data.
  static constexpr int max_depth = 1000;
  // The largest text parse() takes (16 MiB): one page's annotations.
  static constexpr int max_text_bytes = 16 << 20;

  GLParser() = default;
  virtual ~GLParser() = default;

  // Appends the top-level objects of the text to get_objects(). Objects
  // completed before a syntax error stay in the list. Text longer than
  // max_text_bytes, or holding a NUL byte, is refused as damaged before
  // anything is parsed.
  void parse(const char* text);
  void parse(const GString& text);
  void parse(const char* text, int length);

  // Every top-level object followed by a line feed.
  void print(ByteStream& out) const;
  // The printed form as a string.
  GString print_to_string() const;

  // Drops every top-level list with that name; the rest keeps its order.
  void remove_all_named(const char* name);
  // The first top-level list with that name (exact match), or null.
  GP<GLObject> find_named(const char* name) const;

  GList<GP<GLObject>>& get_objects() { return objects; }
  const GList<GP<GLObject>>& get_objects() const { return objects; }

private:
  enum TokenType { OPEN_PAR, CLOSE_PAR, OBJECT };
  struct Token {
    TokenType type;
    GP<GLObject> object;
  };

  GList<GP<GLObject>> objects;
  const char* cur = nullptr;
  const char* end = nullptr;
  // Numbers and symbols recur (coordinates, shape names); objects never
  // change, so one parse shares equal ones through this small table.
  // It lives only while parse() runs.
  struct Leaves;
  Leaves* leaves = nullptr;

  Token get_token();
  Token read_string();
  Token read_number();
  Token read_symbol();
  GP<GLObject> leaf(GLObject::GLObjectType type, const char* text, size_t length, int number);
  template <class List> void parse_contents(const char* name, List& list, int depth);
};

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

  GLParser() = default;
  virtual ~GLParser() = default;

  // Appends the top-level objects of the text to get_objects(). Objects
  // completed before a syntax error stay in the list. A NUL byte ends the
  // text.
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

  Token get_token();
  Token read_string();
  Token read_number();
  Token read_symbol();
  void parse_contents(const char* name, GList<GP<GLObject>>& list, int depth);
};

// The texts under an error box about a file: what the library's reason means
// when it says little on its own, what the file turned out to be, and the
// file's name.
#pragma once

#include <string>

namespace failure_text {
// What a file's first bytes show it to be.
enum class Content { Unknown, NefoDocument, Image, Other };

// A sentence for library reasons that say little on their own (an empty
// reason is a page whose data ended without one); empty for the others.
std::string explanation(const std::string& reason);

// The sentence for a file that is not a Nefo document; empty when it is one
// or nothing is known.
std::string content_sentence(Content content);

// The lines under the box's text: what the file is when it is no Nefo
// document, else the reason's explanation; a blank line; "File: " and the
// path.
std::string details(const std::string& reason, Content content, const std::string& path);

// The line that names the file: "File: " and the path.
std::string file_line(const std::string& path);

// The text of the error about a file that is neither.
inline constexpr char kNotADocumentOrImage[] =
    "The file is neither a Nefo document nor an image that can be converted.";
} // namespace failure_text

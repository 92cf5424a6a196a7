// The Open command's sequence, with the window-system steps supplied by the
// caller, so the sequence runs (and is tested) without any window.
#pragma once

#include "AppState.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct OpenCommandSteps {
  // Shows the Open dialog starting on `initial_filter`. Returns the chosen
  // path and sets `chosen_filter` when it ends with OK, nothing otherwise.
  std::function<std::optional<std::string>(int initial_filter, int& chosen_filter)> ask_path;
  // Hands a Nefo path to the document framework.
  std::function<bool(const std::string& path)> open_document;
  // A new, empty stream for the conversion's output.
  std::function<std::unique_ptr<ByteStream>()> new_stream;
  // False (having said so) when the file is no image the readers know, so
  // that nobody is asked how to compress it; none: every file is tried.
  std::function<bool(const std::string& path)> check_image;
  // Dialog 157 for the document type; false when it does not end with OK.
  std::function<bool(DocumentType& type)> ask_document_type;
  // Converts the image; reports its own errors.
  std::function<bool(const std::string& path, ByteStream& out, DocumentType type)> convert_file;
  // Creates a new document from converted_stream and converted_source_name.
  std::function<void()> new_document_from_conversion;
};

enum class OpenOutcome {
  Ignored,      // a slide show is running
  Cancelled,    // the Open dialog or dialog 157 did not end with OK
  Opened,       // the document path accepted the file
  OpenFailed,   // the document path refused it (it reported why)
  Converted,    // a new document was made from the image
  ConvertFailed // the conversion failed (it reported why)
};

OpenOutcome run_open_command(AppState& state, const OpenCommandSteps& steps);

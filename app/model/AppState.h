// Application state shared by the commands (user-interface thread only).
#pragma once

#include "core/GString.h"
#include "driver/ConversionSettings.h"
#include "driver/DocumentType.h"
#include "io/ByteStream.h"

#include <memory>

struct AppState {
  // The kind of document the next conversion makes (dialog 157 sets it).
  DocumentType doc_type = DocumentType::Color;
  // Show dialog 157 before every conversion; never stored, on at every start.
  bool show_type_dialog = true;
  // The compression settings of this run (the settings dialogs change them
  // on OK); never stored.
  ConversionSettings conversion;
  // Receives the next conversion's document; replaced before each conversion.
  std::unique_ptr<ByteStream> converted_stream;
  // The image whose conversion produced converted_stream (empty otherwise).
  GString converted_source_name;
  // While a slide show runs the application commands do nothing.
  bool slide_show_active = false;
  // The scanner source manager could be loaded at start-up.
  bool scanner_available = false;
  bool scan_in_progress = false;
  // Ask the scanner to show its own dialog; "Quick Load" is checked while off.
  bool show_scanner_ui = true;
  // The Open dialog's file type, kept from the last Open that ended with OK.
  int open_filter_index = 0;

  bool scanner_commands_enabled() const { return scanner_available && !scan_in_progress; }
};

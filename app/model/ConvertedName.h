// The name a document made from an image file takes: the image's file name
// without its extension as the title, and the image's path without the
// extension as the name Save As starts from.
#pragma once

#include <string>

struct ConvertedName {
  std::string title; // "photo" for "/scans/photo.jpg"
  std::string path;  // "/scans/photo"
};

// Scanning back from the end, the first '.' before any '/' ends the name.
ConvertedName converted_name(const std::string& source_path);

// The document names of conversions without a file: "Orvex1", "Orvex2", ...
std::string untitled_name(int number);

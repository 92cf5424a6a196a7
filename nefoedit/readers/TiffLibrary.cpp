#include "readers/TiffLibrary.h"

#include "core/GException.h"

#include <dlfcn.h>

#include <string>

namespace {

// The file name the build found the library under (set by the build).
#ifndef ORVEX_TIFF_LIBRARY
#define ORVEX_TIFF_LIBRARY "libtiff.so.6"
#endif

struct Loaded {
  TiffLibrary functions{};
  std::string failure; // empty when loaded
};

// Binds one function; the first one missing is the failure.
template <class F> void bind(void* handle, const char* name, F& f, std::string& failure) {
  f = reinterpret_cast<F>(dlsym(handle, name));
  if (!f && failure.empty()) failure = std::string(name) + " is missing from " ORVEX_TIFF_LIBRARY;
}

Loaded load() {
  Loaded out;
  // Kept for the life of the process: never closed.
  void* handle = dlopen(ORVEX_TIFF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    out.failure = why ? why : ORVEX_TIFF_LIBRARY " could not be loaded";
    return out;
  }
  TiffLibrary& t = out.functions;
  std::string& f = out.failure;
  bind(handle, "TIFFClientOpenExt", t.ClientOpenExt, f);
  bind(handle, "TIFFClose", t.Close, f);
  bind(handle, "TIFFGetField", t.GetField, f);
  bind(handle, "TIFFGetFieldDefaulted", t.GetFieldDefaulted, f);
  bind(handle, "TIFFSetField", t.SetField, f);
  bind(handle, "TIFFIsTiled", t.IsTiled, f);
  bind(handle, "TIFFNumberOfDirectories", t.NumberOfDirectories, f);
  bind(handle, "TIFFSetDirectory", t.SetDirectory, f);
  bind(handle, "TIFFReadScanline", t.ReadScanline, f);
  bind(handle, "TIFFReadTile", t.ReadTile, f);
  bind(handle, "TIFFScanlineSize64", t.ScanlineSize64, f);
  bind(handle, "TIFFTileRowSize64", t.TileRowSize64, f);
  bind(handle, "TIFFTileSize64", t.TileSize64, f);
  bind(handle, "TIFFOpenOptionsAlloc", t.OpenOptionsAlloc, f);
  bind(handle, "TIFFOpenOptionsFree", t.OpenOptionsFree, f);
  bind(handle, "TIFFOpenOptionsSetErrorHandlerExtR", t.OpenOptionsSetErrorHandlerExtR, f);
  bind(handle, "TIFFOpenOptionsSetWarningHandlerExtR", t.OpenOptionsSetWarningHandlerExtR, f);
  bind(handle, "TIFFOpenOptionsSetMaxSingleMemAlloc", t.OpenOptionsSetMaxSingleMemAlloc, f);
  return out;
}

} // namespace

const TiffLibrary& TiffLibrary::get() {
  static const Loaded loaded = load();
  if (!loaded.failure.empty())
    G_THROW_KIND(Unsupported, ("TIFF images cannot be read: " + loaded.failure).c_str());
  return loaded.functions;
}

// The TIFF library, loaded when the first TIFF file is read. It brings a
// dozen codec libraries with it, and loading them all at start-up cost
// every run of the tools more than reading a small page does.
#pragma once

#include <tiffio.h>

struct TiffLibrary {
  decltype(&::TIFFClientOpenExt) ClientOpenExt;
  decltype(&::TIFFClose) Close;
  decltype(&::TIFFGetField) GetField;
  decltype(&::TIFFGetFieldDefaulted) GetFieldDefaulted;
  decltype(&::TIFFSetField) SetField;
  decltype(&::TIFFIsTiled) IsTiled;
  decltype(&::TIFFNumberOfDirectories) NumberOfDirectories;
  decltype(&::TIFFSetDirectory) SetDirectory;
  decltype(&::TIFFReadScanline) ReadScanline;
  decltype(&::TIFFReadTile) ReadTile;
  decltype(&::TIFFScanlineSize64) ScanlineSize64;
  decltype(&::TIFFTileRowSize64) TileRowSize64;
  decltype(&::TIFFTileSize64) TileSize64;
  decltype(&::TIFFOpenOptionsAlloc) OpenOptionsAlloc;
  decltype(&::TIFFOpenOptionsFree) OpenOptionsFree;
  decltype(&::TIFFOpenOptionsSetErrorHandlerExtR) OpenOptionsSetErrorHandlerExtR;
  decltype(&::TIFFOpenOptionsSetWarningHandlerExtR) OpenOptionsSetWarningHandlerExtR;
  decltype(&::TIFFOpenOptionsSetMaxSingleMemAlloc) OpenOptionsSetMaxSingleMemAlloc;

  // The loaded library (once per process, safe from any thread). Throws
  // GException "TIFF images cannot be read: <reason>" when the library or
  // one of its functions is missing.
  static const TiffLibrary& get();
};

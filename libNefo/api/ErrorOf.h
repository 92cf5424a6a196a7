// The public error of a library exception, shared by the decoding and the
// encoding entry points.
#pragma once

#include "core/GException.h"
#include "nefo/Document.h"

namespace nefo {

ErrorKind kind_of(GErrorKind kind);
Error error_of(const GException& ex);

} // namespace nefo

/*
 * Turns a library exception into the public error by translating its kind and carrying its message
 * over as it is.
 */
#include "api/ErrorOf.h"

namespace nefo {

ErrorKind kind_of(GErrorKind kind) {
  switch (kind) {
  case GErrorKind::Stopped:
    return ErrorKind::stopped;
  case GErrorKind::EndOfData:
    return ErrorKind::end_of_data;
  case GErrorKind::NotFound:
    return ErrorKind::not_found;
  case GErrorKind::CorruptData:
    return ErrorKind::corrupt_data;
  case GErrorKind::Unsupported:
    return ErrorKind::unsupported;
  case GErrorKind::OutOfMemory:
    return ErrorKind::out_of_memory;
  case GErrorKind::InputOutput:
    return ErrorKind::input_output;
  case GErrorKind::Internal:
    return ErrorKind::internal;
  }
  // Reached by a value that matches no case; without a default label, compilers can warn about an
  // unhandled kind.
  return ErrorKind::internal;
}

Error error_of(const GException& ex) {
  return {kind_of(ex.kind()), ex.get_message()};
}

} // namespace nefo

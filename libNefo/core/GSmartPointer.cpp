/*
 * Ends counted objects, refusing with an exception while references remain.
 */
#include "core/GSmartPointer.h"

#include "core/GException.h"

#include <exception>

namespace {
const char suspicious[] = "Suspicious destruction of referenced GPEnabled object";
}

GPEnabled::~GPEnabled() noexcept(false) {
  // A throw during stack unwinding would terminate the process.
  if (get_count() != 0 && std::uncaught_exceptions() == 0) G_THROW(suspicious);
}

void GPEnabled::destroy() {
  if (get_count() != 0) G_THROW(suspicious);
  delete this;
}

// A document header that includes layers below it.
#pragma once

#include "core/GString.h"
#include "document/NefoFile.h"
#include "io/ByteStream.h"

// A core header that reaches up into the document layer.
#pragma once

#include "core/GString.h"
#include "document/NefoFile.h"

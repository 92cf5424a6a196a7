#include "core/GContainer.h"

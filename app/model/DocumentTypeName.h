// The label of a document type in the application.
#pragma once

#include "driver/DocumentType.h"

// The name shown for a document type ("Color Document", "Black && White",
// "Photo"; the doubled ampersand is a literal one in a label).
const char* document_type_name(DocumentType type);

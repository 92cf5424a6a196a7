// The kind of document a conversion makes.
#pragma once

enum class DocumentType { Color = 0, BlackAndWhite = 1, Photo = 2 };

// The name shown for a document type ("Color Document", "Black && White",
// "Photo"; the doubled ampersand is a literal one in a label).
const char* document_type_name(DocumentType type);

// The kind of document a conversion makes. The application's open command
// and the conversion driver share this one type.
#pragma once

enum class DocumentType : int {
  Color = 0,
  BlackAndWhite = 1,
  Photo = 2,
};

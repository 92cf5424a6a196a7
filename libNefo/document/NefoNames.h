// File names inside a document: how a name becomes part of a URL and back,
// and which names may address a file of the document at all.
#pragma once

#include "core/GString.h"
#include "io/GURL.h"

namespace NefoNames {

// Percent-encodes every byte that could change the meaning of the name in a
// URL (':' included, so that a name never stands for a URL of its own).
GString encode(const GString& name);
// The inverse of encode().
GString decode(const GString& text);
// The URL of the file `name` in the folder (or bundle) `dir`.
GURL join(const GURL& dir, const GString& name);
// A name that stays inside its folder: not empty, no '/', not "." or "..".
bool is_confined(const GString& name);

} // namespace NefoNames

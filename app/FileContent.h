// What a file's first bytes show it to be, for the texts of error boxes.
#pragma once

#include "model/FailureText.h"

#include <QString>

// Unknown when the file cannot be read.
failure_text::Content file_content(const QString& path);

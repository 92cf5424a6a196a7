// Writes a whole file so that a failure never damages what is on disk: the
// bytes go to a temporary file in the same folder, which is flushed to the
// disk and then renamed over the target.
#pragma once

#include <string>

// The temporary file used while `path` is written: ".NAME.saving" beside it.
std::string temporary_path_for(const std::string& path);

// Raises GException with the system's reason when the file cannot be
// written; the target is then unchanged and no temporary file is left. An
// existing target keeps its permission bits; a folder is never replaced.
void write_file_atomically(const char* path, const void* data, int size);

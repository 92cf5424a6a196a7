// Replacing a file without ever damaging it: the bytes go to a temporary
// file in the same folder, which is flushed, synced and renamed over the
// target. On any failure the target is as it was and the temporary file is
// removed.
#pragma once

#include <cstddef>
#include <string>

// The temporary file used while `path` is written.
std::string temporary_path_for(const std::string& path);
// Raises GException with a message naming the path and the system error.
void write_file_replacing(const std::string& path, const void* data, size_t size);

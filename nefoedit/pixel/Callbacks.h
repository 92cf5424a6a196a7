// The two callbacks through which the compression library talks to its
// user: the reporter receives error messages, the progress function the
// state of a long conversion. Both are process-wide.
#pragma once

class GException;

// message, source (a file or module name), line.
using Reporter = void (*)(const char* message, const char* source, int line);
// text, percent done (0..100), the caller's progress window (opaque).
using ProgressFunction = void (*)(const char* text, int percent, void* window);

// Installs a reporter (or none) and returns the previous one.
Reporter set_reporter(Reporter reporter);
// Installs a progress function (or none) and returns the previous one.
ProgressFunction set_progress_function(ProgressFunction progress);

// Hands a message to the installed reporter; without one the message goes to
// standard error (the library never ends the process).
void report(const char* message, const char* source, int line);
void report(const GException& error);
// The kind of the last error reported on this thread (Internal for a bare
// message, which has none).
enum class GErrorKind : unsigned char;
GErrorKind last_reported_kind();
// Calls the installed progress function, if any; percent is clamped to 0..100.
void report_progress(const char* text, int percent, void* window);

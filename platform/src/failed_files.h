// Files the loaders could not use, each named once on stderr with the
// reason, so that a missing or damaged asset is never silent and a file the
// game asks for on every frame does not flood the output.
#pragma once

#include <string>

namespace platform::detail {

// "<file>: <reason>" on stderr the first time `file` fails in this run
// (recorded instead while the test door captures dialogs). The reason is
// why the file cannot be read ("not found", "is a folder", "empty file",
// "cannot be read"), or else `badContent`: what is wrong with its bytes.
void ReportFailedFile(const char* file, const std::string& badContent);

// Whether the test door records message boxes instead of showing them
// (win32_sdl.cpp).
bool DialogsCaptured();

// The test door's reset: every file may be named again.
void ForgetFailedFiles();

}  // namespace platform::detail

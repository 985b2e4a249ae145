#pragma once

#include <string>

/// The folder of the program file, without a trailing slash; the folder defaults of the
/// settings lie under it. "." when the program file cannot be found.
std::string GetProgramFolder();

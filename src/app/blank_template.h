#pragma once

#include "platform/win_types.h"

#include <string>
#include <vector>

class CSchematDoc;

/// Writes the document as a template file: its body, the template's tail (no Macintosh paths,
/// the base folder, the library files) and its data blocks. FALSE when the file cannot be
/// written.
BOOL WriteTemplateFile(CSchematDoc& document, const char* path, const std::string& baseFolder = {},
                       const std::vector<std::string>& libraries = {});

/// Writes the start template the program ships ("Blank Drawing.sgt"): a new drawing with one
/// empty page as the default settings make it. FALSE when it cannot be written.
BOOL WriteBlankTemplate(const char* path);

#pragma once

#include "platform/win_types.h"

#include <string>

class CShapeLibrary;

/// The number of items of the PowerPoint objects' library: item i draws Office shape type i + 1.
inline constexpr int kPptObjectsItemCount = 202;

/// The published name of Office shape type `type` (1 to 202); empty outside.
const char* PptShapeTypeName(int type);
/// Fills an empty library with the items of the PowerPoint objects' library, in type order.
void BuildPptObjectsLibrary(CShapeLibrary& library);
/// Builds the library and writes it to the path; FALSE when it could not be written.
BOOL WritePptObjectsLibrary(const std::string& path);

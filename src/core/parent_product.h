#pragma once

// The generated formula that ties a member of a group to the group's Width or Height,
// "Parent.Width*f" or "Parent.Height*f": written, recognised and bound without the parser.

#include <string>
#include <string_view>

class CCell;
class CFigure;

/// "Parent.Height*" (or "Parent.Width*") and the factor as "%f" writes it (six decimals).
std::string FormatParentProduct(bool height, double factor);
/// Whether the text is exactly what FormatParentProduct writes for the side and the factor.
bool IsParentProductText(std::string_view text, bool height, double factor);
/// The cell that "Parent.Height" (or "Parent.Width") reads for the owner, registered as the
/// cell's read as compiling registers it; none, and nothing registered, when the owner has no
/// group to read.
CCell* BindParentProduct(bool height, CCell* cell, CFigure* owner);

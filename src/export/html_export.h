#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

/// The bitmap resources of the HTML export's Back and Next buttons, 32 x 32 pixels.
inline constexpr UINT IDB_HTML_BACK = 258;
inline constexpr UINT IDB_HTML_NEXT = 259;

/// The pictures of the two buttons: a raised grey face with an arrow pointing back or on.
HBITMAP CreateHtmlBackButton();
HBITMAP CreateHtmlNextButton();

/// The path without its file name's extension when that is "html" or "htm" in any case;
/// the path as it is otherwise. A folder's name is never cut.
[[nodiscard]] std::string HtmlBaseOfPath(const std::string& path);

/// The list of the result dialog: one file a line, separated by "\r\n", names without a folder
/// (the buttons) joined to the folder.
[[nodiscard]] std::string BuildHtmlFileList(const std::vector<std::string>& files,
                                            const std::string& folder);

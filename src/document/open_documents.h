#pragma once

#include <string_view>

class CSchematDoc;

// The documents open in the program. FIXME: the list moves into the application object when
// it comes; until then every live document is on it.

void RegisterOpenDocument(CSchematDoc* document);
void UnregisterOpenDocument(CSchematDoc* document);
/// Another open document whose path equals the path without regard to letter case; none when
/// no other document has it (an empty path matches nothing).
CSchematDoc* FindOtherOpenDocument(std::string_view path, const CSchematDoc* except);

#pragma once

#include <string_view>

/// 1 when the text matches the pattern, else 0. '?' matches any one character, '*' any run of
/// characters, and a backslash before '?' or '*' makes it literal. Characters compare exactly.
int MatchWildcard(std::string_view pattern, std::string_view text);

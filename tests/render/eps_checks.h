#pragma once

#include <string>
#include <vector>

/// What is wrong with an EPS text as a conforming reader sees it: the version line, the header
/// comments with an integer %%BoundingBox before %%EndComments, lines under 256 characters of
/// printable 7-bit text, balanced gsave and grestore outside strings and comments, a showpage
/// for every %%Page, and %%EOF at the end. Empty when nothing is wrong.
std::vector<std::string> FindEpsProblems(const std::string& text);

/// The four integers of the %%BoundingBox comment; empty when there is none.
std::vector<int> ReadBoundingBox(const std::string& text);

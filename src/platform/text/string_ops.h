#pragma once

#include "platform/text/code_page.h"

#include <string>
#include <string_view>

// The string operations of the Windows framework's string class, over std::string bytes.
//
// Positions and counts are ints as the framework has them, -1 meaning "not found". Out-of-range
// arguments are clamped as the framework clamps them; nothing here reads outside the text.
//
// The searching and case operations are multibyte-aware: in a double-byte code page a lead byte
// and its trail byte form one character, so a search never matches a trail byte (the second byte
// of many Japanese characters is '\\') and case mapping leaves both bytes alone. Case mapping
// changes single-byte letters only, with the code page's own letters: in Windows-1252 'é' and 'É',
// 'š' and 'Š', 'ÿ' and 'Ÿ' pair up; 'ß' and 'µ' have no single-byte capital and stay. The symbol
// code page has no letters.
namespace cstr {

/// count characters from first; first < 0 counts as 0, count < 0 as 0; cut at the end.
std::string Mid(std::string_view text, int first, int count);
/// Everything from first (first < 0 counts as 0).
std::string Mid(std::string_view text, int first);
/// The first count bytes (count < 0 counts as 0).
std::string Left(std::string_view text, int count);
/// The last count bytes (count < 0 counts as 0).
std::string Right(std::string_view text, int count);

/// The position of the first c at or after start; -1 when there is none or start is outside the
/// text.
int Find(std::string_view text, char c, int start = 0, int codePage = CP_ACP);
/// The position of the first occurrence of sub at or after start, beginning on a character
/// boundary; -1 when none or start < 0 or start > the length. An empty sub is found at start.
int Find(std::string_view text, std::string_view sub, int start = 0, int codePage = CP_ACP);
/// The position of the last c; -1 when none.
int ReverseFind(std::string_view text, char c, int codePage = CP_ACP);

/// Removes every c; returns how many were removed.
int Remove(std::string& text, char c, int codePage = CP_ACP);
/// Replaces every oldChar by newChar; returns how many were replaced.
int Replace(std::string& text, char oldChar, char newChar, int codePage = CP_ACP);
/// Replaces every occurrence of oldText, left to right without overlaps, by newText; returns
/// how many were replaced. An empty oldText replaces nothing.
int Replace(std::string& text, std::string_view oldText, std::string_view newText,
            int codePage = CP_ACP);

void MakeUpper(std::string& text, int codePage = CP_ACP);
void MakeLower(std::string& text, int codePage = CP_ACP);

/// Compares character by character (a double-byte character as lead * 256 + trail, so it sorts
/// after every single-byte character); -1, 0 or 1.
int Compare(std::string_view a, std::string_view b, int codePage = CP_ACP);
/// As Compare, with both texts' single-byte letters taken lower-case (as the Windows runtime's
/// case-blind comparisons do, so '_' sorts before the letters).
int CompareNoCase(std::string_view a, std::string_view b, int codePage = CP_ACP);

/// Removes leading white space (space, tab, line feed, vertical tab, form feed, carriage return).
void TrimLeft(std::string& text);
/// Removes trailing white space. A trail byte is never taken for white space.
void TrimRight(std::string& text, int codePage = CP_ACP);

} // namespace cstr

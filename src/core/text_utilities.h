#pragma once

#include "platform/win_types.h"

#include <span>
#include <string>

// Small operations on texts that several subsystems share: removing, escaping and doubling
// characters, finding a web or mail address in a text, and the colour, size and character forms
// of HTML and RTF. Texts are 8-bit bytes of the model's code page.

/// Removes every c. FALSE, and the text unchanged, when there is none.
BOOL RemoveChar(std::string& text, char c);

/// Puts `escape` before every c (CR before LF for the clipboard). FALSE, and the text unchanged,
/// when there is no c.
BOOL EscapeChar(std::string& text, char c, char escape);

/// Doubles every '&', so that a menu or label shows it instead of underlining the next
/// character. Returns the new length.
int DoubleAmpersands(std::string& text);

/// -1 when start is outside the text; otherwise the number of spaces and tabs from start up to
/// the first other character, or 0 when only spaces and tabs follow.
int CountLeadingBlanks(const std::string& text, int start);

/// Finds a web or mail address that begins a word of the text and reduces the text to that word.
/// The prefixes are tried in this order, case-blind: "http://", "https://", "www.", "mailto:",
/// "ftp://", "news:", "file://", "gopher://", "telnet:", "wais:". For each, its first occurrence
/// at the start of the text or after a space, tab, line feed or carriage return counts: its word
/// runs to the next such character. A word cut by such a character must be longer than the
/// prefix, else the next prefix is tried; a word running to the end is taken as it is. So an
/// earlier prefix wins over an earlier position. The address keeps its case; FALSE, and the
/// text unchanged, when none is found.
BOOL ExtractUrl(std::string& text);

/// Six upper-case hexadecimal digits, red, green, then blue: an HTML colour without its '#'.
std::string ColorToHex(COLORREF color);

/// The HTML font size 1 to 7 for a size in points: below 7 gives 1, 7-8 2, 9-10 3, 11-12 4,
/// 13-16 5, 17-29 6, 30 and above 7.
int FontSizeToHtmlSize(int points);

/// The RTF form of one character: "\par" for a line feed, "\\", "\{" and "\}" for the three
/// characters RTF reserves, else the character itself. Empty for a null pointer or a zero byte.
std::string RtfEscapeChar(const char* c);

/// The index of the first element equal to p; -1 when there is none.
template <class T>
int FindPtrIndex(std::span<T* const> array, const T* p)
{
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (array[i] == p)
            return static_cast<int>(i);
    }
    return -1;
}

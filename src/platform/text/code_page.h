#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// 8-bit text in the Windows code pages, and its conversion to and from Unicode.
//
// Model strings are bytes in the code page of their character set. The conversions below are
// lossless for every byte string: a byte (or a lone lead byte of a double-byte code page) that has
// no Unicode mapping decodes to a stand-in code point that encodes back to the same byte:
//   - bytes 0x80..0x9F become U+0080..U+009F (as Windows itself does for Windows-1252);
//   - bytes 0xA0..0xFF become the private-use code points U+F8A0..U+F8FF, a range no supported
//     code page uses for a real character.
// Unicode text that a code page cannot represent encodes as '?'. Invalid UTF-8 or unpaired UTF-16
// surrogates count as unrepresentable characters, one '?' per bad byte or unit.
//
// A code page the layer does not know is treated as CP_ACP, so that no text is ever dropped.

/// The "ANSI" code page: always Windows-1252, never UTF-8, so that byte counts of 8-bit text
/// (buffers sized from a length, two bytes written per character) stay what stored files expect.
inline constexpr int CP_ACP = 1252;

/// Symbol fonts index their glyphs by byte: each byte b stands for U+00bb, one to one, which is
/// also the form a symbol font's character map is looked up with.
inline constexpr int CP_SYMBOL = 42;

/// The character set of symbol fonts (Symbol, Wingdings).
inline constexpr int kSymbolCharset = 2;

/// The code page of a Windows character set number (0 → 1252, 238 → 1250, 204 → 1251, 161 → 1253,
/// 162 → 1254, 177 → 1255, 178 → 1256, 186 → 1257, 163 → 1258, 222 → 874, 128 → 932, 134 → 936,
/// 129 → 949, 136 → 950); 0 for any other number, the symbol set 2 included.
int CodePageOfCharset(int charset);

/// The character set whose code page is codePage; -1 when no character set has it.
int CharsetOfCodePage(int codePage);

/// The code page that text in a run of this character set is converted with: its own code page,
/// CP_SYMBOL for the symbol set, and CP_ACP for every unknown set (default 1, OEM 255, ...).
int TextCodePageOfCharset(int charset);

/// True for the double-byte code pages 932, 936, 949 and 950.
bool IsDbcsCodePage(int codePage);

/// True when the byte starts a two-byte character in the code page (always false for the
/// single-byte code pages).
bool IsDbcsLeadByte(int codePage, unsigned char byte);

/// The position of the character after the one at pos: pos + 2 for a lead byte followed by a
/// trail byte, else pos + 1 (a lead byte at the end of the text counts as one character).
/// text.size() when pos is at or past the end.
std::size_t NextCharPos(std::string_view text, std::size_t pos, int codePage);

std::string CodePageToUtf8(std::string_view bytes, int codePage);
std::string Utf8ToCodePage(std::string_view utf8, int codePage);
std::u16string CodePageToUtf16(std::string_view bytes, int codePage);
std::string Utf16ToCodePage(std::u16string_view text, int codePage);

// The same conversions for a text run, by its character set (see TextCodePageOfCharset).
std::string CharsetToUtf8(std::string_view bytes, int charset);
std::string Utf8ToCharset(std::string_view utf8, int charset);
std::u16string CharsetToUtf16(std::string_view bytes, int charset);
std::string Utf16ToCharset(std::u16string_view text, int charset);

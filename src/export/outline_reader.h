#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// The largest outline or text-data file the importers read (64 MB).
inline constexpr std::size_t kMaxTextImportBytes = std::size_t{64} << 20;

/// Reads the whole file into `text`; FALSE (nothing kept) when it cannot be opened or read
/// whole, or is larger than the limit.
bool ReadTextImportFile(const std::string& path, std::string& text,
                        std::size_t limit = kMaxTextImportBytes);

/// Makes every line end one CR: CR LF, LF and CR alike, so that files of any platform read the
/// same.
void NormalizeLineEnds(std::string& text);

/// One item of an indented outline: its text (lines joined by LF), its note and link (from the
/// continuation lines ">>Note: " and ">>Link: ") and its depth (0 for the first item).
struct OutlineItem {
    std::string text;
    std::string note;
    std::string link;
    int depth = 0;
};

/// Splits an outline into items: a line indented by blanks (spaces or tabs) starts an item one
/// level deeper at most than the one before; an unindented line continues the item above.
/// The markers are the note and link markers with their blank.
std::vector<OutlineItem> ReadOutlineItems(std::string text, const std::string& noteMarker,
                                          const std::string& linkMarker);

/// The hyperlink kind of an outline link: 3 a web address, 1 a drawing, template, workspace or
/// library file of the program (any case), 2 any other file.
int OutlineLinkKind(const std::string& link);

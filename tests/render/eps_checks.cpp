/*
 * Checks an EPS text held in one string and returns each finding as a short sentence.
 * FindEpsProblems splits the text into lines, tests the first line on its own, then walks the rest
 * once while noting whether the header is still open and counting boxes, pages and showpages.
 * After the walk it compares the counts, has ReadBoundingBox parse the box, and passes the unsplit
 * text to CheckSaveNesting, which appends to the same list. Nothing is kept between calls.
 */
#include "eps_checks.h"

#include <cstdlib>
#include <sstream>
#include <string_view>

namespace {

// CR and LF each end a line by themselves, so "a\r\nb" gives "a", "" and "b", and the empty one
// counts in line numbers.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        line += c;
    }
    // Text after the last break is still a line, while a single final break adds no empty one, so
    // lines.back() can be the %%EOF line either way.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string TrimEnd(std::string line)
{
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

// Counts gsave and grestore tokens outside comments, strings and hex strings; reports a
// grestore without its gsave and what is left open at the end.
void CheckSaveNesting(const std::string& text, std::vector<std::string>& problems)
{
    int depth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '%') {
            i = text.find_first_of("\r\n", i);
            if (i == std::string::npos)
                break;
            continue;
        }
        if (c == '(') {
            // The opening parenthesis is counted by the loop itself: "(a(b)c)" runs 1, 2, 1, 0 and
            // stops at the last one. A backslash skips the next character, so \( and \) leave the
            // count alone.
            int nesting = 0;
            for (; i < text.size(); ++i) {
                if (text[i] == '\\') {
                    ++i;
                    continue;
                }
                if (text[i] == '(')
                    ++nesting;
                if (text[i] == ')' && --nesting == 0)
                    break;
            }
            ++i;
            continue;
        }
        if (c == '<') {
            i = text.find('>', i);
            if (i == std::string::npos) {
                problems.push_back("unterminated hex string");
                return;
            }
            ++i;
            continue;
        }
        // At a delimiter the token is empty and i moves on by one; otherwise i jumps to the
        // token's end. Whole tokens are compared, so "gsaved" does not count.
        const std::size_t end = text.find_first_of(" \t\r\n()<>[]{}/%", i);
        const std::string_view token(text.data() + i,
                                     (end == std::string::npos ? text.size() : end) - i);
        if (token == "gsave")
            ++depth;
        if (token == "grestore" && --depth < 0) {
            problems.push_back("grestore without gsave");
            return;
        }
        i = token.empty() ? i + 1 : i + token.size();
    }
    if (depth != 0)
        problems.push_back("gsave left open: " + std::to_string(depth));
}

} // namespace

std::vector<int> ReadBoundingBox(const std::string& text)
{
    for (const std::string& line : SplitLines(text)) {
        if (line.rfind("%%BoundingBox:", 0) != 0)
            continue;
        // 14 is the length of "%%BoundingBox:".
        std::istringstream in(line.substr(14));
        std::vector<int> box;
        std::string field;
        while (in >> field) {
            char* end = nullptr;
            const long value = std::strtol(field.c_str(), &end, 10);
            // strtol stops at the first character that is no digit, so "10.5" or "(atend)" leaves
            // end short of the terminator and the box is refused.
            if (*end != '\0')
                return {};
            box.push_back(static_cast<int>(value));
        }
        // The first box line decides; three or five numbers give an empty result.
        return box.size() == 4 ? box : std::vector<int>{};
    }
    return {};
}

std::vector<std::string> FindEpsProblems(const std::string& text)
{
    std::vector<std::string> problems;
    const std::vector<std::string> lines = SplitLines(text);
    if (lines.empty() || TrimEnd(lines.front()) != "%!PS-Adobe-3.0 EPSF-3.0")
        problems.push_back("no EPSF version line");
    bool inHeader = true;
    int boundingBoxes = 0;
    int pages = 0;
    int showpages = 0;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line.size() > 255)
            problems.push_back("line " + std::to_string(n + 1) + " is too long");
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            // Accepts 0x20 to 0x7E and the tab. The unsigned value keeps bytes from 0x80 up from
            // comparing as negative, and the break limits the report to one per line.
            if ((byte < 0x20 && c != '\t') || byte > 0x7E) {
                problems.push_back("line " + std::to_string(n + 1) + " has a byte outside ASCII");
                break;
            }
        }
        if (inHeader && line.rfind("%%", 0) != 0)
            problems.push_back("header line without %%: " + line);
        // Closed after the %% test above, so that %%EndComments still counts as a header line and
        // the line after it does not.
        if (TrimEnd(line) == "%%EndComments")
            inHeader = false;
        if (line.rfind("%%BoundingBox:", 0) == 0) {
            ++boundingBoxes;
            if (!inHeader)
                problems.push_back("%%BoundingBox after the header");
        }
        if (line.rfind("%%Page:", 0) == 0)
            ++pages;
        if (TrimEnd(line) == "showpage")
            ++showpages;
    }
    if (boundingBoxes != 1 || ReadBoundingBox(text).empty())
        problems.push_back("not one integer %%BoundingBox");
    if (pages != showpages)
        problems.push_back("pages and showpages differ");
    if (lines.empty() || TrimEnd(lines.back()) != "%%EOF")
        problems.push_back("no %%EOF at the end");
    CheckSaveNesting(text, problems);
    return problems;
}

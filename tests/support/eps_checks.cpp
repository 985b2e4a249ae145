/*
 * Checks EPS text without a PostScript interpreter, and runs Ghostscript to turn EPS files into
 * pictures whose pixels can be examined. FindEpsProblems splits the text into lines, checks the
 * comment structure in one pass and then scans the whole text for gsave and grestore, collecting
 * messages instead of stopping at the first. RunGhostscript builds a command line for RunCommand;
 * ReadPpm loads a picture file into a CPixmap, whose At and Count read single pixels and areas.
 * The readers report unusable input through an empty result.
 */
#include "support/eps_checks.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

// Both CR and LF end a line, so a CR LF pair gives an additional empty line, which counts in line
// numbers. Text after the last line end is kept as a line.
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
        // Stops on the line end itself, which the next pass steps over as an empty token.
        if (c == '%') {
            i = text.find_first_of("\r\n", i);
            if (i == std::string::npos)
                break;
            continue;
        }
        // Parentheses nest inside a PostScript string and a backslash hides the next character. In
        // (a(b)\)) the count goes 1, 2, 1, skips the escaped one and reaches 0 at the last.
        if (c == '(') {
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
        // Compares whole tokens, so a longer name that contains gsave does not count. On a
        // delimiter the token is empty, and the step of one character below keeps the loop moving.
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
        // 14 is the length of "%%BoundingBox:". The first such line decides the result, even when
        // a later one would be valid.
        std::istringstream in(line.substr(14));
        std::vector<int> box;
        std::string field;
        while (in >> field) {
            char* end = nullptr;
            const long value = std::strtol(field.c_str(), &end, 10);
            // A field must be an integer to its end: strtol stops at the point of "10.5", so the
            // whole box is rejected, as it is for "(atend)".
            if (*end != '\0')
                return {};
            box.push_back(static_cast<int>(value));
        }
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
    // Starts at the second line, because the version line begins with "%!" and would fail the
    // header test. Messages count lines from 1, hence n + 1.
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line.size() > 255)
            problems.push_back("line " + std::to_string(n + 1) + " is too long");
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && c != '\t') || byte > 0x7E) {
                problems.push_back("line " + std::to_string(n + 1) + " has a byte outside ASCII");
                break;
            }
        }
        if (inHeader && line.rfind("%%", 0) != 0)
            problems.push_back("header line without %%: " + line);
        // Follows the header test, so %%EndComments itself still belongs to the header and the
        // next line no longer does.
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

// The command's error stream is joined to its output, since popen gives one pipe only. If the pipe
// cannot be opened, the result keeps status -1 and empty output.
CCommandResult RunCommand(const std::string& command)
{
    CCommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t got = 0;
    // Reads to the end before pclose; otherwise a command with much output could block on a full
    // pipe or fail when it closes.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool HasGhostscript()
{
    return RunCommand("command -v gs").status == 0;
}

std::string ReadWholeFile(const std::string& path)
{
    // Binary mode matters for ReadPpm, whose pixel bytes must arrive unchanged.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

CPixmap ReadPpm(const std::string& path)
{
    std::istringstream in(ReadWholeFile(path));
    std::string magic;
    int maximum = 0;
    CPixmap pixmap;
    in >> magic;
    // Ghostscript names itself in a comment line after the magic number.
    while (in >> std::ws && in.peek() == '#')
        in.ignore(1 << 16, '\n');
    in >> pixmap.width >> pixmap.height >> maximum;
    // Exactly one whitespace byte separates the maximum from the pixels. Skipping more would
    // swallow pixels whose values look like blanks or line ends.
    in.get();
    if (magic != "P6" || maximum != 255 || pixmap.width <= 0 || pixmap.height <= 0)
        return {};
    pixmap.pixels.resize(static_cast<std::size_t>(pixmap.width) * pixmap.height * 3);
    in.read(pixmap.pixels.data(), static_cast<std::streamsize>(pixmap.pixels.size()));
    // Missing pixel bytes make the whole picture empty; bytes after the last pixel are ignored.
    if (in.gcount() != static_cast<std::streamsize>(pixmap.pixels.size()))
        return {};
    return pixmap;
}

std::vector<double> ReadHiResBoundingBox(const std::string& text)
{
    const std::string key = "%%HiResBoundingBox:";
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    // Without a line end, find returns npos and the length becomes huge, which substr cuts down to
    // the rest of the text.
    std::istringstream in(text.substr(at + key.size(), text.find('\n', at) - at - key.size()));
    std::vector<double> box;
    double value = 0;
    while (in >> value)
        box.push_back(value);
    return box;
}

CCommandResult RunGhostscript(const std::string& eps, const std::string& device,
                              const std::string& output, int resolution)
{
    return RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r" + std::to_string(resolution) +
                      " -sDEVICE=" + device + " -sOutputFile=" + output + " " + eps);
}

COLORREF CPixmap::At(int x, int y) const
{
    // Rows run from the top with three bytes per pixel: at width 10, pixel (3, 2) starts at (2 *
    // 10 + 3) * 3 = 69. Coordinates are not checked, so they must lie inside the picture.
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return RGB(static_cast<unsigned char>(pixels[at]), static_cast<unsigned char>(pixels[at + 1]),
               static_cast<unsigned char>(pixels[at + 2]));
}

// The right and bottom edges are excluded: Count(0, 0, 2, 2, color) looks at four pixels.
int CPixmap::Count(int left, int top, int right, int bottom, COLORREF color) const
{
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x)
            count += At(x, y) == color ? 1 : 0;
    }
    return count;
}

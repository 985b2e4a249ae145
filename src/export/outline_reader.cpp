// Reading outline files: line ends, items with their depth, notes and links.

#include "export/outline_reader.h"

#include "core/text_utilities.h"

#include <algorithm>
#include <cctype>
#include <fstream>

// Loads text from disk and turns an indented outline into a flat list of items, whose order and
// depths together describe the tree. Reading leaves the bytes as they are; ReadOutlineItems
// normalises line ends itself, since its scan and the marker search look for CR alone. It cuts the
// text at indented lines and hands each piece to SplitOutlineItem, which separates text, note and
// link. The functions share no state, and link classification works on the link string alone.
bool ReadTextImportFile(const std::string& path, std::string& text, std::size_t limit)
{
    text.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // The size is checked before the buffer is allocated, so an oversized file costs no memory. A
    // failed tellg gives -1, which the first test catches before the cast would make it huge.
    if (size < 0 || static_cast<std::uintmax_t>(size) > limit)
        return false;
    file.seekg(0, std::ios::beg);
    std::string read(static_cast<std::size_t>(size), '\0');
    // An empty file skips the read and succeeds with empty text.
    if (size > 0 && !file.read(read.data(), size))
        return false;
    text = std::move(read);
    return true;
}

void NormalizeLineEnds(std::string& text)
{
    // Compacts in place: out never passes i, so no unread character is overwritten. "a\r\nb"
    // becomes "a\rb" and shrinks from 4 to 3.
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            text[out++] = '\r';
            ++i;
        } else {
            text[out++] = c == '\n' ? '\r' : c;
        }
    }
    text.resize(out);
}

namespace {

bool IsOutlineBlank(char c)
{
    return c == ' ' || c == '\t';
}

/// The position of the marker when it stands right after a CR; npos otherwise (only its first
/// occurrence counts).
std::size_t FindOutlineMarker(const std::string& item, const std::string& marker)
{
    const std::size_t at = item.find(marker);
    // Testing for 0 first keeps item[at - 1] in range, and callers may rely on a found position
    // being at least 1.
    if (at == std::string::npos || at == 0 || item[at - 1] != '\r')
        return std::string::npos;
    return at;
}

/// Splits one item's raw text into text, note and link.
OutlineItem SplitOutlineItem(std::string raw, int depth, const std::string& noteMarker,
                             const std::string& linkMarker)
{
    while (!raw.empty() && raw.back() == '\r')
        raw.pop_back();
    OutlineItem item;
    item.depth = depth;
    const std::size_t note = noteMarker.empty() ? std::string::npos
                                                : FindOutlineMarker(raw, noteMarker);
    const std::size_t link = linkMarker.empty() ? std::string::npos
                                                : FindOutlineMarker(raw, linkMarker);
    // A part runs from its marker to the CR in front of the other marker when that follows.
    const auto part = [&raw](std::size_t at, std::size_t markerLength, std::size_t other) {
        const std::size_t from = at + markerLength;
        // With "T\r>>Note: n\r>>Link: u" the note marker is at 2 and the link marker at 12, so the
        // note runs from 10 to 11 and is "n". The parts may come in either order.
        const std::size_t to = other != std::string::npos && other > at ? other - 1 : raw.size();
        return to > from ? raw.substr(from, to - from) : std::string();
    };
    if (note != std::string::npos)
        item.note = part(note, noteMarker.size(), link);
    if (link != std::string::npos)
        item.link = part(link, linkMarker.size(), note);
    // npos is the largest size_t, so min picks whichever marker exists, and gives npos only when
    // both are missing.
    const std::size_t first = std::min(note, link);
    item.text = first == std::string::npos ? raw : raw.substr(0, first - 1);
    std::replace(item.text.begin(), item.text.end(), '\r', '\n');
    std::replace(item.note.begin(), item.note.end(), '\r', '\n');
    return item;
}

} // namespace

std::vector<OutlineItem> ReadOutlineItems(std::string text, const std::string& noteMarker,
                                          const std::string& linkMarker)
{
    NormalizeLineEnds(text);
    std::vector<OutlineItem> items;
    std::size_t start = 0;
    int depth = 0;
    std::size_t search = 0;
    for (;;) {
        const std::size_t cr = text.find('\r', search);
        // A CR at the very end starts no new line. The rest becomes the last item, so even empty
        // text yields one item.
        if (cr == std::string::npos || cr + 1 >= text.size()) {
            items.push_back(SplitOutlineItem(text.substr(start), depth, noteMarker, linkMarker));
            break;
        }
        std::size_t after = cr + 1;
        while (after < text.size() && IsOutlineBlank(text[after]))
            ++after;
        const std::size_t blanks = after - (cr + 1);
        if (blanks == 0 || after >= text.size()) {
            // A continuation line (or blanks up to the end): the CR stays in the item.
            search = cr + 1;
            continue;
        }
        items.push_back(
            SplitOutlineItem(text.substr(start, cr - start), depth, noteMarker, linkMarker));
        // From depth 0, three blanks still give depth 1, so no level is skipped going down; going
        // back up, the blank count is taken as it is.
        depth = static_cast<int>(std::min<std::size_t>(blanks, static_cast<std::size_t>(depth) + 1));
        start = after;
        search = after;
    }
    return items;
}

int OutlineLinkKind(const std::string& link)
{
    std::string address = link;
    // ExtractUrl takes its argument by non-const reference, so it gets a copy and the tail test
    // below still sees the original link.
    if (ExtractUrl(address))
        return 3;
    if (link.size() >= 3) {
        std::string tail = link.substr(link.size() - 3);
        std::transform(tail.begin(), tail.end(), tail.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (tail == "sgd" || tail == "sgt" || tail == "sgw" || tail == "sgl")
            return 1;
    }
    return 2;
}

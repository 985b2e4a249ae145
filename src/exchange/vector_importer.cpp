// The imported-vector model: the items, the importer's list and the adders that map a reader's
// coordinates into document units.

#include "exchange/vector_importer.h"

#include "platform/text/code_page.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

/// The code page of the texts the readers hand over (the drawing's ANSI code page).
constexpr int kAnsiCodePage = 1252;

} // namespace

// ---- Items

CVectorText::CVectorText(const CVectorText& other)
    : CVectorItem(other), m_position(other.m_position), m_angle(other.m_angle),
      m_style(other.m_style), m_size(other.m_size), m_color(other.m_color),
      m_faceName(other.m_faceName), m_align(other.m_align), m_height(other.m_height)
{
}

// Copies exactly n bytes and adds the zero, so the source needs no terminator. As the old text
// goes first, a null pointer or a count of 0 or less leaves the item without text.
void CVectorText::SetText(const char* text, int n)
{
    // A text handed to a list item has left this item already; one never handed over goes.
    m_pText.reset();
    if (n <= 0 || !text)
        return;
    m_pText = std::make_unique<char[]>(static_cast<std::size_t>(n) + 1);
    std::memcpy(m_pText.get(), text, static_cast<std::size_t>(n));
    m_pText[static_cast<std::size_t>(n)] = '\0';
}

void CVectorText::SetTextWide(const char16_t* text, int n)
{
    m_pText.reset();
    if (n <= 0 || !text)
        return;
    const std::string converted =
        Utf16ToCodePage(std::u16string_view(text, static_cast<std::size_t>(n)), kAnsiCodePage);
    // At most two bytes a character, as the text's block has room for.
    const std::size_t length = std::min(converted.size(), static_cast<std::size_t>(n) * 2);
    m_pText = std::make_unique<char[]>(static_cast<std::size_t>(n) * 2 + 1);
    std::memcpy(m_pText.get(), converted.data(), length);
    m_pText[length] = '\0';
}

void CVectorText::SetFaceName(std::string_view name)
{
    m_faceName.fill('\0');
    // One byte is held back for the zero written by the fill: a name of 300 bytes keeps 255.
    const std::size_t length = std::min(name.size(), m_faceName.size() - 1);
    std::memcpy(m_faceName.data(), name.data(), length);
}

// For position (200, 300), width 100 and height 40, code 1 gives x 150 to 250 and y 260 to 300;
// code 10 gives the same x range with y 280 to 320.
CDRect TextBoxForAlignment(CDPoint p, double w, double h, int align)
{
    switch (align) {
    case 0:
    case 3:
    case 5:
    case 6: return {p.x, p.y - h, p.x + w, p.y};
    case 1:
    case 4:
    case 9: return {p.x - w / 2, p.y - h, p.x + w / 2, p.y};
    case 2:
    case 12: return {p.x - w, p.y - h, p.x, p.y};
    case 7: return {p.x, p.y - h / 2, p.x + w, p.y + h / 2};
    case 8: return {p.x, p.y, p.x + w, p.y + h};
    case 10: return {p.x - w / 2, p.y - h / 2, p.x + w / 2, p.y + h / 2};
    case 11: return {p.x - w / 2, p.y, p.x + w / 2, p.y + h};
    case 13: return {p.x - w, p.y - h / 2, p.x, p.y + h / 2};
    case 14: return {p.x - w, p.y, p.x, p.y + h};
    default: return {p.x, p.y, p.x + w, p.y + h};
    }
}

// ---- The importer

CVectorImporter::CVectorImporter(double scale) : m_scale(scale) {}

// Append keeps null pointers out of the list, so each item can be called without a test.
CVectorImporter::~CVectorImporter()
{
    for (const std::unique_ptr<CVectorItem>& item : m_items)
        item->FreeData();
    m_items.clear();
}

// The offset is in the reader's units because it is added before scaling: point (10, 20) with
// offset (5, -20) and scale 2 gives (30, 0).
CDPoint CVectorImporter::Transform(CDPoint point) const
{
    return {(point.x + m_offset.x) * m_scale, (point.y + m_offset.y) * m_scale};
}

// The index is the size after the insertion less one, so the first item gets 0. A null item is
// refused with -1 and leaves the list unchanged.
int CVectorImporter::Append(std::unique_ptr<CVectorItem> item)
{
    if (!item)
        return -1;
    m_items.push_back(std::move(item));
    return static_cast<int>(m_items.size()) - 1;
}

// The caller's item is not altered, so a reader can keep one working line and pass it again with
// new points.
int CVectorImporter::AddLine(const CVectorLine& item)
{
    auto copy = std::make_unique<CVectorLine>(item);
    copy->m_start = Transform(item.m_start);
    copy->m_end = Transform(item.m_end);
    return Append(std::move(copy));
}

int CVectorImporter::AddArc(const CVectorArc& item)
{
    auto copy = std::make_unique<CVectorArc>(item);
    copy->m_corner1 = Transform(item.m_corner1);
    copy->m_corner2 = Transform(item.m_corner2);
    return Append(std::move(copy));
}

int CVectorImporter::AddPathBegin(const CVectorPathBegin& item)
{
    return Append(std::make_unique<CVectorPathBegin>(item));
}

// The centre must go through the same mapping as the path's points, or the figure would turn about
// the wrong place.
int CVectorImporter::AddPathEnd(const CVectorPathEnd& item)
{
    auto copy = std::make_unique<CVectorPathEnd>(item);
    copy->m_centre = Transform(item.m_centre);
    return Append(std::move(copy));
}

int CVectorImporter::AddText(CVectorText& item)
{
    // The copy constructor leaves the text out, so it is moved over separately. The working item
    // keeps its format and needs a new SetText before its next use.
    auto copy = std::make_unique<CVectorText>(item);
    copy->m_position = Transform(item.m_position);
    copy->m_pText = std::move(item.m_pText);
    return Append(std::move(copy));
}

int CVectorImporter::AddBitmap(CVectorBitmap& item)
{
    // Starts from an empty item because copying would duplicate the pixel rows just to replace
    // them. A field added to CVectorBitmap therefore has to be carried over here by hand.
    auto copy = std::make_unique<CVectorBitmap>();
    copy->m_corner1 = Transform(item.m_corner1);
    copy->m_corner2 = Transform(item.m_corner2);
    copy->m_dataSize = item.m_dataSize;
    copy->m_pBits = std::move(item.m_pBits);
    copy->m_pColorTable = std::move(item.m_pColorTable);
    item.m_pBits.clear();
    item.m_pColorTable.clear();
    copy->m_rowBytes = item.m_rowBytes;
    copy->m_width = item.m_width;
    copy->m_height = item.m_height;
    copy->m_bitsPerPixel = item.m_bitsPerPixel;
    return Append(std::move(copy));
}

int CVectorImporter::AddStyle(const CVectorStyle& item)
{
    return Append(std::make_unique<CVectorStyle>(item));
}

int CVectorImporter::AddBezier(const CVectorBezier& item)
{
    auto copy = std::make_unique<CVectorBezier>(item);
    // Mapping the four points is enough: a shift and scale of the control points shifts and scales
    // the whole curve alike.
    for (CDPoint& point : copy->m_points)
        point = Transform(point);
    return Append(std::move(copy));
}

// The document's font list: kept in step with the font-name combo box and with the font
// tables that files and pasted data bring.

#include "core/font_table.h"
#include "core/int_to_int_map.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/dialogs/font_combo.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace {

/// Runs the action on every member of every page's root group.
template <class Action>
void ForEachPageMember(const CDrawing& drawing, Action action)
{
    for (int i = 0; i < drawing.GetPageCount(); ++i) {
        // A root not made yet is empty.
        const CGroupFigure* root = drawing.GetPage(i)->FindRoot();
        if (!root)
            continue;
        for (const auto& child : root->GetChildren())
            action(*child);
    }
}

FontDescription MakeFont(std::string_view name, BYTE charset)
{
    FontDescription font;
    font.Set(name, charset, 0);
    return font;
}

/// Without a combo box the font list holds only what files brought, and a file's table holds
/// only the fonts in use under their indexes. The used fonts are put first, in their order, so
/// that the table written next has the ids 0 to n-1 and reads back to the same indexes: a
/// document written, read and written again gives the same bytes.
void PutUsedFontsFirst(CSchematDoc& document, std::vector<FontDescription>& fonts)
{
    CFontTable used;
    document.CollectUsedFonts(used);
    std::vector<bool> isUsed(fonts.size(), false);
    for (int i = 0; i < used.GetSize(); ++i)
        isUsed[used.GetAt(i).id] = true; // ids of the collected table are list indexes
    std::vector<std::size_t> order;
    order.reserve(fonts.size());
    for (const bool wanted : {true, false}) {
        for (std::size_t index = 0; index < fonts.size(); ++index) {
            if (isUsed[index] == wanted)
                order.push_back(index);
        }
    }
    CIntToIntMap map;
    std::vector<FontDescription> reordered;
    reordered.reserve(fonts.size());
    for (std::size_t position = 0; position < order.size(); ++position) {
        reordered.push_back(fonts[order[position]]);
        if (order[position] != position)
            map.SetAt(static_cast<int>(order[position]), static_cast<int>(position));
    }
    if (map.GetSize() == 0)
        return;
    fonts = std::move(reordered);
    document.RemapFontIndices(map);
}

} // namespace

void CSchematDoc::CollectUsedFonts(CFontTable& table) const
{
    const std::vector<FontDescription>& fonts = m_drawing.GetFonts();
    ForEachPageMember(m_drawing, [&](CFigure& figure) { figure.CollectFonts(table, fonts); });
    AddDefaultFont(table);
}

void CSchematDoc::AddDefaultFont(CFontTable& table) const
{
    const std::vector<FontDescription>& fonts = m_drawing.GetFonts();
    const int defaultFont = m_drawing.GetDefaultChar().Font.GetInt();
    if (defaultFont >= 0 && defaultFont < static_cast<int>(fonts.size()) && defaultFont <= 0xFFFF)
        table.Add(static_cast<WORD>(defaultFont), fonts[static_cast<std::size_t>(defaultFont)]);
}

void CSchematDoc::RemapFontIndices(const CIntToIntMap& map)
{
    ForEachPageMember(m_drawing, [&map](CFigure& figure) { figure.RenumberFontIds(map); });
    CIntCell& font = m_drawing.GetDefaultChar().Font;
    int mapped = 0;
    if (map.Lookup(font.GetInt(), &mapped))
        font.SetValue(mapped);
}

BOOL CSchematDoc::RemapFonts(const std::vector<CFigure*>& figures, const CFontTable* table)
{
    if (!table)
        return FALSE;
    const std::vector<FontDescription>& fonts = m_drawing.GetFonts();
    CIntToIntMap map;
    for (int i = 0; i < table->GetSize(); ++i) {
        const FontTableEntry& entry = table->GetAt(i);
        int index = entry.id;
        if (index >= static_cast<int>(fonts.size()) ||
            !(fonts[static_cast<std::size_t>(index)] == entry.font))
            index = m_drawing.FindFont(entry.font.GetName(), entry.font.charset);
        if (index != entry.id)
            map.SetAt(entry.id, index);
    }
    if (map.GetSize() > 0) {
        for (CFigure* figure : figures)
            figure->RenumberFontIds(map);
    }
    return TRUE;
}

BOOL CSchematDoc::RegisterMissingFonts(CFontTable& table)
{
    CFontCombo* combo = GetFontNameCombo();
    if (!combo)
        return FALSE;
    for (int i = 0; i < table.GetSize(); ++i) {
        FontDescription& font = table.GetAt(i).font;
        const int found = combo->FindFontName(font.GetName(), font.charset);
        if (found >= 0) {
            // An installed family found for another of its charsets still brings its own
            // entry's font into the list.
            font.missing = 0;
            if (CFontDesc* data = combo->GetItemData(found); data && data->charset == font.charset)
                data->flags |= CFontDesc::kInTable;
            continue;
        }
        font.missing = 1;
        auto data = std::make_unique<CFontDesc>();
        data->text = std::to_string(font.charset);
        data->charset = font.charset;
        data->flags = CFontDesc::kMissing;
        combo->AddString(std::string(font.GetName()), std::move(data));
    }
    return TRUE;
}

void CSchematDoc::RebuildFontCombo(CFontTable& table)
{
    // Without a combo box the table is still merged, so that a document read without a
    // window keeps its fonts.
    CFontCombo* combo = GetFontNameCombo();
    RegisterMissingFonts(table);
    std::vector<FontDescription>& fonts = m_drawing.GetFonts();
    const int count = table.GetSize();
    int next = 0;
    const auto idAt = [&table, count](int i) { return i < count ? int{table.GetAt(i).id} : -1; };
    int nextId = idAt(0);
    int index = static_cast<int>(fonts.size());
    const int entries = combo ? combo->GetCount() : 0;
    for (int k = 0; k < entries; ++k) {
        // The table's fonts keep their ids where the list reaches them.
        while (index == nextId) {
            fonts.push_back(table.GetAt(next).font);
            ++index;
            nextId = idAt(++next);
        }
        CFontDesc* data = combo->GetItemData(k);
        if (data && (data->flags & (CFontDesc::kMissing | CFontDesc::kInTable)) != 0) {
            data->flags &= ~CFontDesc::kInTable;
            continue;
        }
        fonts.push_back(MakeFont(combo->GetText(k), data ? data->charset : BYTE{0}));
        ++index;
    }
    CIntToIntMap map;
    for (; next < count; ++next) {
        fonts.push_back(table.GetAt(next).font);
        map.SetAt(table.GetAt(next).id, static_cast<int>(fonts.size()) - 1);
    }
    if (map.GetSize() > 0)
        RemapFontIndices(map);
    if (!combo)
        PutUsedFontsFirst(*this, fonts);
}

void CSchematDoc::FillFontListFromCombo()
{
    const CFontCombo* combo = GetFontNameCombo();
    if (!combo)
        return;
    for (int k = 0; k < combo->GetCount(); ++k) {
        const CFontDesc* data = combo->GetItemData(k);
        m_drawing.GetFonts().push_back(MakeFont(combo->GetText(k), data ? data->charset : 0));
    }
}

void CSchematDoc::RefreshFontList()
{
    const CFontCombo* combo = GetFontNameCombo();
    if (!combo)
        return;
    std::vector<FontDescription>& fonts = m_drawing.GetFonts();
    for (int k = 0; k < combo->GetCount(); ++k) {
        const CFontDesc* data = combo->GetItemData(k);
        const BYTE charset = data ? data->charset : 0;
        const int index = m_drawing.FindFont(combo->GetText(k), charset);
        if (index < 0)
            fonts.push_back(MakeFont(combo->GetText(k), charset));
        else
            fonts[static_cast<std::size_t>(index)].missing = 0;
    }
}

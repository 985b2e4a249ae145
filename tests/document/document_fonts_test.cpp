// The document's font list against a scripted list of installed fonts and the font-name combo
// box: merging the font table of a file, remapping pasted fonts, missing fonts and refreshing
// after the installed fonts changed.

#include "core/font_table.h"
#include "document/rich_document.h"
#include "platform/dialogs/font_combo.h"
#include "platform/gdi/installed_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// A combo box filled from a scripted list of installed fonts, set as the frame's.
class DocumentFontsTest : public ::testing::Test {
protected:
    DocumentFontsTest()
    {
        CInstalledFonts::Get().ScriptFonts(
            {{"Arial", 0}, {"Courier New", 0}, {"Symbol", 2}, {"Times New Roman", 204}});
        m_Combo.FillFromSystem();
        SetFontNameCombo(&m_Combo);
    }
    ~DocumentFontsTest() override
    {
        SetFontNameCombo(nullptr);
        CInstalledFonts::Get().Reset();
    }

    static FontDescription Font(std::string_view name, BYTE charset)
    {
        FontDescription font;
        return font.Set(name, charset, 0);
    }

    /// A text figure on the document's first page whose runs use the fonts.
    static CGeometryFigure& AddText(CSchematDoc& document, int firstFont, int secondFont)
    {
        if (document.GetDrawing().GetPageCount() == 0)
            rich_document::AddPage(document, "", 0, 0);
        auto figure = rich_document::MakeGeometry(1, nullptr);
        figure->GetTextBlock()->GetCharRun(0)->Font.SetValue(firstFont);
        figure->GetTextBlock()->GetCharRun(1)->Font.SetValue(secondFont);
        CGeometryFigure& added = *figure;
        document.GetDrawing().GetPage(0)->GetRoot()->AddChild(std::move(figure));
        return added;
    }

    CFontCombo m_Combo;
};

TEST_F(DocumentFontsTest, TheComboBoxHoldsTheInstalledFontsWithTheirCharsets)
{
    ASSERT_EQ(m_Combo.GetCount(), 4);
    EXPECT_EQ(m_Combo.GetText(3), "Times New Roman");
    EXPECT_EQ(m_Combo.GetItemData(3)->charset, 204);
    EXPECT_EQ(m_Combo.GetItemData(3)->text, "204");
    EXPECT_EQ(m_Combo.FindFontName("Symbol", 2), 2);
    EXPECT_EQ(m_Combo.FindFontName("Symbol", 0), -1);

    CSchematDoc document;
    document.FillFontListFromCombo();
    ASSERT_EQ(document.GetDrawing().GetFonts().size(), 4u);
    EXPECT_EQ(document.GetDrawing().FindFont("Times New Roman", 204), 3);
}

TEST_F(DocumentFontsTest, APastedFontTheDocumentLacksBecomesMinusOneAndDrawsAsArial)
{
    CSchematDoc document;
    document.FillFontListFromCombo();
    CGeometryFigure& figure = AddText(document, 0, 1);
    CFontTable pasted;
    pasted.Add(0, Font("Courier New", 0)); // at index 1 here
    pasted.Add(1, Font("Wingbats Nowhere", 0));
    std::vector<CFigure*> figures{&figure};
    EXPECT_TRUE(document.RemapFonts(figures, &pasted));
    EXPECT_EQ(figure.GetTextBlock()->GetCharRun(0)->Font.GetInt(), 1);
    EXPECT_EQ(figure.GetTextBlock()->GetCharRun(1)->Font.GetInt(), -1);
    EXPECT_EQ(document.GetDrawing().GetFontFaceName(-1), "Arial");
    EXPECT_FALSE(document.RemapFonts(figures, nullptr));
}

TEST_F(DocumentFontsTest, TableIdsZeroAndOneMergedIntoAnEmptyListKeepTheirIds)
{
    CSchematDoc document;
    CGeometryFigure& figure = AddText(document, 0, 1);
    CFontTable table;
    table.Add(0, Font("Times New Roman", 204));
    table.Add(1, Font("Symbol", 2));
    document.RebuildFontCombo(table);
    const auto& fonts = document.GetDrawing().GetFonts();
    ASSERT_GE(fonts.size(), 2u);
    EXPECT_EQ(fonts[0], Font("Times New Roman", 204));
    EXPECT_EQ(fonts[1], Font("Symbol", 2));
    EXPECT_EQ(figure.GetTextBlock()->GetCharRun(0)->Font.GetInt(), 0);
    EXPECT_EQ(figure.GetTextBlock()->GetCharRun(1)->Font.GetInt(), 1);
    // Every installed font is in the list, each once.
    EXPECT_EQ(fonts.size(), 4u);
    for (int k = 0; k < m_Combo.GetCount(); ++k)
        EXPECT_EQ(m_Combo.GetItemData(k)->flags & CFontDesc::kInTable, 0u);
}

TEST_F(DocumentFontsTest, AFileFontInAnotherCharsetOfAnInstalledFamilyIsNotMissing)
{
    // The combo box lists Arial once (ANSI); a file brings Arial in Cyrillic.
    CInstalledFonts::Get().ScriptFonts({{"Arial", 0}, {"Arial", 204}, {"Symbol", 2}});
    m_Combo.FillFromSystem();
    ASSERT_EQ(m_Combo.GetCount(), 2);
    CSchematDoc document;
    CGeometryFigure& figure = AddText(document, 0, 1);
    CFontTable table;
    table.Add(0, Font("Arial", 204));
    table.Add(1, Font("Symbol", 2));
    document.RebuildFontCombo(table);

    EXPECT_EQ(m_Combo.GetCount(), 2); // nothing added to the list
    const auto& fonts = document.GetDrawing().GetFonts();
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_EQ(fonts[0], Font("Arial", 204));
    EXPECT_EQ(fonts[1], Font("Symbol", 2));
    EXPECT_EQ(fonts[2], Font("Arial", 0)); // the combo box's Arial is still in the list
    EXPECT_EQ(document.GetDrawing().GetFontFaceName(0), "Arial");
    EXPECT_EQ(figure.GetTextBlock()->GetCharRun(0)->Font.GetInt(), 0);
    for (int k = 0; k < m_Combo.GetCount(); ++k)
        EXPECT_EQ(m_Combo.GetItemData(k)->flags, 0u);
}

TEST_F(DocumentFontsTest, AFontThatIsNotInstalledIsAddedMissingAndRefreshedWhenInstalled)
{
    CSchematDoc document;
    CGeometryFigure& figure = AddText(document, 0, 5);
    CFontTable table;
    table.Add(0, Font("Arial", 0));
    table.Add(5, Font("Futura Display", 0));
    document.RebuildFontCombo(table);

    const int added = m_Combo.FindFontName("Futura Display", 0);
    ASSERT_GE(added, 0);
    EXPECT_EQ(m_Combo.GetItemData(added)->flags, 2048u);
    const int index = document.GetDrawing().FindFont("Futura Display", 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(figure.GetTextBlock()->GetCharRun(1)->Font.GetInt(), index);
    EXPECT_EQ(document.GetDrawing().GetFonts()[static_cast<std::size_t>(index)].missing, 1);
    EXPECT_EQ(document.GetDrawing().GetFontFaceName(index), "Arial");

    // The font gets installed: the frame refills its combo box and the document refreshes.
    CInstalledFonts::Get().ScriptFonts({{"Arial", 0}, {"Futura Display", 0}});
    int notices = 0;
    const std::size_t listener = CInstalledFonts::Get().AddListener([&] {
        ++notices;
        m_Combo.FillFromSystem();
        document.RefreshFontList();
    });
    CInstalledFonts::Get().NotifyChanged();
    CInstalledFonts::Get().RemoveListener(listener);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(document.GetDrawing().GetFonts()[static_cast<std::size_t>(index)].missing, 0);
    EXPECT_EQ(document.GetDrawing().GetFontFaceName(index), "Futura Display");
}

TEST_F(DocumentFontsTest, TheFontsOfAFileSurviveASaveAndOpenWithOrWithoutAComboBox)
{
    for (const bool combo : {true, false}) {
        SCOPED_TRACE(combo);
        SetFontNameCombo(combo ? &m_Combo : nullptr);
        CSchematDoc document;
        rich_document::Build(document);
        CFontTable used;
        document.CollectUsedFonts(used);
        ASSERT_EQ(used.GetSize(), 3); // Arial (runs and default), Courier New, Symbol
        EXPECT_EQ(used.GetAt(2).font, Font("Symbol", 2));
    }
}

} // namespace

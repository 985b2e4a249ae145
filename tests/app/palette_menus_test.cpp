// The owner-drawn palettes of the format bar (line widths, line styles, fill patterns) drawn
// into bitmaps: their sizes, their "N" and "M" texts, and the samples measured pixel by pixel.

#include "app/palette_menus.h"
#include "platform/framework/string_table.h"
#include "platform/framework/system_metrics.h"
#include "support/gdi_test_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

/// Measures and draws one item of a loaded menu into a surface of the menu colour.
class MenuSample {
public:
    MenuSample(COwnerDrawMenu& menu, UINT id, BOOL selected)
        : m_Surface(100, 21, GetSysColor(COLOR_MENU))
    {
        OwnerDrawMeasure measure{id, 0, 0, menu.FindRecord(id)};
        menu.MeasureItem(&measure);
        m_Width = static_cast<int>(measure.itemWidth);
        m_Height = static_cast<int>(measure.itemHeight);
        OwnerDrawItem item;
        item.itemID = id;
        item.itemState = selected ? ODS_SELECTED : 0;
        item.pDC = &m_Surface.GetDC();
        item.rcItem = RECT{0, 0, m_Width, m_Height};
        item.itemData = menu.FindRecord(id);
        menu.DrawItem(&item);
    }

    COLORREF At(int x, int y) const { return m_Surface.GetPixel(x, y); }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

    /// The rows of column x whose pixel is the colour.
    int CountInColumn(int x, COLORREF color) const
    {
        int count = 0;
        for (int y = 0; y < 21; ++y)
            count += At(x, y) == color ? 1 : 0;
        return count;
    }

    /// The runs of the colour along row y, as (start, length).
    std::vector<std::pair<int, int>> RunsInRow(int y, COLORREF color) const
    {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < 100; ++x) {
            if (At(x, y) != color)
                continue;
            if (!runs.empty() && runs.back().first + runs.back().second == x)
                ++runs.back().second;
            else
                runs.emplace_back(x, 1);
        }
        return runs;
    }

private:
    CTestSurface m_Surface;
    int m_Width = 0;
    int m_Height = 0;
};

/// Whether the item's record still holds the key after drawing.
std::string KeyOf(COwnerDrawMenu& menu, UINT id)
{
    const COwnerDrawMenu::MenuItemData* record = menu.FindRecord(id);
    return record ? record->text : std::string("<none>");
}

} // namespace

TEST(PaletteMenus, EveryItemIs100By21AndNAndMShowTheirStringsButKeepTheirKeys)
{
    CLineWidthMenu widths;
    CLineStyleMenu styles;
    CFillPatternMenu patterns;
    ASSERT_TRUE(widths.LoadOwnerDrawMenu(CLineWidthMenu::kMenuId));
    ASSERT_TRUE(styles.LoadOwnerDrawMenu(CLineStyleMenu::kMenuId));
    ASSERT_TRUE(patterns.LoadOwnerDrawMenu(CFillPatternMenu::kMenuId));
    EXPECT_EQ(widths.GetRecords().size(), 10u);
    EXPECT_EQ(styles.GetRecords().size(), 7u);
    EXPECT_EQ(patterns.GetRecords().size(), 9u);
    for (COwnerDrawMenu* menu :
         {static_cast<COwnerDrawMenu*>(&widths), static_cast<COwnerDrawMenu*>(&styles),
          static_cast<COwnerDrawMenu*>(&patterns)}) {
        for (const auto& record : menu->GetRecords()) {
            const MenuSample sample(*menu, record->id, FALSE);
            EXPECT_EQ(sample.Width(), 100) << record->id;
            EXPECT_EQ(sample.Height(), 21) << record->id;
        }
    }
    struct Case {
        COwnerDrawMenu* menu;
        UINT id;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {&widths, 32938, "N", "No Line"},      {&widths, 32937, "M", "More Line Width..."},
        {&styles, 32931, "N", "No Line"},      {&styles, 32944, "M", "More Line Style..."},
        {&patterns, 32956, "N", "No Pattern"}, {&patterns, 32964, "M", "More Pattern..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Selected: the highlight with the string's text; the text spans far wider than a
        // one-letter key would.
        const MenuSample selected(*c.menu, c.id, TRUE);
        EXPECT_EQ(selected.At(50, 2), GetSysColor(COLOR_HIGHLIGHT));
        int left = 100;
        int right = -1;
        for (int x = 2; x < 98; ++x) {
            for (int y = 2; y < 19; ++y) {
                if (selected.At(x, y) != GetSysColor(COLOR_HIGHLIGHT)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        EXPECT_GT(right - left, 30);
        EXPECT_LT(std::abs((left + right) / 2 - 50), 4) << "the text is centred";
        EXPECT_EQ(KeyOf(*c.menu, c.id), c.key);
        EXPECT_EQ(LoadString(c.id == 32938 || c.id == 32931 ? 32908u
                             : c.id == 32937                ? 32910u
                             : c.id == 32944                ? 32912u
                             : c.id == 32956                ? 32909u
                                                            : 32911u),
                  c.text);
    }
}

TEST(PaletteMenus, LineWidthsAreLabelledAndAsThickAsTheirWidthAt96DotsPerInch)
{
    CLineWidthMenu menu;
    ASSERT_TRUE(menu.LoadOwnerDrawMenu(CLineWidthMenu::kMenuId));
    const std::pair<UINT, int> cases[] = {{32932, 0}, {32934, 1}, {32935, 3}, {32933, 4},
                                          {32936, 6}, {32970, 7}, {33157, 9}, {32982, 10}};
    for (const auto& [id, thickness] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CLineWidthMenu::SampleThickness(std::stoi(KeyOf(menu, id))), thickness);
        const MenuSample sample(menu, id, FALSE);
        // The sample's right part holds only the line: a hairline for "1".
        EXPECT_EQ(sample.CountInColumn(80, kBlack), thickness == 0 ? 1 : thickness);
        // The frame is the menu colour when not selected; the label is black text at the left.
        EXPECT_EQ(sample.At(50, 0), GetSysColor(COLOR_MENU));
        int label = 0;
        for (int x = 1; x < 12; ++x)
            label += sample.CountInColumn(x, kBlack);
        EXPECT_GT(label, 5);
        const MenuSample selected(menu, id, TRUE);
        EXPECT_EQ(selected.At(50, 0), GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(selected.CountInColumn(80, GetSysColor(COLOR_HIGHLIGHT)),
                  (thickness == 0 ? 1 : thickness) + 2);
        EXPECT_EQ(KeyOf(menu, id), std::to_string(std::stoi(KeyOf(menu, id))));
    }
}

TEST(PaletteMenus, LineStylesRepeatTheirDashesAcrossTheBand)
{
    CLineStyleMenu menu;
    ASSERT_TRUE(menu.LoadOwnerDrawMenu(CLineStyleMenu::kMenuId));
    // The band is 4 rows from (21 - 4) / 2 = 8, from 4 to 96.
    const int middle = 9;
    using Runs = std::vector<std::pair<int, int>>;
    const std::pair<UINT, Runs> cases[] = {
        {32939, {{4, 92}}},
        // 92 / 26 + 1 = 4 dashes of 19, the last cut at the band's end.
        {32940, {{4, 19}, {30, 19}, {56, 19}, {82, 14}}},
        // 92 / 15 + 1 = 7 dashes of 8.
        {32941, {{4, 8}, {19, 8}, {34, 8}, {49, 8}, {64, 8}, {79, 8}, {94, 2}}},
        // 92 / 42 + 1 = 3 repeats of 19 and 8; the third one's short dash lies beyond the band.
        {32942, {{4, 19}, {30, 8}, {45, 19}, {71, 8}, {86, 10}}},
        // 92 / 57 + 1 = 2 repeats of 19, 8, 8; the second stops at the band's end.
        {32943, {{4, 19}, {30, 8}, {45, 8}, {60, 19}, {86, 8}}},
    };
    for (const auto& [id, runs] : cases) {
        SCOPED_TRACE(id);
        const MenuSample sample(menu, id, FALSE);
        EXPECT_EQ(sample.RunsInRow(middle, kBlack), runs);
        EXPECT_EQ(sample.RunsInRow(8, kBlack), runs);
        EXPECT_EQ(sample.RunsInRow(11, kBlack), runs);
        EXPECT_TRUE(sample.RunsInRow(7, kBlack).empty());
        EXPECT_TRUE(sample.RunsInRow(12, kBlack).empty());
        // Unselected the frame is invisible; selected frame and dashes turn to the highlight.
        EXPECT_EQ(sample.At(50, 1), GetSysColor(COLOR_MENU));
        const MenuSample selected(menu, id, TRUE);
        EXPECT_EQ(selected.At(50, 1), GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(selected.RunsInRow(middle, GetSysColor(COLOR_HIGHLIGHT)).size(), runs.size() + 2);
        EXPECT_TRUE(selected.RunsInRow(middle, kBlack).empty());
    }
}

TEST(PaletteMenus, FillPatternOneIsAWhiteSwatchAndTheOthersTheSixHatches)
{
    CFillPatternMenu menu;
    ASSERT_TRUE(menu.LoadOwnerDrawMenu(CFillPatternMenu::kMenuId));
    // Black pixels inside the swatch: none for white; horizontal and vertical hatches have
    // lines of their own direction only.
    const MenuSample white(menu, 32957, FALSE);
    for (int x = 3; x < 97; ++x)
        EXPECT_EQ(white.CountInColumn(x, kBlack), 0) << x;
    EXPECT_EQ(white.At(50, 10), kWhite);
    std::vector<std::vector<COLORREF>> seen;
    for (UINT id = 32958; id <= 32963; ++id) {
        SCOPED_TRACE(id);
        const MenuSample hatch(menu, id, FALSE);
        std::vector<COLORREF> pixels;
        int black = 0;
        for (int y = 3; y < 18; ++y) {
            for (int x = 3; x < 97; ++x) {
                pixels.push_back(hatch.At(x, y));
                black += hatch.At(x, y) == kBlack ? 1 : 0;
            }
        }
        EXPECT_GT(black, 50);
        for (const auto& other : seen)
            EXPECT_NE(pixels, other) << "two items draw the same hatch";
        seen.push_back(pixels);
        EXPECT_EQ(hatch.At(50, 0), GetSysColor(COLOR_MENU));
    }
    const MenuSample horizontal(menu, 32958, FALSE);
    EXPECT_TRUE(horizontal.RunsInRow(10, kBlack).size() <= 1);
    const MenuSample selected(menu, 32957, TRUE);
    EXPECT_EQ(selected.At(50, 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(selected.At(1, 10), GetSysColor(COLOR_HIGHLIGHT));
}

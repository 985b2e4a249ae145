// Measuring new texts in one kept figure gives the sizes and ids of measuring each in a figure
// of its own.

#include "export/text_data_view_fixture.h"

#include "core/font_table.h"
#include "document/drawing.h"
#include "interaction/text_measure_scope.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MeasureCase {
    std::string text;
    bool monoFont;    // the text in a font other than the drawing's first
    bool wideMargins; // with a Text Block Format of margins 10 and bottom alignment
};

/// Cases that change the font and the block format back and forth, so that a kept figure that
/// carried either over from one text to the next would measure another size.
const std::vector<MeasureCase>& MeasureCases()
{
    static const std::vector<MeasureCase> cases = {
        {"Plant", false, false},
        {"WWWW iiii", true, false},
        {"WWWW iiii", false, false},
        {"Two\nlines", false, true},
        {"Two\nlines", false, false},
        {"", false, true},
        {"Wide margins, mono", true, true},
        {"Wide margins, mono", false, false},
        {"x", true, false},
        {"x", false, true},
    };
    return cases;
}

/// Adds a monospaced face to the drawing's fonts; answers its name.
std::string AddMonoFont(TextDataWindow& window)
{
    const std::string name = "DejaVu Sans Mono";
    FontDescription font;
    font.Set(name, 0, 0);
    window.document.GetDrawing().GetFonts().push_back(font);
    return name;
}

/// The sizes of the cases measured in the window, inside a scope when asked.
std::vector<CDPoint> MeasureAll(TextDataWindow& window, bool scoped)
{
    const std::string mono = AddMonoFont(window);
    CTextBlock margins;
    for (CDoubleCell* margin :
         {&margins.TopMargin, &margins.BottomMargin, &margins.LeftMargin, &margins.RightMargin})
        margin->SetDouble(10.0);
    margins.VerticalAlign.SetByte(2);
    std::vector<CDPoint> sizes;
    const auto measure = [&] {
        for (const MeasureCase& c : MeasureCases())
            sizes.push_back(MeasureNewText(&window.Root(), window.Context(), CDPoint(300, 200),
                                           c.text, c.monoFont ? mono : std::string(),
                                           c.wideMargins ? &margins : nullptr));
    };
    if (scoped) {
        const CTextMeasureScope scope(&window.Root(), &window.Context());
        measure();
    } else {
        measure();
    }
    return sizes;
}

} // namespace

TEST(TextMeasureScopeTest, AKeptFigureMeasuresEachTextAsAFigureOfItsOwn)
{
    TextDataWindow plainWindow;
    const std::vector<CDPoint> plain = MeasureAll(plainWindow, false);
    TextDataWindow keptWindow;
    const std::vector<CDPoint> kept = MeasureAll(keptWindow, true);
    ASSERT_EQ(plain.size(), kept.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].x, kept[i].x) << MeasureCases()[i].text;
        EXPECT_EQ(plain[i].y, kept[i].y) << MeasureCases()[i].text;
    }
    // The cases do differ: the margins change the measure (the face may not, where the
    // screen's fonts measure alike).
    EXPECT_NE(plain[3].x, plain[4].x);
    EXPECT_NE(plain[3].y, plain[4].y);
}

TEST(TextMeasureScopeTest, TextFiguresMadeWhileTheScopeIsOpenGetTheSameIdsAndSizes)
{
    // Ids given back before the figures are made, and figures taken away between them, so
    // that the page's free ids are in play.
    const auto make = [](TextDataWindow& window, bool scoped) {
        CFigure& spare = window.AddBox({100, 100}, {20, 20});
        spare.ReleaseId();
        std::vector<std::string> rows;
        const auto run = [&] {
            for (int i = 0; i < 6; ++i) {
                std::unique_ptr<CFigure> figure = window.view.CreateTextFigureAt(
                    CDPoint(200 + 10 * i, 300), "Item " + std::to_string(i), {}, 0);
                rows.push_back(std::to_string(figure->GetId()) + " " +
                               std::to_string(figure->Width.GetValue()) + " " +
                               std::to_string(figure->Height.GetValue()));
                if (i % 2 == 0)
                    figure->ReleaseId();
            }
        };
        if (scoped) {
            const CTextMeasureScope scope(&window.Root(), &window.Context());
            run();
        } else {
            run();
        }
        return rows;
    };
    TextDataWindow plainWindow;
    TextDataWindow keptWindow;
    EXPECT_EQ(make(plainWindow, false), make(keptWindow, true));
}

TEST(TextMeasureScopeTest, AScopeOfAnotherGroupLeavesTheMeasuringAlone)
{
    TextDataWindow window;
    const CDPoint alone = MeasureNewText(&window.Root(), window.Context(), CDPoint(10, 10),
                                         "Plant", {}, nullptr);
    CGroupFigure other(&window.Root(), CDPoint());
    const CTextMeasureScope outer(&window.Root(), &window.Context());
    const CTextMeasureScope inner(&other, &window.Context());
    const CDPoint measured = MeasureNewText(&window.Root(), window.Context(), CDPoint(10, 10),
                                            "Plant", {}, nullptr);
    EXPECT_EQ(alone.x, measured.x);
    EXPECT_EQ(alone.y, measured.y);
}

// Splitting a geometry section at a row, merging all sections into one path, and taking the
// formats of another figure: the outlines that result and one undo step for each.

#include "geometry/figure_snapshot.h"
#include "geometry/geometry_figure_fixtures.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

// Checks what splitting, merging and format pasting do to the geometry figure that Figure()
// returns. Path builds the sections, Settle follows, and page points or a snapshot are read before
// Step runs the edit as one undo step. Outlines expected afterwards are put together from page
// points read earlier, so the order of build, settle, read and edit matters. ExpectRowsPlaced then
// follows the links from rows back to their sections, and ExpectUndoAndRedo takes the last step
// back and forth against the earlier snapshot.
class SectionSplitMergeTest : public PlacedGeometryTest {
protected:
    // A section of the figure through the local points: a Start row, then LineTo rows; closed
    // (filled, the last row following the first point) when asked.
    void Path(std::initializer_list<CDPoint> points, bool closed = false)
    {
        CGeometrySection& section = Polyline(Figure(), points);
        if (closed) {
            // Four corners give five rows: the extra one stands at the first point and is handed
            // to CloseSection. The index passed is the last one, which fits because Polyline has
            // just appended the section.
            CGeometryRow& closing = AddRow(Figure(), section, RowKind::LineTo, *points.begin());
            Figure().CloseSection(Figure().GetGeometrySectionCount() - 1, closing);
        }
    }

    // Every row knows its section, its section's index and its own index.
    void ExpectRowsPlaced()
    {
        for (int s = 0; s < Figure().GetGeometrySectionCount(); ++s) {
            const CGeometrySection& section = *Figure().GetGeometrySection(s);
            for (int r = 0; r < section.GetRowCount(); ++r) {
                SCOPED_TRACE(testing::Message() << "section " << s << " row " << r);
                EXPECT_EQ(section.GetRow(r)->GetSection(), &section);
                // Rows that end up in another section must answer for their new place: with an
                // open path cut at row 2, the corner that was row 3 has to be row 1 of section 2.
                EXPECT_EQ(section.GetRow(r)->GetSectionIndex(), s);
                EXPECT_EQ(section.GetRow(r)->GetRowIndex(), r);
            }
        }
    }

    // Undo gives back the figure as it was; redo the edited one.
    void ExpectUndoAndRedo(const GeometrySnapshot& before)
    {
        // The edited state has to be read before Undo, since Redo is measured against it. Undo
        // must match exactly, while redo may differ by 1e-9.
        const GeometrySnapshot after = TakeSnapshot(Figure());
        m_Document.Undo();
        EXPECT_EQ(TakeSnapshot(Figure()), before) << Describe(TakeSnapshot(Figure()), before);
        m_Document.Redo();
        EXPECT_TRUE(NearlyEqual(TakeSnapshot(Figure()), after, 1e-9))
            << Describe(TakeSnapshot(Figure()), after);
    }
};

void ExpectPoints(const std::vector<CDPoint>& actual, const std::vector<CDPoint>& expected)
{
    // Stops before the loop can index past the shorter list. The assertion leaves this helper and
    // not the calling test, which goes on with its other checks.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear(actual[i], expected[i], 1e-9);
    }
}

TEST_F(SectionSplitMergeTest, SplittingAtARowMakesTwoOpenPathsInOneUndoStep)
{
    struct Case {
        const char* what;
        bool closed;
        int row;
        std::vector<int> firstPoints;  // indexes into the corners
        std::vector<int> secondPoints; // the second piece begins at the cut
    };
    // Corners (0,0) (100,0) (100,50) (0,50); a closed path has a fifth row back at (0,0).
    const Case cases[] = {
        {"open, after the first segment", false, 1, {0, 1}, {1, 2, 3}},
        {"open, before the last segment", false, 2, {0, 1, 2}, {2, 3}},
        {"closed, in the middle", true, 2, {0, 1, 2}, {2, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the figure of the previous case, so that Path starts on one without sections;
        // otherwise index 0 and the count of 3 below would be wrong.
        m_Figure = nullptr;
        Path({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, c.closed);
        Path({{20, 10}, {80, 40}}); // a later section keeps its place
        Settle();
        // Page points of both paths are kept from before the cut, as the expected outlines are
        // picked from them by corner index.
        const std::vector<CDPoint> corners = PagePoints(0);
        const std::vector<CDPoint> other = PagePoints(1);
        const GeometrySnapshot before = TakeSnapshot(Figure());

        // Starts at the opposite of the expected answer, so the check fails if the call never ran.
        BOOL split = FALSE;
        Step([&] { split = Figure().SplitGeometrySection(0, c.row); });

        ASSERT_TRUE(split);
        // The second piece goes to the end: with two paths, the pieces stand at 0 and 2 and the
        // later path stays at 1. The corner at the cut belongs to both pieces.
        ASSERT_EQ(Figure().GetGeometrySectionCount(), 3);
        std::vector<CDPoint> first;
        for (const int i : c.firstPoints)
            first.push_back(corners[static_cast<std::size_t>(i)]);
        std::vector<CDPoint> second;
        // For the closed path cut at row 2 this gives corners 2, 3 and 0: the closing row stays as
        // a plain segment back to the old first point.
        for (const int i : c.secondPoints)
            second.push_back(corners[static_cast<std::size_t>(i)]);
        ExpectPoints(PagePoints(0), first);
        ExpectPoints(PagePoints(1), other);
        ExpectPoints(PagePoints(2), second);
        EXPECT_EQ(Kinds(2).front(), RowKind::Start);
        // Index 1 is left out because it is the untouched path. A closed path loses its closure
        // and fill, and no X formula may still name a section, since the old first point now lies
        // in the other piece.
        for (int s : {0, 2}) {
            const CGeometrySection& piece = *Figure().GetGeometrySection(s);
            EXPECT_FALSE(piece.IsClosed());
            EXPECT_EQ(piece.m_Filled.GetByte(), 0);
            for (const auto& row : piece.m_Rows)
                EXPECT_EQ(row->X.GetFormula().find("Geometry"), std::string::npos);
        }
        ExpectRowsPlaced();
        ExpectUndoAndRedo(before);
    }
}

TEST_F(SectionSplitMergeTest, ASplitWithoutASegmentOnEachSideChangesNothing)
{
    // Three rows leave row 1 as the one place where this path has a segment on both sides, so rows
    // 0 and 2 must be refused.
    Path({{0, 0}, {100, 0}, {100, 50}});
    AddSpline(Figure(), {{0, 60}, {50, 90}, {100, 60}, {150, 90}});
    Settle();
    const GeometrySnapshot before = TakeSnapshot(Figure());
    struct Case {
        const char* what;
        int section;
        int row;
    };
    const Case cases[] = {
        {"the Start row", 0, 0},
        {"the last row", 0, 2},
        {"a row beyond the section", 0, 7},
        {"a section beyond the figure", 2, 1},
        {"a negative section", -1, 1},
        {"between the knots of a spline", 1, 3},
        {"at the spline's start", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BOOL split = TRUE;
        Step([&] { split = Figure().SplitGeometrySection(c.section, c.row); });
        EXPECT_FALSE(split);
        // The cases share one figure, so an unwanted change in one would also show in those after
        // it.
        EXPECT_EQ(TakeSnapshot(Figure()), before) << Describe(TakeSnapshot(Figure()), before);
    }
}

TEST_F(SectionSplitMergeTest, MergingJoinsTheSectionsWithLinesInOneUndoStep)
{
    Path({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true);
    Path({{150, 0}, {200, 0}});
    Path({{150, 100}, {200, 100}, {200, 150}});
    Settle();
    // Collects 5 + 2 + 3 = 10 points. The closing row of the first path counts too, so its return
    // to (0,0) is expected to survive as an ordinary line.
    std::vector<CDPoint> expected;
    for (int s = 0; s < 3; ++s) {
        const std::vector<CDPoint> points = PagePoints(s);
        expected.insert(expected.end(), points.begin(), points.end());
    }
    const GeometrySnapshot before = TakeSnapshot(Figure());

    BOOL merged = FALSE;
    Step([&] { merged = Figure().MergeGeometrySections(); });

    ASSERT_TRUE(merged);
    ASSERT_EQ(Figure().GetGeometrySectionCount(), 1);
    ExpectPoints(PagePoints(0), expected);
    // The later Start rows became lines; nothing refers to the sections that went.
    EXPECT_EQ(Kinds(0), (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    const CGeometrySection& path = *Figure().GetGeometrySection(0);
    // The merged path runs from (0,0) to (200,150), so its ends do not meet and the fill of the
    // first path is dropped.
    EXPECT_FALSE(path.IsClosed());
    EXPECT_EQ(path.m_Filled.GetByte(), 0);
    for (const auto& row : path.m_Rows)
        EXPECT_EQ(row->X.GetFormula().find("Geometry"), std::string::npos);
    ExpectRowsPlaced();
    ExpectUndoAndRedo(before);
}

TEST_F(SectionSplitMergeTest, MergedSectionsWhoseEndsMeetMakeAClosedFilledPath)
{
    // The first path ends at (100,50), where the second starts, and the second ends at (0,0),
    // where the first starts. Both are open and unfilled before the merge.
    Path({{0, 0}, {100, 0}, {100, 50}});
    Path({{100, 50}, {0, 50}, {0, 0}});
    Settle();

    BOOL merged = FALSE;
    Step([&] { merged = Figure().MergeGeometrySections(); });

    ASSERT_TRUE(merged);
    ASSERT_EQ(Figure().GetGeometrySectionCount(), 1);
    EXPECT_TRUE(Figure().IsClosedSection(0));
    EXPECT_EQ(Figure().GetGeometrySection(0)->m_Filled.GetByte(), 1);
}

TEST_F(SectionSplitMergeTest, OneSectionIsNotMerged)
{
    Path({{0, 0}, {100, 0}});
    Settle();
    // The snapshot is compared exactly, so a refused merge may not even rewrite a formula.
    const GeometrySnapshot before = TakeSnapshot(Figure());
    BOOL merged = TRUE;
    Step([&] { merged = Figure().MergeGeometrySections(); });
    EXPECT_FALSE(merged);
    EXPECT_EQ(TakeSnapshot(Figure()), before);
}

TEST_F(SectionSplitMergeTest, PastingAFormatTakesTheSourcesLineFillShadowAndText)
{
    Path({{0, 0}, {100, 0}, {100, 50}}, true);
    Settle();
    CGeometryFigure& target = Figure();
    CGeometryFigure& source = AddGeometryFigure({.width = 50, .height = 50});
    source.SetLineStyle(3);
    source.SetLineWidth(7);
    source.SetLineColor(4);
    source.SetBeginArrow(2);
    source.SetEndArrow(5);
    source.SetArrowSize(4);
    // The six fill and shadow values all differ, so a paste that mixed up two of these cells would
    // fail below.
    source.SetFillForegnd(9);
    source.SetFillBackgnd(3);
    source.SetFillPattern(12);
    source.SetShadowForegnd(6);
    source.SetShadowBackgnd(2);
    source.SetShadowPattern(1);
    CTextBlock& sourceText = *source.GetTextBlock();
    sourceText.SetText("Source");
    sourceText.GetCharRun(0)->Size.SetValue(24);
    sourceText.GetCharRun(0)->Style.SetValue(CharRun::kBold);
    sourceText.GetCharRun(0)->Color.SetValue(5);
    sourceText.GetParaRun(0)->HAlign.SetValue(2);
    sourceText.GetParaRun(0)->LeftInd.SetValue(3.5);
    sourceText.TopMargin.SetValue(8);
    sourceText.TextBkgnd.SetValue(7);
    target.GetTextBlock()->SetText("Target text");

    const LineFormat oldLine = target.GetLineFormat();
    const FillFormat oldFill = target.GetFillFormat();
    const double oldSize = target.GetTextBlock()->GetCharRun(0)->Size.GetValue();
    const double oldTop = target.GetTextBlock()->TopMargin.GetValue();
    // Without this the later check for 8 would pass even if the margin were not pasted.
    ASSERT_NE(oldTop, 8);
    // The null entry and the target itself have to be skipped for the paste to reach the third
    // entry.
    CFigure* sources[] = {nullptr, &target, &source}; // the first other figure counts
    int answer = 0;
    Step([&] { answer = target.PasteFormat(0, sources); });

    // The answer is 1 here and also when there is nothing to paste from, so it does not tell
    // whether the format changed.
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(target.GetLineFormat(), source.GetLineFormat());
    const FillFormat& fill = target.GetFillFormat();
    EXPECT_EQ(fill.FillForegnd.GetByte(), 9);
    EXPECT_EQ(fill.FillBackgnd, 3);
    EXPECT_EQ(fill.FillPattern, 12);
    EXPECT_EQ(fill.ShadowForegnd, 6);
    EXPECT_EQ(fill.ShadowBackgnd, 2);
    EXPECT_EQ(fill.ShadowPattern, 1);
    CTextBlock& text = *target.GetTextBlock();
    // Keeps the loop over the runs from passing with nothing to look at.
    ASSERT_GT(text.GetCharRunCount(), 0u);
    for (const auto& run : text.GetCharRuns()) {
        EXPECT_EQ(run->Size.GetValue(), 24);
        EXPECT_EQ(run->Style.GetByte(), CharRun::kBold);
        EXPECT_EQ(run->Color.GetByte(), 5);
    }
    EXPECT_EQ(text.GetParaRun(0)->HAlign.GetByte(), 2);
    EXPECT_DOUBLE_EQ(text.GetParaRun(0)->LeftInd.GetValue(), 3.5);
    EXPECT_DOUBLE_EQ(text.TopMargin.GetValue(), 8);
    EXPECT_EQ(text.TextBkgnd.GetByte(), 7);

    // A single Undo has to bring back line, fill and text together, which shows that the paste is
    // one step.
    m_Document.Undo();
    EXPECT_EQ(target.GetLineFormat(), oldLine);
    EXPECT_EQ(target.GetFillFormat().FillForegnd.GetByte(), oldFill.FillForegnd.GetByte());
    EXPECT_EQ(target.GetFillFormat().FillPattern, oldFill.FillPattern);
    EXPECT_EQ(target.GetFillFormat().ShadowPattern, oldFill.ShadowPattern);
    EXPECT_EQ(target.GetTextBlock()->GetCharRun(0)->Size.GetValue(), oldSize);
    EXPECT_DOUBLE_EQ(target.GetTextBlock()->TopMargin.GetValue(), oldTop);
}

TEST_F(SectionSplitMergeTest, PastingWithoutAnotherFigureChangesNothing)
{
    Path({{0, 0}, {100, 0}});
    Settle();
    const GeometrySnapshot before = TakeSnapshot(Figure());
    CFigure* self[] = {&Figure()};
    // Covers an empty list and a list that names just the figure itself; neither offers a format,
    // and both still answer 1.
    for (const std::span<CFigure* const> sources :
         {std::span<CFigure* const>(), std::span<CFigure* const>(self)}) {
        int answer = 0;
        Step([&] { answer = Figure().PasteFormat(0, sources); });
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(TakeSnapshot(Figure()), before);
    }
}

} // namespace

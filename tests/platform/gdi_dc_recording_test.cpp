/*
 * Checks the call log of a recording context: each call is kept in order, as readable text and as
 * a name with numeric arguments. Pens, brushes and regions are written out by their properties, so
 * a log can be compared without knowing the objects. Calls that a drawing method makes internally
 * stay out of the log.
 */
#include "platform/gdi/brush.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/recording_dc.h"
#include "platform/gdi/rgn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

TEST(RecordingDCTest, KeepsEveryCallInOrderWithItsArgumentsAndObjects)
{
    CRecordingDC dc;
    CPen pen(PS_DOT, 1, RGB(150, 150, 150));
    CBrush brush(RGB(1, 2, 3));
    CPen* previousPen = dc.SelectObject(&pen);
    dc.SetROP2(R2_XORPEN);
    dc.MoveTo(1, 2);
    dc.LineTo(30, 2);
    const RECT rect{0, 0, 5, 6};
    dc.FillRect(&rect, &brush);
    dc.TextOut(4, 5, "Hi");
    dc.SelectObject(previousPen);
    EXPECT_EQ(
        dc.GetCallTexts(),
        (Calls{"SelectObject(pen(PS_DOT, 1, RGB(150, 150, 150)))", "SetROP2(7)", "MoveTo(1, 2)",
               "LineTo(30, 2)", "FillRect(0, 0, 5, 6, brush(BS_SOLID, RGB(1, 2, 3)))",
               "TextOut(4, 5, \"Hi\")", "SelectObject(pen(PS_SOLID, 1, RGB(0, 0, 0)))"}));
    // The filter chooses by name but keeps the order of the calls, so MoveTo comes first although
    // LineTo is named first.
    EXPECT_EQ(dc.GetCallTexts({"LineTo", "MoveTo"}), (Calls{"MoveTo(1, 2)", "LineTo(30, 2)"}));
    ASSERT_EQ(dc.GetCalls().size(), 7u);
    EXPECT_EQ(dc.GetCalls()[3].name, "LineTo");
    EXPECT_EQ(dc.GetCalls()[3].args, (std::vector<long long>{30, 2}));
    dc.ClearCalls();
    EXPECT_TRUE(dc.GetCalls().empty());
}

// The filter also names SetBkColor and FillRect, so any inner call that was logged would raise the
// count above four.
TEST(RecordingDCTest, OuterCallsAreRecordedWithoutTheCallsTheyAreMadeOf)
{
    CRecordingDC dc;
    dc.Draw3dRect(0, 0, 10, 10, RGB(255, 255, 255), RGB(0, 0, 0));
    // The four strips the framework draws, and nothing beneath them.
    EXPECT_EQ(dc.GetCallTexts({"FillSolidRect", "SetBkColor", "FillRect"}).size(), 4u);
    EXPECT_EQ(dc.GetCallTexts({"SetBkColor"}).size(), 0u);
    EXPECT_EQ(dc.GetBkColor(), RGB(0, 0, 0)); // the last strip's colour stays as background

    CRgn region;
    region.CreateRectRgn(1, 2, 3, 4);
    // Clears the earlier drawing from the log, since the whole list is compared next.
    dc.ClearCalls();
    dc.SelectClipRgn(&region, RGN_AND);
    dc.SelectClipRgn(nullptr);
    EXPECT_EQ(dc.GetCallTexts(),
              (Calls{"ExtSelectClipRgn(1, region(1, 2, 3, 4))", "SelectClipRgn(none)"}));
}

} // namespace

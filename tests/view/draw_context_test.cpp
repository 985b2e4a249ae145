/*
 * Checks a draw context tied to a drawing: conversion of lengths and points, questions about
 * layers, and the calls that need a page. The fixture connects the two and computes the factors
 * once; a test that changes scale, zoom or resolution calls RecalcScale again before it converts.
 * No page is set, so the last tests show that change tracking and glue calls then do nothing.
 */
#include "document/drawing.h"
#include "figures/group_figure.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class DrawContextTest : public ::testing::Test {
protected:
    DrawContextTest()
    {
        m_Context.SetDrawing(&m_Drawing);
        m_Context.RecalcScale();
    }

    // Declared before the context, which points to it, and therefore destroyed after it.
    CDrawing m_Drawing;
    CDrawContext m_Context;
};

TEST_F(DrawContextTest, LengthsFollowZoomAndDrawingScale)
{
    // 96 dpi: 4 pixels per millimetre, so 10 cm of paper is 400 pixels.
    EXPECT_DOUBLE_EQ(m_Context.GetPixelsPerUnitX(), 0.4);
    EXPECT_DOUBLE_EQ(m_Context.DocToDeviceX(1000), 400);
    m_Drawing.SetScaleFactor(100);
    m_Context.RecalcScale();
    EXPECT_DOUBLE_EQ(m_Context.DocToDeviceX(1000), 4);
    EXPECT_DOUBLE_EQ(m_Context.GetDeviceScale(), 0.4);
    m_Context.SetZoom(2);
    m_Context.RecalcScale();
    EXPECT_DOUBLE_EQ(m_Context.DocToDeviceY(1000), 8);
    EXPECT_DOUBLE_EQ(m_Context.DeviceToDocX(8), 1000);
    // The drawing scale divided by the zoom: 100 / 2.
    EXPECT_DOUBLE_EQ(m_Context.GetScaleByZoom(), 50);
}

TEST_F(DrawContextTest, LengthAlongADirectionUsesThatAxisFactor)
{
    m_Context.SetPixelsPerUnitY(0.8);
    m_Context.RecalcScale();
    const double quarter = 3.14159265358979323846 / 4;
    EXPECT_DOUBLE_EQ(m_Context.DocToDeviceLength(10, 0), 4);
    EXPECT_DOUBLE_EQ(m_Context.DocToDeviceLength(10, 2 * quarter), 8);
    // At 45 degrees the length splits into equal parts, each scaled by its own axis: hypot(10 x
    // 0.4, 10 x 0.8) / sqrt(2), about 6.32 pixels.
    EXPECT_NEAR(m_Context.DocToDeviceLength(10, quarter), std::hypot(4, 8) / std::sqrt(2.0), 1e-12);
    EXPECT_DOUBLE_EQ(m_Context.DeviceToDocLength(8, 2 * quarter), 10);
}

TEST_F(DrawContextTest, DevicePointsRoundHalfAwayFromZero)
{
    // The origin is in pixels and is added after scaling: 5 x 0.4 + 0.5 = 2.5, which rounds to 3.
    m_Context.GetOrigin() = CDPoint(0.5, 0);
    const POINT positive = m_Context.DocToDevicePoint({5, 5}); // 2.5 and 2.0
    EXPECT_EQ(positive.x, 3);
    EXPECT_EQ(positive.y, 2);
    m_Context.GetOrigin() = CDPoint(-0.5, 0);
    EXPECT_EQ(m_Context.DocToDevicePoint({-5, 0}).x, -3);

    CDPoint device{3, 2};
    m_Context.GetOrigin() = CDPoint(1, 0);
    // Converts in place and takes the origin off first: (3 - 1) / 0.4 = 5.
    m_Context.DeviceToDocPoint(device);
    EXPECT_DOUBLE_EQ(device.x, 5);
    EXPECT_DOUBLE_EQ(device.y, 5);
}

TEST_F(DrawContextTest, LayerQueriesAnswerFromTheDrawingsLayers)
{
    m_Drawing.GetLayer(1).bLock = 1;
    m_Drawing.GetLayer(2).bVisible = 0;
    struct Case {
        int layer;
        int what;
        BOOL blocked;
    };
    // The second number is a mask: 1 asks whether the layer is hidden, 2 whether it is locked, and
    // 3 accepts either. Bit 4 blocks nothing here, nor do the layer numbers -1 and 9.
    const Case cases[] = {
        {0, 3, FALSE}, {1, 3, TRUE}, {2, 3, TRUE},  {1, 1, FALSE},  {1, 2, TRUE},
        {2, 2, FALSE}, {2, 1, TRUE}, {1, 4, FALSE}, {-1, 3, FALSE}, {9, 3, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << " what " << c.what);
        EXPECT_EQ(m_Context.IsLayerBlocked(c.layer, c.what), c.blocked);
    }
    // Indices start at 0, the names at 1.
    EXPECT_EQ(m_Drawing.GetLayer(8).name, "Layer 9");
    EXPECT_FALSE(CDrawContext::IsRecordingUndo(nullptr));
}

TEST_F(DrawContextTest, WithoutAPageTheChangeBracketDoesNothing)
{
    m_Context.BeginChange();
    CDoubleCell cell;
    EXPECT_FALSE(m_Context.CellChanged(&cell, nullptr));
    EXPECT_TRUE(m_Context.IsCellNotPending(&cell));
    EXPECT_EQ(m_Context.EndChange().passes, 0);
    EXPECT_EQ(m_Context.NextFreeId(), 0);
}

TEST_F(DrawContextTest, WithoutAPageTheGlueForwardersDoNothing)
{
    CGroupFigure target;
    CGroupFigure connector;
    CGroupFigure replacement;
    m_Context.AddGlue(&connector, &target);
    m_Context.ReplaceGlueTargets(&target, {&connector}, &replacement, {&target});
    // Filled beforehand, to show that the call neither clears nor extends the list.
    std::vector<CFigure*> glued{&target};
    m_Context.GetGluedConnectors(&replacement, glued);
    EXPECT_EQ(glued, std::vector<CFigure*>{&target}); // left alone
}

} // namespace

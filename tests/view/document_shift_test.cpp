#include "view/area_draw_context.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

namespace {

// The document shift moves every mapped point by a vector in document units, before the zoom
// and the offsets, and (0, 0) takes it away again.
TEST(DocumentShiftTest, PointsMoveByTheShiftInDocumentUnits)
{
    CDrawContext context;
    context.GetOrigin() = CDPoint(7, 9);
    context.SetZoom(2); // 0.8 pixels per unit
    context.RecalcScale();
    CAreaDrawContext area;
    area.SetAreaOrigin({100, 100});
    area.SetZoom(2);
    area.RecalcScale();
    struct Case {
        CDrawContext* context;
        CDPoint shift;
        POINT expected;
    };
    const Case cases[] = {
        {&context, {0, 0}, {87, 89}},
        {&context, {25, -10}, {107, 81}},
        {&area, {0, 0}, {0, 0}},
        {&area, {-25, 50}, {-20, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shift.x << ", " << c.shift.y);
        c.context->SetDocumentShift(c.shift.x, c.shift.y);
        const CDPoint point(100, 100);
        const POINT device = c.context->DocToDevicePoint(point);
        EXPECT_EQ(device.x, c.expected.x);
        EXPECT_EQ(device.y, c.expected.y);
        const CDPoint exact = c.context->DocToDevicePointD(point);
        EXPECT_DOUBLE_EQ(exact.x, c.expected.x);
        EXPECT_DOUBLE_EQ(exact.y, c.expected.y);
        c.context->SetDocumentShift(0, 0);
    }
}

} // namespace

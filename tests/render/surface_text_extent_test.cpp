/*
 * Checks which device measures a text for a surface: the output DC itself or the reference DC
 * attached to it. The two get fonts of different size, so the extent returned shows which one was
 * asked.
 */
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/recording_dc.h"
#include "render/gdi_surface.h"
#include "support/win_type_printers.h"

#include <gtest/gtest.h>

namespace {

// A metafile's text comes out as its reference device measures it; every other device
// measures its own output.
TEST(SurfaceTextExtentTest, OutputExtentComesFromTheDeviceOfTheSurfaceKind)
{
    CRecordingDC output;
    CDC reference;
    ASSERT_TRUE(reference.CreateIC("DISPLAY", nullptr, nullptr, nullptr));
    // Makes the second DC the source of attributes for the first, as a metafile needs, having no
    // device of its own to measure with.
    output.SetAttribDC(&reference);
    CFont small;
    CFont large;
    ASSERT_TRUE(small.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    ASSERT_TRUE(large.CreateFont(-32, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    CFont* outputPrevious = output.SelectObject(&small);
    CFont* referencePrevious = reference.SelectObject(&large);
    const CSize outputExtent = output.GetOutputTextExtent("Extent");
    const CSize referenceExtent = reference.GetTextExtent("Extent");
    // With equal extents the cases below could not tell the two devices apart.
    ASSERT_NE(outputExtent, referenceExtent);

    struct Case {
        SurfaceKind kind;
        CSize expected;
    };
    const Case cases[] = {
        {SurfaceKind::Screen, outputExtent},
        {SurfaceKind::Printer, outputExtent},
        {SurfaceKind::Metafile, referenceExtent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        CGdiSurface surface(&output);
        surface.SetDeviceKind(c.kind);
        EXPECT_EQ(surface.GetOutputTextExtent("Extent"), c.expected);
    }
    // A surface without a DC returns a default size.
    EXPECT_EQ(CGdiSurface().GetOutputTextExtent("Extent"), CSize());

    // The fonts and the reference DC are destroyed before the output DC, so they are deselected
    // and detached first.
    reference.SelectObject(referencePrevious);
    output.SelectObject(outputPrevious);
    output.SetAttribDC(nullptr);
}

} // namespace

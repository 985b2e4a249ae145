#pragma once

#include "core/geometric_types.h"
#include "platform/gdi/gdi_types.h"
#include "platform/win_types.h"

#include <cstdint>
#include <memory>
#include <span>

class CDrawContext;
class CFigure;
class CGdiSurface;

/// The layers a drawing view paints under its figures: the area outside the page, the page,
/// its border and the grid. The view (CSchematView) paints them into its off-screen picture;
/// printing draws the grid straight onto the printer.
namespace view_display {

/// The colour of the page border.
inline constexpr COLORREF kBorderColor = RGB(0, 0, 0);
/// Below this many pixels a grid step would draw a line on every pixel or loop for ever: such
/// a grid is not drawn.
inline constexpr double kMinGridStep = 1.0;
/// A variable grid's positive step up to this many pixels is doubled for the major lines, with
/// dotted lines halfway.
inline constexpr double kMaxDoubledStep = 30.0;
/// A variable grid's negative step is the minor step; every fifth line is a major one.
inline constexpr int kMinorPerMajor = 5;

/// The grid steps of a view: across and down in device pixels (signed: a negative step of a
/// variable grid is the minor step), the variable-grid flag and the grid origin in document
/// units.
struct GridSteps {
    double across = 0.0;
    double down = 0.0;
    BOOL variable = FALSE;
    CDPoint origin;
};

/// The page in device pixels: its paper size at the context's zoom and resolution, placed at
/// the page offset and moved by the scroll origin (each part truncated).
RECT GetPageRect(CDrawContext& context);

/// Whether the area reaches the page at all (touching edges count).
bool MeetsPage(const RECT& area, const RECT& page);

/// Fills the area: the part on the page with the page colour, the rest with the application
/// colour; an area that misses the page is filled with the application colour alone.
void PaintBackground(CGdiSurface& surface, const RECT& area, const RECT& page, COLORREF pageColor,
                     COLORREF appColor);

/// The page border as far as it runs beside the area, with a black one-pixel pen; each edge is
/// drawn even when it lies outside the area (the clip region cuts it).
void DrawPageBorder(CGdiSurface& surface, const RECT& page, const RECT& area);

/// The whole page outline as a closed rectangle with a black one-pixel pen.
void DrawPageOutline(CGdiSurface& surface, const RECT& page);

/// The grid lines over the area in the colour: solid lines every step (doubled or five times
/// the minor step for a variable grid) and, for a variable grid, the dotted minor lines. The
/// pen is one pixel on the screen and ceil(device scale) on a printer. An axis whose step is
/// below one pixel draws no lines.
void DrawGrid(CGdiSurface& surface, CDrawContext& context, const RECT& area, const GridSteps& steps,
              COLORREF color);

/// Asks the figures to draw, in order. On a page of many figures each one's drawing mostly
/// waits for its parts to come from memory: the parts of the figures a few places ahead are
/// brought into the cache meanwhile, one level of their structure at a time.
void DrawFigures(std::span<const std::unique_ptr<CFigure>> figures);
/// The same for the figures at the indexes of `order`, in that order.
void DrawFigures(std::span<const std::unique_ptr<CFigure>> figures,
                 std::span<const std::uint32_t> order);

} // namespace view_display

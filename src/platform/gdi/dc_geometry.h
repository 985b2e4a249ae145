#pragma once

#include "platform/gdi/region.h"
#include "platform/win_types.h"

#include <optional>
#include <span>
#include <vector>

// Shapes of device contexts turned into what devices draw: outlines into points joined by
// one-pixel lines, areas into regions.

/// A figure of a path or outline: points joined by straight lines, closed back to the first
/// point or open.
struct CPathFigure {
    std::vector<POINT> points;
    bool closed = false;
};

/// How a pen wider than one pixel covers its figures.
struct CWideStroke {
    int width = 1;
    UINT endCap = 0; // PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE or PS_ENDCAP_FLAT
    UINT join = 0;   // PS_JOIN_ROUND, PS_JOIN_BEVEL or PS_JOIN_MITER
};

/// The pixels covered by a wide pen drawn along the figures, its centre on the lines; only
/// those inside `bounds` when it is given (the device's surface).
CRegion StrokeRegion(std::span<const CPathFigure> figures, const CWideStroke& stroke,
                     const std::optional<RECT>& bounds = std::nullopt);

/// The pixels inside the figures under the fill mode (open figures close for filling); only
/// those inside `bounds` when it is given.
CRegion FillRegionOf(std::span<const CPathFigure> figures, int fillMode,
                     const std::optional<RECT>& bounds = std::nullopt);

/// The outline of the ellipse whose pixel centres span left..right-1, top..bottom-1, as points
/// around it (counter-clockwise from the right-most point), at most a few pixels apart.
std::vector<POINT> EllipseOutline(const RECT& box);

/// The pixels of the ellipse's one-pixel outline, each once, in order around it. One quadrant
/// is drawn and mirrored, so the outline is symmetric about both middle lines of the box.
std::vector<POINT> EllipseOutlinePixels(const RECT& box);

/// Whether the lines from the ellipse's centre to the two points have the same direction, so
/// that an arc between them is the whole ellipse.
bool IsWholeArc(const RECT& box, POINT start, POINT end);

/// The arc of the same ellipse counter-clockwise from where the line from its centre to
/// `start` meets it to where the line to `end` does; the whole ellipse, back to its first
/// point, when both lines have the same direction.
std::vector<POINT> ArcOutline(const RECT& box, POINT start, POINT end);

#pragma once

#include "platform/gdi/dc_geometry.h"
#include "platform/gdi/region.h"
#include "platform/win_types.h"

#include <optional>
#include <span>

// Areas measured by their bounding box alone, for a device that takes no more of what it is
// given to fill: each gives the box its region would have, without the region's making.

/// The bounding box of the region CRegion::FromPolygons makes of the same arguments,
/// (0, 0, 0, 0) when it is empty, and none when FromPolygons gives none.
[[nodiscard]] std::optional<RECT> BoxOfPolygons(std::span<const POINT> points,
                                                std::span<const int> counts, int fillMode,
                                                const RECT* bounds = nullptr);

/// StrokeRegion's box as the region of that one rectangle.
CRegion StrokeBox(std::span<const CPathFigure> figures, const CWideStroke& stroke,
                  const std::optional<RECT>& bounds = std::nullopt);

/// FillRegionOf's box as the region of that one rectangle.
CRegion FillBoxOf(std::span<const CPathFigure> figures, int fillMode,
                  const std::optional<RECT>& bounds = std::nullopt);

#pragma once

#include "platform/win_types.h"

#include <vector>

/// Removes from the list every polygon that lies wholly inside another one of the list: all its
/// vertices inside or on the other's outline (even-odd rule), and none of its edges crossing
/// that outline. Of two polygons that lie inside each other the earlier goes; the rest keep
/// their order. Polygons without points are kept and never contain another.
void RemoveContainedPolygons(std::vector<std::vector<POINT>>& polygons);

/// Whether the polygon `inner` lies wholly inside the polygon `outer` as RemoveContainedPolygons
/// tests it.
bool IsPolygonInside(const std::vector<POINT>& inner, const std::vector<POINT>& outer);

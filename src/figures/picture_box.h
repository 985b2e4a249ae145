#pragma once

#include "core/geometric_types.h"
#include "platform/win_types.h"

class CFigure;
struct HandleHit;

// The box behaviour that raster and metafile pictures share: placing the box, the hit test of
// the box and its edges, and the size handles.

/// Gives the box the size, each side at least one drawing unit; the local pin follows the box's
/// middle. Then the bounds, the handles and a repaint.
void SizePictureBox(CFigure& figure, CDPoint size);

/// Puts the pin at the position and gives the box the size, each side at least one drawing unit;
/// the local pin follows the box's middle. Then the bounds, the handles and a repaint.
void PlacePictureBox(CFigure& figure, CDPoint position, CDPoint size);

/// Without a limit rectangle: the figure when the base test passes and the page point lies
/// strictly inside the box or near one of its edges. With one: the figure when the box meets it.
CFigure* HitTestPictureBox(CFigure& figure, CDPoint pagePoint, int layerTest);

/// The size handle under the page point (±5 units about each handle, right and bottom edges
/// excluded), for the select and stamp tools, by the size locks.
BOOL HitPictureHandle(CFigure& figure, CDPoint pagePoint, HandleHit& hit, BOOL setActive);

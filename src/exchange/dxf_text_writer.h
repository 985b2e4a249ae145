#pragma once

#include "platform/win_types.h"

/// What the DXF writer offers a text block that writes its laid-out text: the current colour
/// and text style, then one TEXT entity per piece of text. The DXF writer implements it.
class CDxfTextWriter {
public:
    CDxfTextWriter() = default;
    CDxfTextWriter(const CDxfTextWriter&) = delete;
    CDxfTextWriter& operator=(const CDxfTextWriter&) = delete;
    virtual ~CDxfTextWriter() = default;

    /// One TEXT entity whose baseline starts at the page point (x, y), turned by angle
    /// (radians; a non-zero angle is written as 360 minus the angle in degrees).
    virtual void AddText(double x, double y, const char* text, double angle) = 0;
    /// The colour of the following entities, an index into the writer's palette.
    virtual void SetColor(int colorIndex) = 0;
    /// The text style of the following entities: the drawing's font, and the size in points,
    /// which becomes the text height. The style byte is not used.
    virtual void SetFont(int fontIndex, int size, BYTE style) = 0;
};

#pragma once

#include "platform/win_types.h"

/// What a writer of vector files offers a text block that writes its laid-out text: the
/// current colour and text style, then one text piece at a time. The DXF writer implements it.
class CTextExportSink {
public:
    CTextExportSink() = default;
    CTextExportSink(const CTextExportSink&) = delete;
    CTextExportSink& operator=(const CTextExportSink&) = delete;
    virtual ~CTextExportSink() = default;

    /// One text piece whose baseline starts at the page point (x, y), turned by angle
    /// (radians).
    virtual void PutText(double x, double y, const char* text, double angle) = 0;
    /// The colour of the following pieces, an index into the drawing's colour table.
    virtual void SetColorIndex(int colorIndex) = 0;
    /// The text style of the following pieces: the drawing's font id and the size in points.
    /// The style bits are not used by the DXF writer.
    virtual void SetFont(int fontId, int size, BYTE style) = 0;
};

#pragma once

#include "document/drawing.h"
#include "document/edit_record.h"

#include <memory>

/// Kind 131: the drawing's paper, scale, units and colour table that running the record puts
/// back. The record names no figure.
class DrawingSetupPayload : public CEditPayload {
public:
    explicit DrawingSetupPayload(DrawingSetup value) : setup(std::move(value)) {}

    DrawingSetup setup;
};

/// A record of kind 131 that gives the drawing back the set-up it has now.
[[nodiscard]] std::unique_ptr<CEditRecord> MakeDrawingSetupRecord(const CDrawing& drawing);
/// Gives the drawing the record's set-up; FALSE, changing nothing, without one.
BOOL RunDrawingSetupRecord(CDrawing& drawing, const CEditRecord& record);

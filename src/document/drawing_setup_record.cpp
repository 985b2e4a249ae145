// The record that puts a drawing's paper, scale, units and colours back.

#include "document/drawing_setup_record.h"

std::unique_ptr<CEditRecord> MakeDrawingSetupRecord(const CDrawing& drawing)
{
    return std::make_unique<CEditRecord>(EditKind::RestoreSetup, nullptr,
                                         std::make_unique<DrawingSetupPayload>(drawing.GetSetup()));
}

BOOL RunDrawingSetupRecord(CDrawing& drawing, const CEditRecord& record)
{
    const auto* payload = record.GetPayloadAs<DrawingSetupPayload>();
    if (!payload)
        return FALSE;
    drawing.ApplySetup(payload->setup);
    return TRUE;
}

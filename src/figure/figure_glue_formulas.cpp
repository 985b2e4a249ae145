// The formulas of a 1-D figure that hold its box on its two endpoints, and switching a figure
// between 2-D and 1-D.

#include "document/edit_record.h"
#include "figure/figure.h"
#include "platform/text/win_format.h"
#include "view/draw_context.h"

#include <initializer_list>
#include <memory>
#include <string>

void CFigure::Write1DFormulas()
{
    if (m_Is2D)
        return;
    ClearCellFormula(&Height, FALSE);
    const double width = Width.GetValue();
    const double pinX = LocPinX.GetValue();
    const double across = LocPinY.GetValue() - Height.GetValue() / 2;
    std::string originX;
    std::string originY;
    if (pinX == 0.0) {
        originX = FormatWin("BeginX+(_SIN(-Angle)*%f)", across);
        originY = FormatWin("BeginY+(_COS(-Angle)*%f)", across);
    } else if (pinX == width) {
        originX = FormatWin("EndX+(_SIN(-Angle)*%f)", across);
        originY = FormatWin("EndY+(_COS(-Angle)*%f)", across);
    } else {
        const double k = pinX / (width - pinX);
        originX = FormatWin("(BeginX+%f*EndX)/%f+(_SIN(-Angle)*%f)", k, k + 1, across);
        originY = FormatWin("(BeginY+%f*EndY)/%f+(_COS(-Angle)*%f)", k, k + 1, across);
    }
    for (CCell* cell : {static_cast<CCell*>(&Width), static_cast<CCell*>(&Angle),
                        static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY)})
        ReleaseCellLinks(cell);
    Width.SetFormula("_HYP(EndX-BeginX;EndY-BeginY)");
    Angle.SetFormula("FlipX*_PI()+_ATAN2(EndY-BeginY;EndX-BeginX)");
    OriginX.SetFormula(originX);
    OriginY.SetFormula(originY);
    for (CCell* cell : {static_cast<CCell*>(&Width), static_cast<CCell*>(&Angle),
                        static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY)})
        cell->Compile(this);
}

BOOL CFigure::Set1D(BOOL make2D)
{
    const int wanted = make2D ? 1 : 0;
    if (wanted == m_Is2D)
        return FALSE;
    const int previous = m_Is2D;
    m_Is2D = wanted;
    if (make2D) {
        for (CCell* cell : {static_cast<CCell*>(&BeginX), static_cast<CCell*>(&BeginY),
                            static_cast<CCell*>(&EndX), static_cast<CCell*>(&EndY)})
            ClearCellFormula(cell, TRUE);
        m_BeginXRef.SetTarget(nullptr);
        m_BeginYRef.SetTarget(nullptr);
        m_EndXRef.SetTarget(nullptr);
        m_EndYRef.SetTarget(nullptr);
        if (IsRecordingUndo()) {
            if (m_BeginConnectKind == GlueMode::Dynamic)
                AddUndoRecord(std::make_unique<CEditRecord>(EditKind::ToggleGlueKind, this, 0));
            if (m_EndConnectKind == GlueMode::Dynamic)
                AddUndoRecord(std::make_unique<CEditRecord>(EditKind::ToggleGlueKind, this, 1));
        }
        m_BeginConnectKind = GlueMode::Point;
        m_EndConnectKind = GlueMode::Point;
        if (m_pEndConnect) {
            if (m_pContext)
                m_pContext->RemoveGlue(this, m_pEndConnect, EndFlag::End);
            m_pEndConnect = nullptr;
        }
        if (m_pBeginConnect) {
            if (m_pContext)
                m_pContext->RemoveGlue(this, m_pBeginConnect, EndFlag::Begin);
            m_pBeginConnect = nullptr;
        }
        for (CCell* cell : {static_cast<CCell*>(&BeginX), static_cast<CCell*>(&BeginY),
                            static_cast<CCell*>(&EndX), static_cast<CCell*>(&EndY)}) {
            if (m_pContext)
                m_pContext->RemoveReferences(cell, TRUE);
        }
    } else {
        m_BeginXRef.SetTarget(nullptr);
        m_BeginYRef.SetTarget(nullptr);
        m_EndXRef.SetTarget(nullptr);
        m_EndYRef.SetTarget(nullptr);
        m_pBeginConnect = nullptr;
        m_pEndConnect = nullptr;
        if (Width.GetValue() < 1.0)
            Width.SetValue(1.0);
        const FigureTransform identity;
        const double h = Height.GetValue();
        const CDPoint begin = LocalToParent(identity, {0.0, h / 2});
        const CDPoint end = LocalToParent(identity, {Width.GetValue(), h / 2});
        BeginX.SetDouble(begin.x);
        BeginY.SetDouble(begin.y);
        EndX.SetDouble(end.x);
        EndY.SetDouble(end.y);
        Write1DFormulas();
    }
    MakeYRelativeToParent();
    MakeXRelativeToParent();
    if (IsRecordingUndo())
        AddUndoRecord(std::make_unique<CEditRecord>(EditKind::OneDimensional, this, previous));
    Invalidate();
    return TRUE;
}

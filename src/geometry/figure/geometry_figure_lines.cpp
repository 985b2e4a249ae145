// Straight 1-D lines made between two points, and new paths begun inside a figure.

#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <memory>

// Builds a straight line figure driven by its two ends, and begins new paths inside an existing
// figure. The constructor converts the page points to the parent's units and stores them as end
// values. Width, angle and origin then follow by formula, and one two-row path is laid across the
// box. StartPath instead appends a section holding just a start row and leaves m_CurSection and
// m_CurRow on it. In both, the row cells are tied to Width and Height, so a path scales with its
// box.
CGeometryFigure::CGeometryFigure(CFigure* parent, const CDPoint& begin, const CDPoint& end)
    : CGeometryFigure()
{
    CDrawContext* context = parent ? parent->GetContext() : nullptr;
    m_pContext = context;
    if (context)
        m_ObjID = context->NextFreeId();
    m_pParent = parent;

    // The ends in the parent's units, free of any target.
    const CDPoint first = parent ? parent->PageToLocal(begin) : begin;
    const CDPoint second = parent ? parent->PageToLocal(end) : end;
    BeginX().SetValue(first.x);
    BeginY().SetValue(first.y);
    EndX().SetValue(second.x);
    EndY().SetValue(second.y);
    BeginXRef().SetTarget(nullptr);
    BeginYRef().SetTarget(nullptr);
    EndXRef().SetTarget(nullptr);
    EndYRef().SetTarget(nullptr);
    m_EndConnectKind = GlueMode::Point;
    m_pBeginConnect = nullptr;
    m_pEndConnect = nullptr;

    // Length, direction and middle follow the ends.
    Width.SetFormula("_HYP(EndX-BeginX;EndY-BeginY)");
    // FlipX adds half a turn when it is 1. Unflipped ends at (0,0) and (3,4) give Width 5, an
    // angle of about 0.927 radians and an origin at (1.5, 2).
    Angle.SetFormula("FlipX*_PI()+_ATAN2(EndY-BeginY;EndX-BeginX)");
    OriginX.SetFormula("(BeginX+EndX)/2");
    OriginY.SetFormula("(BeginY+EndY)/2");
    for (CCell* cell : {static_cast<CCell*>(&Width), static_cast<CCell*>(&Angle),
                        static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY)})
        cell->Compile(this);
    // No formula drives Height: it is a plain 1.0, which puts the line at local y 0.5, the middle
    // of the box.
    Height.SetValue(1.0);
    for (CCell* cell : {static_cast<CCell*>(&Width), static_cast<CCell*>(&Angle),
                        static_cast<CCell*>(&OriginX), static_cast<CCell*>(&OriginY)})
        cell->ForceRecalc();
    // Width has to be recalculated before this, as the pin is half of it: a Width of 5 gives a
    // local pin of (2.5, 0.5), which lies on the origin, the midpoint of the ends.
    LocPinX.MakeScaled(&Width, 0.5);
    LocPinY.MakeScaled(&Height, 0.5);
    LocPinX.ForceRecalc();
    LocPinY.ForceRecalc();
    UpdateNegLocPin();

    // The block must exist before SetParentTransform runs, because that method passes the
    // placement on only to a block already made.
    m_TextBlock = std::make_unique<CTextBlock>(this, TRUE);
    if (parent)
        SetParentTransform(parent->GetChildTransform());
    m_ShowText.SetValue(1);
    m_TrackMode = 9;

    Init();
    Set2DFlag(FALSE);
    m_BeginConnectKind = GlueMode::Point;
    m_EndConnectKind = GlueMode::Point;

    // One open path along the middle of the box, following its size.
    auto section = std::make_unique<CGeometrySection>(this);
    auto start = std::make_unique<CStartRow>(this, section.get(), 0);
    start->X.SetValue(0.0);
    start->Y.SetValue(0.5);
    auto line = std::make_unique<CPathRow>(this, 1, section.get(), 0, RowKind::LineTo);
    line->X.SetValue(Width.GetValue());
    line->Y.SetValue(0.5);
    // The factors restate the row values as shares of the box: with Width 5 and Height 1 the path
    // runs from (0, 0.5) to (5, 0.5).
    start->SetCellFactor(1, 0.0);
    start->SetCellFactor(2, 0.5);
    line->SetCellFactor(1, 1.0);
    line->SetCellFactor(2, 0.5);
    section->AppendRow(std::move(start));
    section->AppendRow(std::move(line));
    m_Sections.push_back(std::move(section));

    m_DragIndex = -1;
    m_CurSection = -1;
    m_CurRow = nullptr;
    m_LockFlags |= LockFlag::Height;
    m_MiscFlags &= ~MiscFlag::AlignBox;
    // Comes last because the page points are worked out from the origin, angle, flips, pin and
    // parent transform set above.
    RecalcGeometry();
}

int CGeometryFigure::StartPath(const CDPoint& point)
{
    const CDPoint local = PageToLocal(point);
    // The count before the append is the index of the new section, since it goes to the end of the
    // list.
    const int index = static_cast<int>(m_Sections.size());
    auto section = std::make_unique<CGeometrySection>(this);
    auto row = std::make_unique<CStartRow>(this, section.get(), index);
    row->SetFigure(this);
    row->SetRowIndex(0);
    row->X.SetValue(local.x);
    row->Y.SetValue(local.y);
    CGeometryRow& start = section->AppendRow(std::move(row));
    m_Sections.push_back(std::move(section));
    m_CurSection = index;
    // A borrowed pointer: the section owns the row, so whatever removes that row has to reset
    // m_CurRow, as the DeleteVertex record does.
    m_CurRow = &start;
    MakeCellProportional(&start.X, &Width);
    MakeCellProportional(&start.Y, &Height);
    start.RecalcPoints();
    return m_CurSection;
}

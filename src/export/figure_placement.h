#pragma once

#include <vector>

class CDrawContext;
class CFigure;
class CTextBlock;

/// Places the figure so that OriginX is x, reporting the cell changed to the figure and its
/// context; a 1-D figure's BeginX and EndX move by the same difference. OffsetFigureY likewise
/// with OriginY, BeginY and EndY.
void OffsetFigureX(CFigure& figure, double x);
void OffsetFigureY(CFigure& figure, double y);

/// Re-derives Width, Height and the end points from their formulas (cells that follow the
/// drawing scale or other outside sizes), keeping the box centre (the ends' centre) in place.
void ApplyFigureAutoSize(CFigure& figure);

/// The figure that carries its own line and fill format: the figure itself for geometry
/// figures and connectors, none for groups and the other kinds.
CFigure* GetFigureStyleCarrier(CFigure& figure);

/// A geometry figure takes a new text block copied from the source (text, runs and block
/// format) in place of its own; the figure's block. None for other kinds or a null source.
CTextBlock* EnsureFigureTextBlock(CFigure& figure, CTextBlock* source);

/// Appends the figures glued to the target (its connectors), keeping what `out` holds.
void CopyGluedFigures(CDrawContext& context, CFigure* target, std::vector<CFigure*>& out);

/// Appends, for each figure glued to the target, the other figures it is glued to.
void CollectGlueTargets(CDrawContext& context, CFigure* target, std::vector<CFigure*>& out);

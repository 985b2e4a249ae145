#pragma once

#include <vector>

class CDrawContext;
class CPage;
class CFigure;
class CTextBlock;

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

/// Holds the page's measure of its extent (and the selections' check) while many figures are
/// placed one change batch at a time: the page measures itself once, when the hold ends, not
/// after every batch. The page's earlier hold state comes back.
class CHeldImportUpdates {
public:
    explicit CHeldImportUpdates(CDrawContext& context);
    ~CHeldImportUpdates() { Release(); }
    CHeldImportUpdates(const CHeldImportUpdates&) = delete;
    CHeldImportUpdates& operator=(const CHeldImportUpdates&) = delete;

    /// Ends the hold and lets the page measure itself now (no-op after the first call).
    void Release();

private:
    CPage* m_pPage = nullptr;
    int m_Held = 0;
};

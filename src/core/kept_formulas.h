#pragma once

class CDrawContext;
class CFigure;

/// While open, compiling a cell of the figure again keeps the tokens the cell already holds.
/// For a figure just made under the group it joins, in the context it is bound to: its
/// constructor compiled its formulas there, with the same cells, handles and link registry,
/// so binding it would build the same tokens and registrations once more. Cells without
/// tokens still compile. Inert unless the figure already has the context, and while the
/// context renumbers ids (a paste), whose compile may rewrite the texts. Nestable.
class CKeptFigureFormulas {
public:
    /// Which figures a scope keeps: the figure alone, or the figure and every figure within it
    /// (a group made with its members under it, in its context).
    enum class Reach { Figure, Members };

    CKeptFigureFormulas(const CFigure& figure, const CDrawContext& context,
                        Reach reach = Reach::Figure);
    CKeptFigureFormulas(const CKeptFigureFormulas&) = delete;
    CKeptFigureFormulas& operator=(const CKeptFigureFormulas&) = delete;
    ~CKeptFigureFormulas();

    /// Whether an open scope keeps the compiled formulas of the figure.
    static bool Keeps(const CFigure* figure);

private:
    const CFigure* m_pOuter;
    Reach m_OuterReach;
};

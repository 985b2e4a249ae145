// Compiles and evaluates any bytes as a formula on a small figure tree: a page root holding a
// group of two members and a third figure, each with a few rows, in a document with a drawing
// context. The text is also compiled into a cell of a member (registering its references in
// the page's link registry), recalculated, resolved as a run-time cell name, and the page's
// change batch is run over the changed cells.

#include "core/cell.h"
#include "core/formula_engine.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "view/draw_context.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

class CFuzzTree {
public:
    CFuzzTree()
    {
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        m_Page = &m_Document.GetDrawing().AddPage(std::move(page));
        m_Document.RenumberPages();
        m_Context.SetDrawing(&m_Document.GetDrawing());
        m_Context.SetPage(m_Page);
        m_Context.RecalcScale();
        CGroupFigure& root = *m_Page->GetRoot();
        root.SetContext(&m_Context);

        m_Group = Add(root, {1000, 500});
        m_First = Add(*m_Group, {950, 460});
        m_Second = Add(*m_Group, {1020, 520});
        m_Other = Add(root, {300, 300});
        for (CFigure* figure : {static_cast<CFigure*>(m_Group), m_First, m_Second, m_Other}) {
            figure->Width.SetValue(100);
            figure->Height.SetValue(50);
            figure->AppendUserCell(std::make_unique<CVariableRow>());
            figure->AppendControl(std::make_unique<CControlRow>());
            figure->AppendConnectionPoint(std::make_unique<CConnectRow>());
            figure->AppendAction(std::make_unique<CActionRow>());
        }
        g_pEvalContext = &m_Context;
    }

    void Run(const std::string& text)
    {
        for (CFigure* scope :
             {static_cast<CFigure*>(m_Page->GetRoot()), static_cast<CFigure*>(m_Group), m_First}) {
            const auto tokens = g_FormulaEngine.Compile(text, &m_Scratch, scope);
            g_bEvalOk = TRUE;
            if (tokens)
                g_FormulaEngine.Evaluate(*tokens);
            g_bEvalOk = TRUE;

            CFigure* figure = scope;
            int relation = -1;
            g_FormulaEngine.ResolveCellName(text, &figure, &relation);
        }

        // Through a cell of a member: registered, recalculated in a change batch, released.
        CCell& cell = m_First->GetUserCells()[0]->X;
        cell.SetFormula(text);
        if (cell.Compile(m_First))
            cell.ForceRecalc();
        m_Context.BeginChange();
        m_Group->Width.SetValue(m_Group->Width.GetValue() + 1);
        m_Context.CellChanged(&m_Group->Width, m_Group);
        m_Context.CellChanged(&cell, m_First);
        m_Context.EndChange();
        m_First->ReleaseCellLinks(&cell);
        cell.ClearFormula();
    }

private:
    static CGroupFigure* Add(CGroupFigure& parent, CDPoint pagePoint)
    {
        auto group = std::make_unique<CGroupFigure>(&parent, pagePoint);
        CGroupFigure* added = group.get();
        parent.AddChild(std::move(group));
        return added;
    }

    CSchematDoc m_Document;
    CDrawContext m_Context;
    CPage* m_Page = nullptr;
    CGroupFigure* m_Group = nullptr;
    CFigure* m_First = nullptr;
    CFigure* m_Second = nullptr;
    CFigure* m_Other = nullptr;
    CDoubleCell m_Scratch;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzTree tree;
    tree.Run(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

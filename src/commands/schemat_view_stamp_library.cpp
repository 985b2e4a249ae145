// Stamping the library bar's selected item into the shown group, and the small services of the
// shown group that other parts call: adding a new figure with automatic connection and emptying
// the group before an import.

#include "app/schemat_app.h"
#include "core/font_table.h"
#include "document/drawing.h"
#include "document/edit_record.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/figure_rows.h"
#include "figures/group_figure.h"
#include "library/library_bar.h"
#include "view/draw_context.h"
#include "interaction/mouse_states.h"
#include "view/schemat_view.h"

#include <memory>
#include <new>

namespace {

constexpr DWORD kStampSizeChanged = 0x100000;
constexpr DWORD kStampPositionChanged = 0x200000;

/// The main frame's library bar; none without one.
CLibraryBar* StampLibraryBar()
{
    CSchematApp* app = GetSchematApp();
    return app ? app->GetLibraryBar() : nullptr;
}

/// A clone of the library figure; none when memory runs out.
std::unique_ptr<CFigure> CloneLibraryFigure(CFigure& figure)
{
    try {
        return figure.Clone();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

/// The copy's text takes the document's font ids. A face the copy uses that the document lacks
/// joins the document's font list first, so that the copy shows it rather than the fallback
/// face of an unknown font.
void MapLibraryFonts(CSchematDoc& document, CFigure& copy, const CFontTable* fonts)
{
    if (!fonts)
        return;
    CFontTable used;
    copy.TranslateFontIds(used, *fonts);
    CDrawing& drawing = document.GetDrawing();
    for (int i = 0; i < used.GetSize(); ++i) {
        const FontDescription& font = used.GetAt(i).font;
        if (drawing.FindFont(font.GetName(), font.charset) < 0)
            drawing.GetFonts().push_back(font);
    }
    document.RemapFonts({&copy}, fonts);
}

} // namespace

int CSchematView::GetLibraryStampState()
{
    CFigure* figure = GetLibraryStampFigure();
    if (!figure)
        return 0;
    return figure->Is2D() ? 2 : 1;
}

CFigure* CSchematView::GetLibraryStampFigure()
{
    const CLibraryBar* bar = StampLibraryBar();
    if (!bar || bar->GetCurrentLibrary() == -1 || !bar->HasSelectedItem())
        return nullptr;
    return bar->GetSelectedFigure();
}

BOOL CSchematView::IsLibraryItemAspectLocked()
{
    const CLibraryBar* bar = StampLibraryBar();
    if (!bar || !bar->HasCurrentItem(TRUE))
        return FALSE;
    const CFigure* figure = bar->GetSelectedFigure();
    return figure && figure->GetLockAspect() ? TRUE : FALSE;
}

void CSchematView::BindLibraryCopy(std::unique_ptr<CFigure> clone)
{
    // The copy joins the shown group in front of every figure that is not a guide, takes a new
    // id (noted in the context's id map, so that formulas among its members follow), the
    // current layer and the shown group's frame, and binds its cells to the context.
    CFigure* copy = clone.get();
    const CDrawing* drawing = m_pContext->GetDrawing();
    m_pShownFigure->AddChild(std::move(clone));
    copy->SetParent(m_pShownFigure);
    copy->SetContext(m_pContext.get());
    copy->AssignNewId();
    copy->SetLayer(drawing ? drawing->GetCurrentLayer() : 0);
    copy->SetParentTransform(GetShownGroupFrame());
    CFigureList only{copy};
    copy->AttachToContext(m_pContext.get(), &only);
    // A library figure is stored at drawing scale 1: at any other scale the sizes that follow
    // the scale are derived again.
    const double scale = m_pContext->GetDrawingScale();
    CDrawing* scaled = m_pContext->GetDrawing();
    if (scale != 1.0 && scaled) {
        m_pContext->BeginChange();
        copy->ApplyAutoSize();
        m_pContext->CellChanged(&scaled->GetScaleFactorCell(), nullptr);
        m_pContext->EndChange();
    }
}

CFigure* CSchematView::CreateLibraryStampPreview()
{
    CFigure* item = GetLibraryStampFigure();
    if (!item || !m_pShownFigure)
        return nullptr;
    std::unique_ptr<CFigure> clone = CloneLibraryFigure(*item);
    if (!clone)
        return nullptr;
    CFigure* copy = clone.get();
    m_pContext->CreateHelper();
    BindLibraryCopy(std::move(clone));
    m_pContext->DeleteHelper();
    copy->ResetHandleRecords();
    if (m_pDoc) {
        const CLibraryBar* bar = StampLibraryBar();
        MapLibraryFonts(*m_pDoc, *copy, bar ? bar->GetCurrentFontTable() : nullptr);
    }
    copy->UpdateTextFields();
    return copy;
}

BOOL CSchematView::StampLibraryItem(CDPoint point)
{
    CFigure* item = GetLibraryStampFigure();
    if (!item || !m_pShownFigure)
        return FALSE;
    const int mode = m_pContext->GetConnectionMode();
    const int tool = m_pContext->GetToolCode();
    CFigure* partner = nullptr;
    if (mode != 0 || tool == ToolConnector || tool == ToolDirectConnector) {
        for (const SelectionEntry* entry : m_Selection) {
            CFigure* figure = entry ? entry->pFigure : nullptr;
            if (figure && figure->GetType() != FigureType::Guide && !figure->IsRouted()) {
                partner = figure;
                break;
            }
        }
    }
    DeselectByLayer(-1);
    std::unique_ptr<CFigure> clone = CloneLibraryFigure(*item);
    if (!clone)
        return FALSE;
    CFigure* copy = clone.get();
    m_pContext->CreateHelper();
    BindLibraryCopy(std::move(clone));
    m_pContext->DeleteHelper();

    m_pContext->BeginChange();
    copy->ResetHandleRecords();
    MoveStampCopyOnto(*copy, point);
    if (m_pDoc) {
        const CLibraryBar* bar = StampLibraryBar();
        MapLibraryFonts(*m_pDoc, *copy, bar ? bar->GetCurrentFontTable() : nullptr);
    }
    // The route points the item fixes keep their places in the copy.
    std::vector<ControlPointRecord> routePoints;
    const auto rows = copy->GetControls();
    const int fixed = copy->CountFixedRoutePoints();
    for (int k = 0; k < fixed && static_cast<std::size_t>(k) < rows.size(); ++k) {
        const CControlRow& row = *rows[static_cast<std::size_t>(k)];
        routePoints.push_back(
            ControlPointRecord{0, k, CDPoint(row.X.GetValue(), row.Y.GetValue())});
    }
    copy->AddChangeFlags(kStampSizeChanged);
    copy->AddChangeFlags(kStampPositionChanged);
    m_pContext->EndChange();

    SelectFigure(copy, TRUE);
    copy->UpdateTextFields();
    if (m_pDoc)
        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
            EditKind::RemoveFigure, copy, std::make_unique<FigureRemovePayload>(m_pShownFigure)));
    MoveFiguresWithUndo(routePoints, {copy});
    if (m_pDoc && !copy->Is2D()) {
        if (copy->GetBeginConnect())
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueBegin, copy, 0));
        if (copy->GetEndConnect())
            m_pDoc->RecordEdit(std::make_unique<CEditRecord>(EditKind::UnglueEnd, copy, 0));
    }
    if (partner) {
        // Without a connection mode the connector tool in use says how the copy is joined.
        const BOOL direct = mode == 0 ? tool == ToolDirectConnector : mode == 2;
        ConnectFigures({partner, copy}, direct, TRUE);
    }
    if (CPage* page = m_pContext->GetPage()) {
        page->SetExtentPending(TRUE);
        page->FlushUpdates();
    }
    if (m_pDoc)
        m_pDoc->UpdateScrollRanges();
    return TRUE;
}

CFigure* CSchematView::AddFigureToShownGroup(std::unique_ptr<CFigure> figure, BOOL record)
{
    if (!figure || !m_pShownFigure)
        return nullptr;
    CFigure* partner = FindConnectionTarget();
    DeselectByLayer(-1);
    CFigure* added = figure.get();
    m_pShownFigure->AddChild(std::move(figure));
    if (record && m_pDoc)
        m_pDoc->RecordEdit(std::make_unique<CEditRecord>(
            EditKind::RemoveFigure, added, std::make_unique<FigureRemovePayload>(m_pShownFigure)));
    SelectFigure(added, TRUE);
    if (partner)
        ConnectFigures({partner, added}, m_pContext->GetConnectionMode() == 2, TRUE);
    if (CPage* page = m_pContext->GetPage()) {
        page->SetExtentPending(TRUE);
        page->FlushUpdates();
    }
    if (m_pDoc) {
        m_pDoc->UpdateScrollRanges();
        m_pDoc->RefreshAllViews(nullptr, FALSE);
    }
    return added;
}

void CSchematView::ClearShownGroup()
{
    if (!m_pShownFigure)
        return;
    // The selection names figures that are about to go.
    DeselectByLayer(-1);
    for (std::size_t i = m_pShownFigure->GetChildCount(); i-- > 0;) {
        CFigure* member = m_pShownFigure->GetChildren()[i].get();
        DeleteFigure(member, FALSE);
    }
}

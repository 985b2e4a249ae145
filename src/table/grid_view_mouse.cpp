// The shape table's painting and mouse: the sections painted in the table font, a point mapped
// to the section part under it, and clicks that select entries, make sections current,
// collapse and expand them, or insert texts into a formula being typed.

#include "table/grid_view.h"

#include "app/app_settings.h"
#include "figure/figure.h"
#include "platform/controls/edit.h"
#include "platform/framework/cursor_images.h"
#include "platform/framework/wnd.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/rect_functions.h"

namespace {

constexpr UINT kDefaultCursor = 253;
constexpr UINT kEntryCursor = 1191;
constexpr UINT kCollapseCursor = 1193;
constexpr UINT kExpandCursor = 1194;

} // namespace

void CGridView::BeginTableDC(CDC* dc, CFont*& oldFont, CPen*& oldPen, CPen& pen)
{
    pen.CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    oldFont = dc->SelectObject(&m_Font);
    oldPen = dc->SelectObject(&pen);
}

void CGridView::OnDraw(CDC* dc)
{
    dc->SetBkMode(TRANSPARENT);
    RECT clip{};
    dc->GetClipBox(&clip);
    if (IsRectEmpty(&clip)) {
        GetClientRect(&clip);
        dc->DPtoLP(&clip);
    }
    NormalizeRect(&clip);
    dc->FillSolidRect(&clip, GetAppSettings().m_AppColor);
    CFont* oldFont = nullptr;
    CPen* oldPen = nullptr;
    CPen pen;
    BeginTableDC(dc, oldFont, oldPen, pen);
    for (std::size_t i = 0; i < m_Sections.size(); ++i) {
        CShapeSheetSection& section = *m_Sections[i];
        if (!section.IsVisible())
            continue;
        const RECT bounds = section.GetBounds();
        RECT common{};
        // A bounds rectangle of no width still meets the clip box along its line.
        const RECT probe{bounds.left, bounds.top, std::max(bounds.right, bounds.left + 1),
                         std::max(bounds.bottom, bounds.top + 1)};
        if (!IntersectRect(&common, &probe, &clip))
            continue;
        section.Paint(dc, static_cast<int>(i) == m_nCurrentSection);
    }
    dc->SelectObject(oldPen);
    dc->SelectObject(oldFont);
}

void CGridView::RepaintAll()
{
    if (IsWindow())
        Invalidate(FALSE);
}

void CGridView::Relayout()
{
    LayoutSections();
    RepaintAll();
}

void CGridView::SetCurrentSection(int index)
{
    if (index == m_nCurrentSection)
        return;
    if (CShapeSheetSection* old = GetCurrentSection())
        old->SetSelection(-1, -1);
    m_nCurrentSection = index;
    ClearEditBox();
}

void CGridView::SelectCell(CDC* dc, int index, int column, int row)
{
    CShapeSheetSection* section = GetSection(index);
    if (!section)
        return;
    CFont* oldFont = nullptr;
    CPen* oldPen = nullptr;
    CPen pen;
    if (dc) {
        dc->SetBkMode(TRANSPARENT);
        BeginTableDC(dc, oldFont, oldPen, pen);
    }
    if (index == m_nCurrentSection) {
        int oldColumn = -1;
        int oldRow = -1;
        section->GetSelection(oldColumn, oldRow);
        if (dc && oldColumn != -1 && oldRow != -1)
            section->PaintSelectionFrame(dc, FALSE);
        section->SetSelection(column, row);
        if (dc && column != -1 && row != -1)
            section->PaintSelectionFrame(dc, TRUE);
    } else {
        if (CShapeSheetSection* current = GetCurrentSection()) {
            if (dc) {
                current->PaintCaption(dc, FALSE);
                current->PaintSelectionFrame(dc, FALSE);
            }
            current->SetSelection(-1, -1);
        }
        if (dc)
            section->PaintCaption(dc, TRUE);
        section->SetSelection(column, row);
        if (dc && column != -1 && row != -1)
            section->PaintSelectionFrame(dc, TRUE);
        m_nCurrentSection = index;
    }
    if (dc) {
        dc->SelectObject(oldPen);
        dc->SelectObject(oldFont);
    }
}

void CGridView::SelectCell(int section, int column, int row)
{
    if (!IsWindow()) {
        SelectCell(nullptr, section, column, row);
        return;
    }
    CClientDC dc(this);
    OnPrepareDC(&dc);
    SelectCell(&dc, section, column, row);
}

// ---- Hits and the cursor

int CGridView::HitTestSections(POINT point, int& section, int& row, int& column) const
{
    section = -1;
    row = -1;
    column = -1;
    for (std::size_t i = 0; i < m_Sections.size(); ++i) {
        if (!m_Sections[i]->IsVisible())
            continue;
        const int code = m_Sections[i]->HitTest(point, row, column);
        if (code != HitNothing) {
            section = static_cast<int>(i);
            return code;
        }
    }
    return HitNothing;
}

void CGridView::SetCursorForHit(int code)
{
    UINT id = kDefaultCursor;
    switch (code) {
    case HitCollapsedCaption: id = kExpandCursor; break;
    case HitOpenCaption: id = kCollapseCursor; break;
    case HitEntry: id = kEntryCursor; break;
    default: break;
    }
    if (static_cast<int>(id) == m_nCursorId)
        return;
    m_nCursorId = static_cast<int>(id);
    // The window's own cursor from now on, and shown at once.
    const HCURSOR cursor = LoadCursor(id);
    SetWindowCursor(this, cursor);
    SetCursor(cursor);
}

// ---- Buttons

void CGridView::OnLButtonDown(UINT flags, CPoint point)
{
    int index = -1;
    int row = -1;
    int column = -1;
    const int code =
        GetCurrentSection() ? HitTestSections(ClientToTable(point), index, row, column) : HitNothing;
    CShapeSheetSection* section = GetSection(index);
    auto focusBox = [this] {
        if (m_pFormulaEdit)
            m_pFormulaEdit->SetFocus();
    };
    switch (section ? code : HitNothing) {
    case HitLabel:
        if (m_bEditPending) {
            InsertIntoEditBox(GetCellText(index, row, column));
        } else if (section->IsUnusable(row, column + 1)) {
            SelectCell(index, -1, -1);
            ClearEditBox();
        } else {
            SelectCell(index, column + 1, row);
            LoadCellIntoEditBox();
        }
        break;
    case HitCollapsedCaption:
        if (m_bEditPending) {
            focusBox();
            break;
        }
        section->SetCollapsed(FALSE);
        if (m_pFigure)
            m_pFigure->ExpandSections(section->GetKind());
        SetCurrentSection(index);
        SetCursorForHit(HitOpenCaption);
        Relayout();
        break;
    case HitOpenCaption:
        if (m_bEditPending) {
            focusBox();
        } else if (index == m_nCurrentSection) {
            section->SetCollapsed(TRUE);
            if (m_pFigure)
                m_pFigure->CollapseSections(section->GetKind());
            section->SetSelection(-1, -1);
            SetCursorForHit(HitCollapsedCaption);
            if (IsWindow())
                SetFocus();
            Relayout();
        } else {
            SetCurrentSection(index);
            SetCursorForHit(HitOpenCaption);
            RepaintAll();
        }
        break;
    case HitEntry:
        if (m_bEditPending) {
            InsertIntoEditBox(GetCellText(index, row, column));
        } else {
            SelectCell(index, column, row);
            LoadCellIntoEditBox();
        }
        break;
    case HitColumnTitle:
        SetCurrentSection(index);
        RepaintAll();
        break;
    default: break;
    }
    CView::OnLButtonDown(flags, point);
}

void CGridView::OnRButtonDown(UINT flags, CPoint point)
{
    int index = -1;
    int row = -1;
    int column = -1;
    const int code =
        GetCurrentSection() ? HitTestSections(ClientToTable(point), index, row, column) : HitNothing;
    CShapeSheetSection* section = GetSection(index);
    switch (section ? code : HitNothing) {
    case HitLabel:
        if (m_bEditPending) {
            InsertIntoEditBox(GetCellText(index, row, column));
        } else {
            SelectCell(index, -1, -1);
            ClearEditBox();
        }
        break;
    case HitCollapsedCaption:
    case HitOpenCaption:
        if (m_bEditPending) {
            if (m_pFormulaEdit)
                m_pFormulaEdit->SetFocus();
        } else if (index != m_nCurrentSection) {
            SetCurrentSection(index);
            RepaintAll();
        }
        break;
    case HitEntry:
        if (m_bEditPending) {
            if (m_pFormulaEdit) {
                m_pFormulaEdit->SetSel(m_pFormulaEdit->LineLength(), -1);
                m_pFormulaEdit->ReplaceSel(section->GetEntryText(row, column));
                m_pFormulaEdit->SetFocus();
            }
        } else {
            SelectCell(index, column, row);
            LoadCellIntoEditBox();
        }
        break;
    case HitColumnTitle:
        SetCurrentSection(index);
        RepaintAll();
        break;
    default: break;
    }
    CView::OnRButtonDown(flags, point);
}

void CGridView::OnMouseMove(UINT /*flags*/, CPoint point)
{
    // The leaving of the window is asked for once; it hides the tip.
    if (!m_bTrackingLeave && IsWindow()) {
        TrackMouseLeave();
        m_bTrackingLeave = TRUE;
    }
    int index = -1;
    int row = -1;
    int column = -1;
    int code = HitTestSections(ClientToTable(point), index, row, column);
    // The caption of an open section that is not current only makes it current.
    if (code == HitOpenCaption && index != m_nCurrentSection)
        code = HitNothing;
    SetCursorForHit(code);
    if (code == HitLabel || code == HitEntry) {
        // The formula text, also when the table shows values, measured in the table font.
        const ShapeSheetCell* entry = GetSection(index)->GetEntry(row, column);
        ShapeSheetCell probe = *entry;
        const std::string text = probe.GetText(TRUE);
        CDC measure;
        measure.CreateCompatibleDC(nullptr);
        CFont* oldFont = measure.SelectObject(&m_Font);
        const int width = measure.GetTextExtent(text).cx;
        measure.SelectObject(oldFont);
        if (width > kTipWidth) {
            POINT at = point;
            if (IsWindow())
                ClientToScreen(&at);
            m_TipWnd.ShowTip(text, at);
            return;
        }
    }
    m_TipWnd.Hide();
}

void CGridView::OnMouseLeave()
{
    m_TipWnd.Hide();
    m_bTrackingLeave = FALSE;
}

int CGridView::OnCreate()
{
    // The table paints into the window's image, which the screen shows.
    EnableWindowImage();
    const int result = CView::OnCreate();
    if (result == 0)
        m_TipWnd.Create(this);
    return result;
}

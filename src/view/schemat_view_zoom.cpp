// The view's zoom: limits, steps, grid fitting, the zoom commands and their update handlers,
// the fit modes, the zoom box and the zoom combo box.

#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/framework/cmd_ui.h"
#include "platform/framework/string_table.h"
#include "resources/command_ids.h"
#include "view/draw_context.h"
#include "text/editing/text_edit_ctrl.h"
#include "view/schemat_view.h"
#include "view/zoom_combo.h"
#include "view/zoom_model.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Turns zoom requests from commands, accelerator keys, the combo box and the zoom box into a new
// factor and a new scroll position. SetZoom checks the factor and stores it in the view, while the
// context gets it as it is or fitted to the grid, so the two can differ. ZoomToRect then scrolls
// to keep or centre a point, and AfterZoomChange brings grid steps, mode, combo box and rulers up
// to date. ZoomToRect works out the old position of a kept point from the context zoom that
// SetZoom saved, so SetZoom has to run first.
constexpr int kZoomBoxTool = 11;

// Keys of the zoom accelerators.
constexpr WPARAM kKeyAdd = 0x6B;
constexpr WPARAM kKeySubtract = 0x6D;
constexpr WPARAM kKeyPlus = 0xBB;
constexpr WPARAM kKeyMinus = 0xBD;

/// The presets: command, factor and the mode whose check mark they show.
struct ZoomPreset {
    UINT id;
    double factor;
    int mode;
};
constexpr std::array<ZoomPreset, 8> kPresets{{
    {ID_ZOOM_ACTUAL_SIZE, 1.0, kZoomMode100},
    {ID_ZOOM_100, 1.0, kZoomMode100},
    {ID_ZOOM_125, 1.25, kZoomMode125},
    {ID_ZOOM_150, 1.5, kZoomMode150},
    {ID_ZOOM_200, 2.0, kZoomMode200},
    {ID_ZOOM_400, 4.0, kZoomMode400},
    {ID_ZOOM_50, 0.5, kZoomMode50},
    {ID_ZOOM_75, 0.75, kZoomMode75},
}};

double WidthOf(const CDRect& r)
{
    return r.right - r.left;
}

double HeightOf(const CDRect& r)
{
    return r.bottom - r.top;
}

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string PercentText(double factor)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", ZoomPercentOf(factor));
    return text;
}

/// Clears the grid-fit and free-scroll flags for the length of a zoom command.
class ZoomCommandScope {
public:
    ZoomCommandScope(BYTE& gridFit, BYTE& freeScroll, bool clearGridFit = true)
        : m_GridFit(gridFit), m_FreeScroll(freeScroll)
    {
        if (clearGridFit)
            m_GridFit = 0;
        m_FreeScroll = 0;
    }
    // Both flags are set to 1, not put back to what they were, even when the constructor left the
    // grid fit alone. After a nested scope ends, the rest of the outer command would run with both
    // flags on.
    ~ZoomCommandScope()
    {
        m_GridFit = 1;
        m_FreeScroll = 1;
    }
    ZoomCommandScope(const ZoomCommandScope&) = delete;
    ZoomCommandScope& operator=(const ZoomCommandScope&) = delete;

private:
    BYTE& m_GridFit;
    BYTE& m_FreeScroll;
};

} // namespace

// ---- Limits and the factor.

double CSchematView::GetZoomLimit() const
{
    return ComputeZoomLimit(m_pContext->GetPixelsPerUnitX(), m_pContext->GetPixelsPerUnitY(),
                            m_pContext->GetPageWidth(), m_pContext->GetPageHeight());
}

BOOL CSchematView::ValidateZoom(double& factor) const
{
    return ClampZoom(factor, GetZoomLimit(), m_dZoom) ? TRUE : FALSE;
}

// With the grid fit off the context gets the very factor asked for; that is why the commands clear
// the flag before SetZoom.
double CSchematView::ZoomToContextZoom(double factor) const
{
    if (!m_bGridFit)
        return factor;
    const CDrawing* drawing = m_pContext->GetDrawing();
    const int unit = drawing ? drawing->GetUnits() : 7;
    return FitZoomToGrid(factor, m_pContext->GetPixelsPerUnitX(), unit,
                         m_pContext->GetDrawingScale(), GetZoomLimit());
}

// FALSE means a refused factor or no change. TRUE means that the caller still has to scroll with
// ZoomToRect and call AfterZoomChange, since nothing here does so.
BOOL CSchematView::SetZoom(double factor)
{
    if (!ValidateZoom(factor))
        return FALSE;
    m_dLastZoom = m_dZoom;
    m_dSavedContextZoom = m_pContext->GetZoom();
    const double contextZoom = ZoomToContextZoom(factor);
    // Both zooms are compared because the same factor can give another context zoom: 1.1 set with
    // the grid fit on and then again with it off may differ only in the context.
    if (m_dZoom == factor && m_pContext->GetZoom() == contextZoom)
        return FALSE;
    // An open editor writes a modified text as a step of its own and hides; the next paint
    // opens it again over its figure at the new zoom with the same selection.
    if (CTextEditCtrl* editor = m_pTextEditor.get(); editor && IsEditingText()) {
        if (editor->GetModify())
            CommitTextEdit(FALSE, TRUE);
        editor->AddStyleFlags(CTextEditCtrl::kRebuildAfterZoom);
    }
    HideEditor();
    m_dZoom = factor;
    m_pContext->SetZoom(contextZoom);
    m_pContext->RecalcScale();
    return TRUE;
}

double CSchematView::GetZoomStep(BOOL in) const
{
    return NextZoomStep(m_dZoom, in != FALSE);
}

// ---- Keeping a point in place.

CDPoint CSchematView::GetZoomFocusPoint()
{
    // The centres of the bounds are averaged, with guides, blocked layers and figures without
    // bounds left out: centres at (2, 4) and (6, 8) give (4, 6).
    CDPoint sum;
    int count = 0;
    for (const SelectionEntry* entry : m_Selection) {
        CFigure* figure = entry->pFigure;
        if (!figure || figure->GetType() == FigureType::Guide || figure->IsLayerBlocked(1))
            continue;
        CDPoint minimum;
        CDPoint maximum;
        if (!figure->GetBounds(minimum, maximum))
            continue;
        sum.x += (minimum.x + maximum.x) / 2.0;
        sum.y += (minimum.y + maximum.y) / 2.0;
        ++count;
    }
    if (count > 0)
        return CDPoint(sum.x / count, sum.y / count);

    // The document point under the client centre, under the zoom before the change.
    const CPoint centre = GetClientCenter();
    const CDPoint offset = m_pContext->GetOrigin() + m_pContext->GetScrollOffset();
    const double scale = m_pContext->GetDrawingScale();
    // These are pixels per document unit before the change; the saved zoom is needed because
    // SetZoom has already given the context the new one.
    const double kx = m_pContext->GetPixelsPerUnitX() * m_dSavedContextZoom / scale;
    const double ky = m_pContext->GetPixelsPerUnitY() * m_dSavedContextZoom / scale;
    if (!(kx > 0.0) || !(ky > 0.0))
        return {};
    const CDPoint area = m_pContext->GetAreaOrigin();
    // This undoes the mapping to pixels, offset first and then factor: with centre 500, offset
    // 100, factor 4 and area origin 0 the result is 100.
    return CDPoint(TruncateToInt((centre.x - offset.x) / kx) + area.x,
                   TruncateToInt((centre.y - offset.y) / ky) + area.y);
}

// Scrolls so that the point lands in the window centre or, with keep set, at the pixel where it
// stood before the zoom if that was inside the window. A null point stands for the focus point.
void CSchematView::ZoomToRect(const CDPoint* point, BOOL keep)
{
    const CDPoint p = point ? *point : GetZoomFocusPoint();
    RECT client;
    GetClientRect(&client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const CDPoint area = m_pContext->GetAreaOrigin();

    double keptX = 0.0;
    double keptY = 0.0;
    if (keep) {
        // The old position needs the old drawing scale too. SetZoomAndScale stores it; zero means
        // none was stored, and the current scale is used.
        const double scale =
            m_dScaleAtLastZoom != 0.0 ? m_dScaleAtLastZoom : m_pContext->GetDrawingScale();
        const CDPoint offset = m_pContext->GetOrigin() + m_pContext->GetScrollOffset();
        const double x =
            (p.x - area.x) * m_pContext->GetPixelsPerUnitX() * m_dSavedContextZoom / scale +
            offset.x;
        const double y =
            (p.y - area.y) * m_pContext->GetPixelsPerUnitY() * m_dSavedContextZoom / scale +
            offset.y;
        if (x >= client.left && x < client.right && y >= client.top && y < client.bottom) {
            // The distance from the centre is kept: in a window 800 wide a point at 300 gives
            // -100, so 400 - 100 = 300 pixels are taken off below. A point outside the window
            // leaves zero here and gets centred.
            keptX = x - width / 2;
            keptY = y - height / 2;
        }
    }

    ComputePageOffset(width, height);
    const CDPoint pageOffset = m_pContext->GetScrollOffset();
    // Adding 0.5 before the truncation rounds positive positions to the nearest pixel: 120.6
    // becomes 121.1 and then 121.
    const double x =
        pageOffset.x + (p.x - area.x) * m_pContext->GetDocToDeviceX() - (width / 2 + keptX) + 0.5;
    const double y =
        pageOffset.y + (p.y - area.y) * m_pContext->GetDocToDeviceY() - (height / 2 + keptY) + 0.5;
    RestoreViewPosition(pageOffset, TruncateToInt(x), TruncateToInt(y));
}

void CSchematView::RestoreViewPosition(const CDPoint& pageOffset, int x, int y)
{
    // The scroll position was computed with this page offset, so the context must hold the same
    // offset before the scrolling.
    m_pContext->GetScrollOffset() = pageOffset;
    m_TotalSize = SIZE{0, 0};
    UpdateScrollPositions();
    ScrollToPosition(x, y, TRUE);
}

void CSchematView::ApplyZoom(BOOL exact)
{
    ZoomToRect(nullptr, TRUE);
    AfterZoomChange(exact);
}

void CSchematView::AfterZoomChange(BOOL exact)
{
    ComputeGridSteps(); // ---- grid steps follow the zoom
    m_NewTargetFrame = RECT{};
    m_OldTargetFrame = RECT{};
    const bool fitMode = m_nZoomMode == kZoomModePageWidth || m_nZoomMode == kZoomModeWholePage ||
                         m_nZoomMode == kZoomModeAllObjects;
    // A fit mode lives on when exact is FALSE; otherwise the mode follows the percentage. A
    // percentage without a mode becomes kZoomModeOther only when exact is TRUE, else the mode
    // stays as it was.
    if (exact || !fitMode) {
        const int mode = ZoomModeOfPercent(ZoomPercentOf(m_dZoom));
        if (mode >= 0)
            m_nZoomMode = mode;
        else if (exact)
            m_nZoomMode = kZoomModeOther;
    }
    UpdateZoomCombo();
    RedrawRulers(TRUE, TRUE);
    Redraw();
}

// ---- The commands.

void CSchematView::OnZoomPreset(double factor)
{
    ZoomCommandScope scope(m_bGridFit, m_bFreeScroll);
    if (SetZoom(factor))
        ApplyZoom(TRUE);
}

void CSchematView::OnZoomIn()
{
    OnZoomPreset(GetZoomStep(TRUE));
}

void CSchematView::OnZoomOut()
{
    OnZoomPreset(GetZoomStep(FALSE));
}

void CSchematView::OnLastZoom()
{
    // A previous factor that reached the context unfitted is given back unfitted.
    ZoomCommandScope scope(m_bGridFit, m_bFreeScroll, m_dSavedContextZoom == m_dLastZoom);
    // SetZoom makes the current factor the last one, so repeating the command switches between two
    // factors: from 2.0 back to 1.0, then to 2.0 again.
    const double last = m_dLastZoom;
    if (SetZoom(last))
        ApplyZoom(TRUE);
}

void CSchematView::OnPageWidth()
{
    RECT client;
    GetClientRect(&client);
    const double pixelsX = m_pContext->GetPixelsPerUnitX();
    if (!(pixelsX > 0.0))
        return;
    {
        ZoomCommandScope scope(m_bGridFit, m_bFreeScroll);
        const double width = m_pContext->GetPageWidth();
        // One unit more than the page width is fitted: 960 pixels at 96 per unit show 10 units, so
        // a page 9 wide gives 10 / 10 = 1.0.
        const double factor = (client.right - client.left) / pixelsX / (width + 1.0);
        if (SetZoom(factor)) {
            ApplyZoom(FALSE);
            // Set after ApplyZoom, which may have replaced the mode by one found for the
            // percentage. OnWholePage sets its mode first, and AfterZoomChange then leaves it
            // alone.
            m_nZoomMode = kZoomModePageWidth;
        }
        // The vertical position is kept, within the page.
        const int clientHeight = client.bottom - client.top;
        // This becomes the largest scroll position allowed: a page 1000 pixels high in a window of
        // 600 gives 1001 - 600 = 401.
        int upper = RoundToInt(m_pContext->GetPixelsPerUnitY() * m_pContext->GetZoom() *
                               m_pContext->GetPageHeight()) +
                    1;
        if (clientHeight < upper)
            upper -= clientHeight;
        const int v = std::max(0, std::min(GetScrollPosition(SB_VERT), upper));
        ScrollToPosition(0, v, TRUE);
    }
    Redraw();
}

void CSchematView::OnWholePage()
{
    RECT client;
    GetClientRect(&client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    const double pixelsX = m_pContext->GetPixelsPerUnitX();
    const double pixelsY = m_pContext->GetPixelsPerUnitY();
    if (w <= 0 || h <= 0 || !(pixelsX > 0.0) || !(pixelsY > 0.0))
        return;
    {
        ZoomCommandScope scope(m_bGridFit, m_bFreeScroll);
        const double pageWidth = m_pContext->GetPageWidth();
        const double pageHeight = m_pContext->GetPageHeight();
        double factor = 0.0;
        CDPoint& offset = m_pContext->GetScrollOffset();
        // The side that fills the window first sets the factor: for a page 10 by 14 in 800 by 600
        // pixels, 14 is at least 600 * 10 / 800 = 7.5, so the height decides.
        if (pageHeight >= h * pageWidth / w) {
            offset.y = 0.0;
            factor = h / pixelsY / (pageHeight + 1.0);
        } else {
            offset.x = 0.0;
            factor = w / pixelsX / (pageWidth + 1.0);
        }
        if (SetZoom(factor)) {
            m_nZoomMode = kZoomModeWholePage;
            ApplyZoom(FALSE);
        }
        ScrollToPosition(0, 0, TRUE);
    }
    Redraw();
}

void CSchematView::OnZoomAllObjects()
{
    CDPoint minimum;
    CDPoint maximum;
    if (!m_pShownFigure || !m_pShownFigure->GetBounds(minimum, maximum) ||
        !(maximum.x - minimum.x > 2.0) || !(maximum.y - minimum.y > 2.0)) {
        OnZoomPreset(1.0);
        return;
    }
    RECT client;
    GetClientRect(&client);
    const CDRect visible = m_pContext->DeviceToDocRect(client);
    if (!(std::fabs(WidthOf(visible)) > 0.0) || !(std::fabs(HeightOf(visible)) > 0.0))
        return;
    CDRect figures(minimum.x, minimum.y, maximum.x, maximum.y);
    const double margin = 2.0 * m_pContext->GetDrawingScale();
    figures.left -= margin;
    figures.right += margin;
    figures.top -= margin;
    figures.bottom += margin;
    {
        ZoomCommandScope scope(m_bGridFit, m_bFreeScroll);
        m_nZoomMode = kZoomModeAllObjects;
        const double ratio = std::max(WidthOf(figures) / std::fabs(WidthOf(visible)),
                                      HeightOf(figures) / std::fabs(HeightOf(visible)));
        // Figures 40 wide in a visible width of 20 give the ratio 2 and halve the zoom. The cap of
        // 1.0 keeps small drawings from being enlarged past 100%.
        const double factor = std::min(m_pContext->GetZoom() / ratio, 1.0);
        SetZoom(factor);
        const CDPoint centre((figures.left + figures.right) / 2.0,
                             (figures.top + figures.bottom) / 2.0);
        ZoomToRect(&centre, FALSE);
        AfterZoomChange(FALSE);
    }
    Redraw();
}

void CSchematView::OnZoomBox()
{
    SetTool(kZoomBoxTool);
}

void CSchematView::ZoomAtPoint(const CDRect& rect, BOOL in)
{
    CDRect r = rect;
    r.NormalizeRect();
    if (r.IsEmpty())
        return;
    RECT client;
    GetClientRect(&client);
    CDRect visible = m_pContext->DeviceToDocRect(client);
    visible.NormalizeRect();
    if (visible.IsEmpty())
        return;
    double ratio = 0.0;
    if (in) {
        // The larger share wins, so the box fits in both directions: a box 5 wide in a view of 20
        // gives 0.25, and dividing by it makes the zoom four times as large.
        ratio = std::max(WidthOf(r) / WidthOf(visible), HeightOf(r) / HeightOf(visible));
    } else {
        // Zooming out goes by what the box leaves free: a box 5 wide in a view of 20 gives 20 /
        // 15, and the zoom drops to three quarters. The lower bound of 1.0 avoids dividing by zero
        // when the box is as wide as the view.
        const double dw =
            WidthOf(visible) - WidthOf(r) > 1.0 ? std::trunc(WidthOf(visible) - WidthOf(r)) : 1.0;
        const double dh = HeightOf(visible) - HeightOf(r) > 1.0
                              ? std::trunc(HeightOf(visible) - HeightOf(r))
                              : 1.0;
        ratio = std::max(WidthOf(visible) / dw, HeightOf(visible) / dh);
    }
    if (!(ratio > 0.0))
        return;
    if (SetZoom(m_pContext->GetZoom() / ratio)) {
        const CDPoint centre((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
        ZoomToRect(&centre, FALSE);
        AfterZoomChange(TRUE);
    }
}

void CSchematView::ZoomBoxDone()
{
    CDRect r = m_pContext->GetLimitRect();
    r.NormalizeRect();
    const BOOL in = IsAltDown() ? FALSE : TRUE;
    // A box without any extent was a plain click, which zooms one step around the pressed point
    // instead; Alt turns either way into zooming out.
    if (WidthOf(r) != 0.0 || HeightOf(r) != 0.0) {
        ZoomAtPoint(r, in);
        return;
    }
    m_bGridFit = 0;
    if (SetZoom(GetZoomStep(in))) {
        const CDPoint click = m_ptPress;
        ZoomToRect(&click, FALSE);
        AfterZoomChange(TRUE);
    }
    m_bGridFit = 1;
}

BOOL CSchematView::SetZoomAndScale(double factor, double scale)
{
    BOOL changed = SetZoom(factor);
    if (m_pContext->GetDrawingScale() != scale)
        changed = TRUE;
    // Saved before the new scale is set, since ZoomToRect needs the old one to find where its
    // point stood.
    m_dScaleAtLastZoom = m_pContext->GetDrawingScale();
    m_pContext->SetDrawingScale(scale);
    m_pContext->RecalcScale();
    return changed;
}

void CSchematView::ResetZoomAfterScaleChange()
{
    const double target = std::min(1.0, GetZoomLimit());
    // GetZoomFocusPoint converts with the saved zoom, and no SetZoom has run yet, so the current
    // zoom is stored first.
    m_dSavedContextZoom = m_pContext->GetZoom();
    const CDPoint focus = GetZoomFocusPoint();
    if (SetZoomAndScale(target, m_pContext->GetDrawingScale())) {
        m_dZoom = target;
        ApplyZoom(TRUE);
        m_pContext->RecalcScale();
    }
    RefreshAll();
    ZoomToRect(&focus, FALSE);
    AfterZoomChange(TRUE);
}

void CSchematView::RefitZoomToWindow(int cx, int cy)
{
    if (cx <= 0 || cy <= 0 || m_bInactive || !m_pParentFrame)
        return;
    const CWnd* horizontal = m_pParentFrame->GetHorzRuler();
    const CWnd* vertical = m_pParentFrame->GetVertRuler();
    if (!horizontal || !vertical || !horizontal->IsWindow() || !vertical->IsWindow())
        return;
    // Only the fit modes depend on the window size; a zoom set by percentage stays as it is when
    // the window changes.
    switch (m_nZoomMode) {
    case kZoomModeWholePage: OnWholePage(); break;
    case kZoomModePageWidth: OnPageWidth(); break;
    case kZoomModeAllObjects: OnZoomAllObjects(); break;
    default: break;
    }
}

// ---- Command routing.

BOOL CSchematView::OnZoomCommand(UINT id)
{
    for (const ZoomPreset& preset : kPresets) {
        if (preset.id == id) {
            OnZoomPreset(preset.factor);
            return TRUE;
        }
    }
    switch (id) {
    case ID_ZOOM_IN: OnZoomIn(); return TRUE;
    case ID_ZOOM_OUT: OnZoomOut(); return TRUE;
    case ID_ZOOM_LAST: OnLastZoom(); return TRUE;
    case ID_ZOOM_PAGE_WIDTH: OnPageWidth(); return TRUE;
    case ID_ZOOM_WHOLE_PAGE: OnWholePage(); return TRUE;
    case ID_ZOOM_ALL_OBJECTS: OnZoomAllObjects(); return TRUE;
    case ID_ZOOM_BOX: OnZoomBox(); return TRUE;
    case ID_ZOOM_CUSTOM: return TRUE;
    default: return FALSE;
    }
}

BOOL CSchematView::UpdateZoomCommandUI(CCmdUI& ui)
{
    for (const ZoomPreset& preset : kPresets) {
        if (preset.id == ui.m_nID) {
            ui.SetCheck(m_nZoomMode == preset.mode ? 1 : 0);
            return TRUE;
        }
    }
    switch (ui.m_nID) {
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT: {
        double step = GetZoomStep(ui.m_nID == ID_ZOOM_IN ? TRUE : FALSE);
        ui.Enable(ValidateZoom(step));
        return TRUE;
    }
    case ID_ZOOM_LAST: ui.Enable(m_pContext->GetZoom() != m_dLastZoom ? TRUE : FALSE); return TRUE;
    case ID_ZOOM_PAGE_WIDTH: ui.SetCheck(m_nZoomMode == kZoomModePageWidth ? 1 : 0); return TRUE;
    case ID_ZOOM_WHOLE_PAGE: ui.SetCheck(m_nZoomMode == kZoomModeWholePage ? 1 : 0); return TRUE;
    case ID_ZOOM_ALL_OBJECTS: ui.SetCheck(m_nZoomMode == kZoomModeAllObjects ? 1 : 0); return TRUE;
    case ID_ZOOM_BOX: ui.SetCheck(GetTool() == kZoomBoxTool ? 1 : 0); return TRUE;
    default: return FALSE;
    }
}

BOOL CSchematView::TranslateZoomAccelerator(const MSG* message)
{
    // GetKeyState returns a negative value while the key is held, so zero or more means that Ctrl
    // is up.
    if (!message || message->message != WM_KEYDOWN || GetKeyState(VK_CONTROL) >= 0)
        return FALSE;
    if (message->wParam == kKeyPlus || message->wParam == kKeyAdd) {
        OnZoomIn();
        return TRUE;
    }
    if (message->wParam == kKeyMinus || message->wParam == kKeySubtract) {
        OnZoomOut();
        return TRUE;
    }
    return FALSE;
}

// ---- The zoom combo box.

void CSchematView::UpdateZoomCombo()
{
    if (m_pZoomCombo)
        m_pZoomCombo->SetText(PercentText(m_dZoom));
}

void CSchematView::OnZoomComboDropDown()
{
    if (m_pZoomCombo)
        m_pZoomCombo->OnDropDown();
}

void CSchematView::OnZoomComboCloseUp()
{
    SetFocus();
}

// Tries the text as one of four keywords first and then as a percentage. Text that is neither puts
// the current zoom back into the box.
void CSchematView::OnZoomComboEdit()
{
    if (!m_pZoomCombo)
        return;
    m_bFreeScroll = 0;
    const std::string text = Lowered(m_pZoomCombo->GetText());
    struct Keyword {
        UINT string;
        int entry;
        void (CSchematView::*command)();
    };
    static constexpr std::array<Keyword, 4> kKeywords{{
        {33193, 9, &CSchematView::OnPageWidth},
        {33192, 8, &CSchematView::OnWholePage},
        {33191, 7, &CSchematView::OnLastZoom},
        {33293, 10, &CSchematView::OnZoomAllObjects},
    }};
    for (const Keyword& keyword : kKeywords) {
        if (text == Lowered(LoadString(keyword.string))) {
            (this->*keyword.command)();
            m_pZoomCombo->SetEntryText(keyword.entry, PercentText(m_dZoom));
            m_pZoomCombo->SetCurSel(keyword.entry);
            // Needed here because a command that returns early never creates its scope, and the
            // flag would stay 0.
            m_bFreeScroll = 1;
            return;
        }
    }
    // strtod stops at the first character that is no part of a number, so "150%" gives 1.5, and
    // text without a number gives 0.
    double factor = std::strtod(text.c_str(), nullptr) / 100.0;
    if (!std::isfinite(factor))
        factor = 0.0; // "inf" and "nan" are no zoom
    static constexpr double kExact[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 4.0, 8.0, 16.0, 32.0};
    // These factors are exact in binary, so the comparison finds 125 / 100 as 1.25. They reach the
    // context unfitted, while for a factor such as 1.1 the grid fit is left as it stands.
    if (std::find(std::begin(kExact), std::end(kExact), factor) != std::end(kExact))
        m_bGridFit = 0;
    if (factor != 0.0 && SetZoom(factor))
        ApplyZoom(TRUE);
    else
        UpdateZoomCombo();
    m_bGridFit = 1;
    m_bFreeScroll = 1;
}

/*
 * Runs the About box, which paints one picture and lays four clickable areas over it. The
 * constructor makes the area objects, but their windows come only in OnInitDialog, once the box
 * has its final size. GetAreaRect gives the places for both the areas and the painted texts, so a
 * change there moves the two together. The areas are never shown, so the dialog takes the mouse
 * input itself and asks each area whether it holds the point. A move changes the cursor and the
 * main window's message, a click opens an address or closes the box.
 */
#include "app/about_dlg.h"

#include "app/help_links.h"
#include "app/main_frm.h"
#include "app/schemat_app.h"
#include "core/program_info.h"
#include "platform/framework/cursor_images.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wnd.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/pen.h"

#include <algorithm>
#include <cstdio>

namespace {

// Shown in the message pane while the pointer is over no area.
constexpr UINT IDS_READY = 33141;
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kFace = RGB(212, 208, 200);
constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kLink = RGB(0, 0, 192);
constexpr COLORREF kFrame = RGB(128, 128, 128);
// The picture's place in the client area.
constexpr RECT kPicture = {10, 11, 506, 411};

/// The main window's message pane.
void ShowStatus(const std::string& text)
{
    // Without an application or a main window the text is dropped.
    if (CSchematApp* app = GetSchematApp())
        if (CMainFrame* main = app->GetActiveMainFrame())
            main->SetStatusText(0, text.c_str());
}

} // namespace

// ---- CLinkStatic.

BOOL CLinkStatic::Create(int left, int top, int right, int bottom, CWnd* parent)
{
    m_pParentWnd = parent;
    m_Corner = CPoint(left, top);
    // The corner and size are kept here because GetArea and Contains work from them and not from
    // the window.
    m_Size = SIZE{right - left, bottom - top};
    // WS_CHILD only: the area is never shown.
    return CStatic::Create("", WS_CHILD, RECT{left, top, right, bottom}, parent, 0xFFFF);
}

// Rebuilt from the stored corner and size, in the parent's client coordinates.
RECT CLinkStatic::GetArea() const
{
    return RECT{m_Corner.x, m_Corner.y, m_Corner.x + m_Size.cx, m_Corner.y + m_Size.cy};
}

BOOL CLinkStatic::Contains(CPoint point) const
{
    // The left and top edges belong to the area, the right and bottom edges do not: with a width
    // of 155, offsets 0 to 154 are inside.
    const int x = point.x - m_Corner.x;
    const int y = point.y - m_Corner.y;
    return x >= 0 && y >= 0 && x < m_Size.cx && y < m_Size.cy;
}

void CLinkStatic::OnClick(CPoint point, UINT stringId)
{
    if (Contains(point))
        OpenLink(LoadString(stringId));
    // Runs for a click outside the area too, so one click on the dialog invalidates all the areas
    // that have windows.
    if (IsWindow())
        Invalidate(TRUE);
}

BOOL CLinkStatic::OpenLink(const std::string& address)
{
    return OpenWebAddress(address, FALSE);
}

// ---- CAboutDlg.

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(kTemplateId, parent)
{
    // The objects exist from here on, so the other methods may call IsWindow on them without a
    // null check.
    for (auto& link : m_Links)
        link = std::make_unique<CLinkStatic>();
}

CAboutDlg::~CAboutDlg() = default;

// Offsets are from the centre, not the corner. With the centre at (260, 226), area 1 is (295, 41)
// to (450, 56). The four rectangles do not overlap, so a point hits one area at most; another
// number gives an empty rectangle.
RECT CAboutDlg::GetAreaRect(int area, CPoint c)
{
    switch (area) {
    case 1: return RECT{c.x + 35, c.y - 185, c.x + 190, c.y - 170};
    case 2: return RECT{c.x + 195, c.y - 200, c.x + 235, c.y - 160};
    case 3: return RECT{c.x + 60, c.y + 157, c.x + 235, c.y + 168};
    case 4: return RECT{c.x + 60, c.y + 145, c.x + 235, c.y + 156};
    default: return RECT{};
    }
}

CPoint CAboutDlg::GetClientCentre() const
{
    // Before the window exists the design size stands in, which gives the centre (260, 226).
    RECT client{0, 0, kClientWidth, kClientHeight};
    if (IsWindow())
        GetClientRect(&client);
    return CPoint((client.left + client.right) / 2, (client.top + client.bottom) / 2);
}

RECT CAboutDlg::GetOkRect() const
{
    const CPoint c = GetClientCentre();
    // For the centre (260, 226) this is (236, 418) to (284, 441), just below the picture, which
    // ends at 411.
    return RECT{c.x - 24, c.y + 192, c.x + 24, c.y + 215};
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The box paints its picture into its own image, which the screen shows.
    EnableWindowImage();
    SetWindowText("About Schemograph");
    // Centred over the window it belongs to.
    RECT frame;
    GetWindowRect(&frame);
    int left = frame.left;
    int top = frame.top;
    // An owner from 100 to 900 across gives left = (1000 - 520) / 2 = 240. The result is held at 0
    // or more, so the box never starts beyond the left or top edge; without an owner it stays
    // where it is.
    if (CWnd* owner = GetParentWnd(); owner && owner->IsWindow()) {
        RECT outer;
        owner->GetWindowRect(&outer);
        left = std::max(0, (outer.left + outer.right - kClientWidth) / 2);
        top = std::max(0, (outer.top + outer.bottom - kClientHeight) / 2);
    }
    MoveWindow(left, top, kClientWidth, kClientHeight, FALSE);
    // Taken after MoveWindow, since the areas are placed around the centre of the resized client
    // area.
    const CPoint centre = GetClientCentre();
    for (const int area : {1, 2, 4, 3}) {
        const RECT r = GetAreaRect(area, centre);
        // Areas count from 1 and the array from 0, so area 4 is kept in slot 3 whatever the order
        // of creation.
        m_Links[static_cast<std::size_t>(area - 1)]->Create(r.left, r.top, r.right, r.bottom, this);
    }
    return TRUE;
}

const CLinkStatic* CAboutDlg::GetLinkArea(int area) const
{
    // The range is tested first, as the index area - 1 would otherwise leave the array.
    if (area < 1 || area > 4 || !m_Links[static_cast<std::size_t>(area - 1)]->IsWindow())
        return nullptr;
    return m_Links[static_cast<std::size_t>(area - 1)].get();
}

int CAboutDlg::HitArea(CPoint point) const
{
    for (int area = 1; area <= 4; ++area) {
        if (const CLinkStatic* link = GetLinkArea(area); link && link->Contains(point))
            return area;
    }
    return 0;
}

void CAboutDlg::OnMouseMove(UINT /*flags*/, CPoint point)
{
    const int area = HitArea(point);
    const HCURSOR cursor = LoadCursor(area != 0 ? kHandCursor : kArrowCursor);
    SetWindowCursor(this, cursor);
    SetCursor(cursor);
    // Area 0 has no entry in kAreaStrings; the condition keeps the index from being worked out for
    // it.
    ShowStatus(
        LoadString(area != 0 ? kAreaStrings[static_cast<std::size_t>(area - 1)] : IDS_READY));
}

void CAboutDlg::OnLButtonDown(UINT /*flags*/, CPoint point)
{
    // There is no button control for OK: its rectangle is tested here and drawn in OnPaint, both
    // from GetOkRect.
    const RECT ok = GetOkRect();
    if (point.x >= ok.left && point.x < ok.right && point.y >= ok.top && point.y < ok.bottom) {
        EndDialog(IDOK);
        return;
    }
    // Each area gets the click and tests the point itself.
    for (int area = 1; area <= 4; ++area) {
        if (m_Links[static_cast<std::size_t>(area - 1)]->IsWindow())
            m_Links[static_cast<std::size_t>(area - 1)]->OnClick(
                point, kAreaStrings[static_cast<std::size_t>(area - 1)]);
    }
}

void CAboutDlg::OnKeyDown(UINT key, UINT /*repeat*/, UINT /*flags*/)
{
    if (key == static_cast<UINT>(VK_RETURN))
        EndDialog(IDOK);
    else if (key == static_cast<UINT>(VK_ESCAPE))
        EndDialog(IDCANCEL);
}

void CAboutDlg::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kFace);

    // The picture: the program's name and version, a small diagram and the texts of the links
    // where the areas lie.
    dc.FillSolidRect(&kPicture, kPaper);
    CBrush frame(kFrame);
    dc.FrameRect(&kPicture, &frame);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kInk);
    dc.TextOut(kPicture.left + 24, kPicture.top + 24, "Schemograph");
    char version[64];
    // Two ints of up to 11 characters each, with the fixed text, fit well within the 64 bytes.
    std::snprintf(version, sizeof version, "Version %d.%d", GetVersionMajor(), GetVersionMinor());
    dc.TextOut(kPicture.left + 24, kPicture.top + 44, version);
    dc.TextOut(kPicture.left + 24, kPicture.top + 64, "Diagrams and technical drawings");

    CPen pen(PS_SOLID, 2, RGB(0, 96, 160));
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush fill(RGB(200, 225, 245));
    CBrush* oldBrush = dc.SelectObject(&fill);
    dc.Rectangle(60, 180, 180, 250);
    dc.Ellipse(300, 170, 420, 260);
    // The line runs at y = 215, the middle of both shapes, from the rectangle's right edge to the
    // ellipse's left one.
    dc.MoveTo(180, 215);
    dc.LineTo(300, 215);
    // The old brush and pen go back before the local ones are destroyed, which happens while dc
    // still exists.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);

    const CPoint centre = GetClientCentre();
    dc.SetTextColor(kLink);
    const RECT site = GetAreaRect(1, centre);
    dc.TextOut(site.left, site.top, "schemograph.example");
    const RECT mail = GetAreaRect(2, centre);
    CBrush envelope(RGB(250, 240, 200));
    CBrush* previous = dc.SelectObject(&envelope);
    dc.Rectangle(mail.left + 4, mail.top + 10, mail.right - 4, mail.bottom - 10);
    dc.SelectObject(previous);
    dc.MoveTo(mail.left + 4, mail.top + 10);
    dc.LineTo((mail.left + mail.right) / 2, (mail.top + mail.bottom) / 2);
    // LineTo leaves out its end point and Rectangle its right edge, so the flap ends inside the
    // envelope's outline.
    dc.LineTo(mail.right - 5, mail.top + 10);
    const RECT product = GetAreaRect(4, centre);
    dc.TextOut(product.left, product.top - 2, "Product web site");
    const RECT maker = GetAreaRect(3, centre);
    dc.TextOut(maker.left, maker.top - 1, "The maker's web site");

    const RECT ok = GetOkRect();
    dc.FillSolidRect(&ok, kFace);
    CBrush okFrame(kInk);
    dc.FrameRect(&ok, &okFrame);
    dc.SetTextColor(kInk);
    // DrawText takes a rectangle it may change, so it gets a copy of the constant one.
    RECT label = ok;
    dc.DrawText("OK", &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

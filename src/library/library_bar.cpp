#include "library/library_bar.h"

#include "library/library.h"
#include "platform/controls/dock_features.h"
#include "platform/framework/system_metrics.h"

CLibraryBar::CLibraryBar() = default;

CLibraryBar::~CLibraryBar() = default;

BOOL CLibraryBar::Create(std::string_view title, CWnd* parent, UINT id, DWORD style)
{
    m_strTitle = std::string(title);
    if (!CreateBar(parent, style, id))
        return FALSE;
    SetWindowText(title);
    return TRUE;
}

BOOL CLibraryBar::CloseAllLibraries()
{
    // FIXME: each modified library is offered for saving before it closes once the bar's
    // library commands (new library, items added) can modify libraries; libraries opened from
    // files are unchanged and close at once.
    m_Libraries.clear();
    m_nCurrent = -1;
    if (IsWindow())
        Invalidate();
    return TRUE;
}

CShapeLibrary* CLibraryBar::GetLibrary(int index) const
{
    if (index < 0 || index >= GetLibraryCount())
        return nullptr;
    return m_Libraries[static_cast<std::size_t>(index)].get();
}

std::string CLibraryBar::GetLibraryPath(int index) const
{
    const CShapeLibrary* library = GetLibrary(index);
    return library ? library->GetPath() : std::string();
}

BOOL CLibraryBar::OpenLibraryFile(const std::string& path)
{
    for (int i = 0; i < GetLibraryCount(); ++i) {
        if (GetLibraryPath(i) == path) {
            m_nCurrent = i;
            if (IsWindow())
                Invalidate();
            return TRUE;
        }
    }
    auto library = std::make_unique<CShapeLibrary>();
    if (!library->Open(path))
        return FALSE;
    m_Libraries.push_back(std::move(library));
    m_nCurrent = GetLibraryCount() - 1;
    if (IsWindow())
        Invalidate();
    return TRUE;
}

BOOL CLibraryBar::SaveLibrary(int index)
{
    CShapeLibrary* library = GetLibrary(index);
    return library ? library->SaveToFile(library->GetPath()) : FALSE;
}

void CLibraryBar::SetShowAsText(BYTE showAsText)
{
    m_bShowAsText = showAsText != 0 ? 1 : 0;
    if (IsWindow())
        Invalidate();
}

void CLibraryBar::SetBarSize(SizeKind kind, CSize size)
{
    if (kind < kHorizontalSize || kind > kFloatingSize)
        return;
    m_Sizes[static_cast<std::size_t>(kind)] = size;
}

BOOL CLibraryBar::GetItemToolTipText(int /*item*/, std::string& text) const
{
    text.clear();
    return FALSE;
}

BOOL CLibraryBar::HitTestScreenPoint(POINT screenPoint) const
{
    if (!IsWindow() || !IsWindowVisible())
        return FALSE;
    POINT point = screenPoint;
    ScreenToClient(&point);
    CRect client;
    GetClientRect(&client);
    return client.PtInRect(point);
}

BOOL CLibraryBar::OnWheelScroll(UINT /*flags*/, short /*delta*/, CPoint /*point*/)
{
    return FALSE;
}

void CLibraryBar::ApplyDockingSetting(int libDocking)
{
    EnableDocking(libDocking != 0 ? CBRS_ALIGN_ANY : 0);
    UpdateDockFeatures(this);
}

CSize CLibraryBar::CalcFixedLayout(BOOL /*stretch*/, BOOL horz)
{
    return GetBarSize(horz ? kHorizontalSize : kVerticalSize);
}

void CLibraryBar::DoPaint(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    CRect title(client.left + 4, client.top + 2, client.right - 4, client.top + 18);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc->DrawText(m_strTitle, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The open libraries by name, the current one marked.
    CRect line(title.left, title.bottom + 2, title.right, title.bottom + 18);
    for (int i = 0; i < GetLibraryCount(); ++i) {
        const std::string name = (i == m_nCurrent ? "> " : "  ") + GetLibrary(i)->GetName();
        dc->DrawText(name, &line, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        line.OffsetRect(0, 16);
    }
}

#include "text/text_measurer.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "render/gdi_surface.h"
#include "text/text_block.h"

#include <algorithm>
#include <string>

CDCTextMeasurer::CDCTextMeasurer(CGdiSurface& surface)
    : m_pSurface(&surface), m_pFont(std::make_unique<CFont>())
{
}

CDCTextMeasurer::CDCTextMeasurer()
    : m_pOwnDC(std::make_unique<CDC>()), m_pFont(std::make_unique<CFont>()), m_bScreen(true)
{
    m_pOwnDC->CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    m_pOwnSurface = std::make_unique<CGdiSurface>(m_pOwnDC.get());
    m_pSurface = m_pOwnSurface.get();
}

CDCTextMeasurer::~CDCTextMeasurer()
{
    RestoreFont();
}

bool CDCTextMeasurer::CanMeasureOn(const CGdiSurface* surface)
{
    return surface && surface->GetDC() && surface->GetDC()->HasOutput();
}

int CDCTextMeasurer::GetLogPixelsX() const
{
    return m_pSurface->GetDeviceCaps(LOGPIXELSX);
}

int CDCTextMeasurer::GetLogPixelsY() const
{
    return m_pSurface->GetDeviceCaps(LOGPIXELSY);
}

void CDCTextMeasurer::SelectFont(const LOGFONT& logFont)
{
    CFont* before = CTextBlock::SelectRunFont(m_pSurface, *m_pFont,
                                              m_bSelected ? m_pPrevious : nullptr, logFont);
    if (!m_bSelected)
        m_pPrevious = before;
    m_bSelected = true;
}

void CDCTextMeasurer::RestoreFont()
{
    if (!m_bSelected)
        return;
    m_pSurface->SelectFont(m_pPrevious);
    m_bSelected = false;
}

TEXTMETRIC CDCTextMeasurer::GetTextMetrics() const
{
    TEXTMETRIC metrics{};
    m_pSurface->GetTextMetrics(&metrics);
    return metrics;
}

CSize CDCTextMeasurer::GetTextExtent(std::string_view text) const
{
    return m_pSurface->GetTextExtent(std::string(text));
}

int CDCTextMeasurer::GetTextExtentExPoint(std::string_view text, int maxExtent,
                                          std::vector<int>& extents, SIZE& size) const
{
    extents.assign(text.size(), 0);
    size = SIZE{};
    CDC* dc = m_pSurface->GetDC();
    int fit = 0;
    if (!dc || !dc->GetTextExtentExPoint(text, maxExtent, &fit, extents.data(), &size))
        return 0;
    return std::clamp(fit, 0, static_cast<int>(text.size()));
}

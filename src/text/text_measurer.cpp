/*
 * Measures text with GDI fonts, either on a surface supplied by the caller or on a display context
 * of its own. CDCTextMeasurer passes queries to its surface, so a font has to be selected first,
 * and the font found there is put back afterwards. CScreenTextMeasurer wraps one such display
 * measurer and keeps the metrics and line break extent of fonts in a table keyed by LOGFONT. It
 * selects a font on the device only once a query needs it.
 */
#include "text/text_measurer.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "render/gdi_surface.h"
#include "text/text_block.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>

// The surface is borrowed and must outlive the measurer while a font is selected, as the
// destructor restores through it.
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
    // Runs before the members are destroyed, so m_pFont is no longer selected when its CFont goes
    // away.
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
    // Only the first selection records the earlier font. With A and then B selected over S,
    // m_pPrevious stays S, so RestoreFont brings back S and not A.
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
    // The call writes through data(), so the vector needs one entry per byte of text beforehand.
    extents.assign(text.size(), 0);
    size = SIZE{};
    CDC* dc = m_pSurface->GetDC();
    int fit = 0;
    if (!dc || !dc->GetTextExtentExPoint(text, maxExtent, &fit, extents.data(), &size))
        return 0;
    // Keeps the result usable as a prefix length: a fit of 7 for a text of 5 bytes becomes 5.
    return std::clamp(fit, 0, static_cast<int>(text.size()));
}

// ---- The shared screen measurer

namespace {

// Fonts remembered before the table starts again: a drawing uses a few dozen; a file giving
// every text its own size cannot make the table grow without end.
constexpr std::size_t kMaxRememberedFonts = 1024;

// Padding bytes could differ between equal fonts and make the lookup miss.
static_assert(std::has_unique_object_representations_v<LOGFONT>,
              "a font is looked up by the bytes of its LOGFONT");
using FontKey = std::array<char, sizeof(LOGFONT)>;

// All bytes count, including those after the terminator in the face name, so fonts differing only
// there get separate entries.
FontKey KeyOfFont(const LOGFONT& logFont)
{
    FontKey key;
    std::memcpy(key.data(), &logFont, sizeof(LOGFONT));
    return key;
}

struct FontKeyHash {
    std::size_t operator()(const FontKey& key) const
    {
        return std::hash<std::string_view>()(std::string_view(key.data(), key.size()));
    }
};

} // namespace

struct CScreenTextMeasurer::FontMeasures {
    TEXTMETRIC metrics{};
    CSize lineBreak; // the extent of "\n"
};

class CScreenTextMeasurer::CFontTable {
public:
    const FontMeasures* Find(const LOGFONT& logFont) const
    {
        const auto found = m_Fonts.find(KeyOfFont(logFont));
        return found == m_Fonts.end() ? nullptr : &found->second;
    }

    const FontMeasures& Add(const LOGFONT& logFont, const FontMeasures& measures)
    {
        // Clearing invalidates pointers from earlier Find and Add calls. With 1024 fonts held, the
        // next Add leaves just its own entry.
        if (m_Fonts.size() >= kMaxRememberedFonts)
            m_Fonts.clear();
        return m_Fonts.insert_or_assign(KeyOfFont(logFont), measures).first->second;
    }

    std::size_t GetCount() const { return m_Fonts.size(); }

private:
    std::unordered_map<FontKey, FontMeasures, FontKeyHash> m_Fonts;
};

CScreenTextMeasurer& CScreenTextMeasurer::Shared()
{
    // Never deleted, so the reference stays valid even while other statics are destroyed at exit.
    static CScreenTextMeasurer* const shared = new CScreenTextMeasurer;
    return *shared;
}

CScreenTextMeasurer::CScreenTextMeasurer()
    : m_pScreen(std::make_unique<CDCTextMeasurer>()), m_pFonts(std::make_unique<CFontTable>()),
      m_LogPixelsX(m_pScreen->GetLogPixelsX()), m_LogPixelsY(m_pScreen->GetLogPixelsY())
{
}

// Defined here because destroying m_pFonts needs the complete CFontTable.
CScreenTextMeasurer::~CScreenTextMeasurer() = default;

// Touches no device: a font missing from the table leaves m_pCurrent null, and Current measures it
// on demand.
void CScreenTextMeasurer::SelectFont(const LOGFONT& logFont)
{
    m_Font = logFont;
    m_pCurrent = m_pFonts->Find(logFont);
    m_bOnScreen = false;
}

void CScreenTextMeasurer::RestoreFont()
{
    m_pScreen->RestoreFont();
    m_bOnScreen = false;
    m_pCurrent = nullptr;
}

void CScreenTextMeasurer::SelectOnScreen() const
{
    if (m_bOnScreen)
        return;
    m_pScreen->SelectFont(m_Font);
    m_bOnScreen = true;
}

const CScreenTextMeasurer::FontMeasures& CScreenTextMeasurer::Current() const
{
    if (m_pCurrent)
        return *m_pCurrent;
    SelectOnScreen();
    FontMeasures measures;
    measures.metrics = m_pScreen->GetTextMetrics();
    measures.lineBreak = m_pScreen->GetTextExtent("\n");
    // Add may empty the table, but m_pCurrent is null here and takes the new entry at once.
    m_pCurrent = &m_pFonts->Add(m_Font, measures);
    return *m_pCurrent;
}

TEXTMETRIC CScreenTextMeasurer::GetTextMetrics() const
{
    return Current().metrics;
}

CSize CScreenTextMeasurer::GetTextExtent(std::string_view text) const
{
    // A remembered font answers this without the device; other texts are measured there each time.
    if (text == "\n")
        return Current().lineBreak;
    SelectOnScreen();
    return m_pScreen->GetTextExtent(text);
}

int CScreenTextMeasurer::GetTextExtentExPoint(std::string_view text, int maxExtent,
                                              std::vector<int>& extents, SIZE& size) const
{
    SelectOnScreen();
    return m_pScreen->GetTextExtentExPoint(text, maxExtent, extents, size);
}

std::size_t CScreenTextMeasurer::GetRememberedFontCount() const
{
    return m_pFonts->GetCount();
}

#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/gdi/rect.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class CDC;
class CFont;
class CGdiSurface;

/// What the text layout measures with: a font made current from a LOGFONT, its metrics and the
/// extents of byte strings in that font, in device pixels. Strings are bytes in the code page of
/// the font's character set; in a double-byte code page a character's two bytes are measured
/// together and never split.
class CTextMeasurer {
public:
    virtual ~CTextMeasurer() = default;

    /// Whether the measurer stands for the screen at its own resolution: the layout then
    /// measures with the pixels per 0.1 mm of its LOGPIXELS instead of the context's.
    virtual bool IsScreenResolution() const = 0;
    virtual int GetLogPixelsX() const = 0;
    virtual int GetLogPixelsY() const = 0;
    /// Makes a font made from the LOGFONT current (a new font each time).
    virtual void SelectFont(const LOGFONT& logFont) = 0;
    /// Puts back the font that was current before the first SelectFont.
    virtual void RestoreFont() = 0;
    virtual TEXTMETRIC GetTextMetrics() const = 0;
    /// The width of the text and the height of the font's cell (ascent + descent).
    virtual CSize GetTextExtent(std::string_view text) const = 0;
    /// The whole extent; `extents` gets the extent after each byte (both bytes of a double-byte
    /// character get the extent after the character); answers the number of bytes of the whole
    /// characters that fit in maxExtent.
    virtual int GetTextExtentExPoint(std::string_view text, int maxExtent,
                                     std::vector<int>& extents, SIZE& size) const = 0;
};

/// Measures on a device context: the given surface's, or a window device context of the whole
/// screen of its own.
class CDCTextMeasurer : public CTextMeasurer {
public:
    /// Measures on the surface's device context (which must exist) at its resolution.
    explicit CDCTextMeasurer(CGdiSurface& surface);
    /// Measures on a window device context of the whole screen of its own.
    CDCTextMeasurer();
    ~CDCTextMeasurer() override;
    CDCTextMeasurer(const CDCTextMeasurer&) = delete;
    CDCTextMeasurer& operator=(const CDCTextMeasurer&) = delete;

    /// Whether the surface can be measured on: it has a device context with an output handle.
    static bool CanMeasureOn(const CGdiSurface* surface);

    bool IsScreenResolution() const override { return m_bScreen; }
    int GetLogPixelsX() const override;
    int GetLogPixelsY() const override;
    void SelectFont(const LOGFONT& logFont) override;
    void RestoreFont() override;
    TEXTMETRIC GetTextMetrics() const override;
    CSize GetTextExtent(std::string_view text) const override;
    int GetTextExtentExPoint(std::string_view text, int maxExtent, std::vector<int>& extents,
                             SIZE& size) const override;
    CGdiSurface& GetSurface() { return *m_pSurface; }

private:
    std::unique_ptr<CDC> m_pOwnDC;
    std::unique_ptr<CGdiSurface> m_pOwnSurface;
    CGdiSurface* m_pSurface = nullptr;
    std::unique_ptr<CFont> m_pFont;
    CFont* m_pPrevious = nullptr;
    bool m_bSelected = false;
    bool m_bScreen = false;
};

/// The screen measurer every layout on the screen shares, made once. It remembers the metrics
/// and the extent of a line break of each font it was given, so that a text without characters
/// is laid out without selecting a font; other strings are measured on its screen context, with
/// the answers of a screen measurer of its own.
class CScreenTextMeasurer final : public CTextMeasurer {
public:
    /// The shared measurer (never destroyed: blocks of static objects may lay out after it).
    static CScreenTextMeasurer& Shared();

    CScreenTextMeasurer();
    ~CScreenTextMeasurer() override;
    CScreenTextMeasurer(const CScreenTextMeasurer&) = delete;
    CScreenTextMeasurer& operator=(const CScreenTextMeasurer&) = delete;

    bool IsScreenResolution() const override { return true; }
    int GetLogPixelsX() const override { return m_LogPixelsX; }
    int GetLogPixelsY() const override { return m_LogPixelsY; }
    void SelectFont(const LOGFONT& logFont) override;
    void RestoreFont() override;
    TEXTMETRIC GetTextMetrics() const override;
    CSize GetTextExtent(std::string_view text) const override;
    int GetTextExtentExPoint(std::string_view text, int maxExtent, std::vector<int>& extents,
                             SIZE& size) const override;

    /// How many fonts' measures are remembered.
    std::size_t GetRememberedFontCount() const;

private:
    struct FontMeasures;
    class CFontTable;

    /// The measures of the font given last, measured on the screen context the first time.
    const FontMeasures& Current() const;
    /// Makes the font given last current on the screen context.
    void SelectOnScreen() const;

    std::unique_ptr<CDCTextMeasurer> m_pScreen;
    std::unique_ptr<CFontTable> m_pFonts;
    int m_LogPixelsX = 0;
    int m_LogPixelsY = 0;
    LOGFONT m_Font{};
    mutable const FontMeasures* m_pCurrent = nullptr;
    mutable bool m_bOnScreen = false;
};

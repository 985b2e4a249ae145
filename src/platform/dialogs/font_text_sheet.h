#pragma once

// The "Text Properties..." sheet: a font page, a paragraph page and a text block page. The
// program sets each page's values before DoModal; after IDOK it asks each value whether the
// user changed it and reads it. The user's choices live in each page's m_Chosen (the sheet's
// controls write them; tests write them as the user would); a value counts as changed when the
// choice differs from what was set. Tests answer the sheet through CDialogHook.

#include "platform/dialogs/dialog.h"

#include <string>
#include <string_view>

/// Font, size, colour and the four styles. A style is 0, 1 or 2 (mixed); an empty name and
/// size -1 are mixed too.
class CFontPage : public CPropertyPage {
public:
    struct Choice {
        int bold = 0;
        int italic = 0;
        int underline = 0;
        int strikeOut = 0;
        std::string fontName;
        int codePage = 0;
        int size = 10;
        int color = 0;
    };

    CFontPage() : CPropertyPage(0, 0) {}
    const char* GetRuntimeClassName() const override { return "CFontPage"; }

    void set_palette(const COLORREF* colors, int count);
    void SetBold(int state) { m_Shown.bold = m_Chosen.bold = state; }
    void SetItalic(int state) { m_Shown.italic = m_Chosen.italic = state; }
    void SetUnderline(int state) { m_Shown.underline = m_Chosen.underline = state; }
    void SetStrikeOut(int state) { m_Shown.strikeOut = m_Chosen.strikeOut = state; }
    void SetFontName(std::string_view name);
    void SetFontCodePage(int codePage) { m_Shown.codePage = m_Chosen.codePage = codePage; }
    void SetFontSize(int points) { m_Shown.size = m_Chosen.size = points; }
    void SetFontColor(int index) { m_Shown.color = m_Chosen.color = index; }

    BOOL WasModified() const;
    BOOL IsAnyStyle_Changed() const;
    BOOL IsStyle_Bold_Changed() const { return Changed(m_Chosen.bold, m_Shown.bold); }
    BOOL IsStyle_Italic_Changed() const { return Changed(m_Chosen.italic, m_Shown.italic); }
    BOOL IsStyle_Underline_Changed() const
    {
        return Changed(m_Chosen.underline, m_Shown.underline);
    }
    BOOL IsStyle_StrikeOut_Changed() const
    {
        return Changed(m_Chosen.strikeOut, m_Shown.strikeOut);
    }
    int GetBold() const { return m_Chosen.bold; }
    int GetItalic() const { return m_Chosen.italic; }
    int GetUnderline() const { return m_Chosen.underline; }
    int GetStrikeOut() const { return m_Chosen.strikeOut; }
    BOOL IsFontNameChanged() const;
    const std::string& GetFontName() const { return m_Chosen.fontName; }
    int GetFontCodePage() const { return m_Chosen.codePage; }
    BOOL IsFontSizeChanged() const { return Changed(m_Chosen.size, m_Shown.size); }
    int GetFontSize() const { return m_Chosen.size; }
    BOOL IsFontColorChanged() const { return Changed(m_Chosen.color, m_Shown.color); }
    int GetFontColor() const { return m_Chosen.color; }

    const COLORREF* GetPalette() const { return m_pColors; }
    int GetPaletteCount() const { return m_nColors; }
    const Choice& GetShown() const { return m_Shown; }

    Choice m_Chosen;

private:
    // A mixed state left as it was is no change.
    static BOOL Changed(int chosen, int shown) { return chosen != shown ? TRUE : FALSE; }

    Choice m_Shown;
    const COLORREF* m_pColors = nullptr;
    int m_nColors = 0;
};

/// Alignment (0 left, 1 centre, 2 right, -1 mixed), the three indents and the spacings, as
/// lengths in 0.1 mm.
class CParagraphPage : public CPropertyPage {
public:
    struct Choice {
        int align = 0;
        double firstIndent = 0.0;
        double leftIndent = 0.0;
        double rightIndent = 0.0;
        double spacingBefore = 0.0;
        double spacingAfter = 0.0;
        int spacingBetween = 0;
    };

    CParagraphPage() : CPropertyPage(0, 0) {}
    const char* GetRuntimeClassName() const override { return "CParagraphPage"; }

    void SetHorzAligment(int align) { m_Shown.align = m_Chosen.align = align; }
    void SetIndents_fline(double length) { m_Shown.firstIndent = m_Chosen.firstIndent = length; }
    void SetIndents_left(double length) { m_Shown.leftIndent = m_Chosen.leftIndent = length; }
    void SetIndents_right(double length) { m_Shown.rightIndent = m_Chosen.rightIndent = length; }
    /// Which values are known (-1 all).
    void SetMask(int mask) { m_nMask = mask; }
    /// The unit family the lengths are shown in (the drawing's).
    void SetUnitFamily(int family) { m_nUnitFamily = family; }

    BOOL WasModified() const;
    BOOL Is_Horz_Aligment_change() const { return m_Chosen.align != m_Shown.align; }
    int GetHorzAligment() const { return m_Chosen.align; }
    BOOL Is_Indents_left_changed() const { return m_Chosen.leftIndent != m_Shown.leftIndent; }
    BOOL Is_Indents_fline_changed() const { return m_Chosen.firstIndent != m_Shown.firstIndent; }
    BOOL Is_Indents_right_changed() const { return m_Chosen.rightIndent != m_Shown.rightIndent; }
    BOOL Is_spacing_before_changed() const
    {
        return m_Chosen.spacingBefore != m_Shown.spacingBefore;
    }
    BOOL Is_spacing_after_changed() const { return m_Chosen.spacingAfter != m_Shown.spacingAfter; }
    BOOL Is_spacing_between_changed() const
    {
        return m_Chosen.spacingBetween != m_Shown.spacingBetween;
    }
    double GetIndents_left() const { return m_Chosen.leftIndent; }
    double GetIndents_fline() const { return m_Chosen.firstIndent; }
    double GetIndents_right() const { return m_Chosen.rightIndent; }
    double GetSpacing_before() const { return m_Chosen.spacingBefore; }
    double GetSpacing_after() const { return m_Chosen.spacingAfter; }
    int GetSpacing_between() const { return m_Chosen.spacingBetween; }
    int GetMask() const { return m_nMask; }
    int GetUnitFamily() const { return m_nUnitFamily; }

    Choice m_Chosen;

private:
    Choice m_Shown;
    int m_nMask = -1;
    int m_nUnitFamily = 0;
};

/// Vertical alignment (0 top, 1 middle, 2 bottom), the four margins in 0.1 mm and the text
/// background: transparent, or a colour index.
class CTextBlockPage : public CPropertyPage {
public:
    struct Choice {
        int align = 0;
        double top = 0.0;
        double bottom = 0.0;
        double left = 0.0;
        double right = 0.0;
        BOOL transparent = TRUE;
        int backgroundColor = 15;
    };

    CTextBlockPage() : CPropertyPage(0, 0) {}
    const char* GetRuntimeClassName() const override { return "CTextBlockPage"; }

    void set_palette(const COLORREF* colors, int count);
    void SetAligment(int align) { m_Shown.align = m_Chosen.align = align; }
    void SetMarginTop(double length) { m_Shown.top = m_Chosen.top = length; }
    void SetMarginBottom(double length) { m_Shown.bottom = m_Chosen.bottom = length; }
    void SetMarginLeft(double length) { m_Shown.left = m_Chosen.left = length; }
    void SetMarginRight(double length) { m_Shown.right = m_Chosen.right = length; }
    void SetBackGrndtransparent(BOOL transparent)
    {
        m_Shown.transparent = m_Chosen.transparent = transparent;
    }
    void SetTextBackGrndColor(int index)
    {
        m_Shown.backgroundColor = m_Chosen.backgroundColor = index;
    }
    void SetUnitFamily(int family) { m_nUnitFamily = family; }

    BOOL WasModified() const;
    BOOL Is_Aligment_Changed() const { return m_Chosen.align != m_Shown.align; }
    int GetAligment() const { return m_Chosen.align; }
    BOOL Is_Margins_top_Changed() const { return m_Chosen.top != m_Shown.top; }
    BOOL Is_Margins_bottom_Changed() const { return m_Chosen.bottom != m_Shown.bottom; }
    BOOL Is_Margins_left_Changed() const { return m_Chosen.left != m_Shown.left; }
    BOOL Is_Margins_right_Changed() const { return m_Chosen.right != m_Shown.right; }
    double GetMarginTop() const { return m_Chosen.top; }
    double GetMarginBottom() const { return m_Chosen.bottom; }
    double GetMarginLeft() const { return m_Chosen.left; }
    double GetMarginRight() const { return m_Chosen.right; }
    BOOL Is_TextBkgnd_Changed() const
    {
        return m_Chosen.backgroundColor != m_Shown.backgroundColor;
    }
    BOOL Is_Text_Transparent_Changed() const
    {
        return (m_Chosen.transparent != FALSE) != (m_Shown.transparent != FALSE);
    }
    BOOL IsBackGrndTransparent() const { return m_Chosen.transparent; }
    int GetTextBackGrndColor() const { return m_Chosen.backgroundColor; }

    const COLORREF* GetPalette() const { return m_pColors; }
    int GetPaletteCount() const { return m_nColors; }
    int GetUnitFamily() const { return m_nUnitFamily; }

    Choice m_Chosen;

private:
    Choice m_Shown;
    const COLORREF* m_pColors = nullptr;
    int m_nColors = 0;
    int m_nUnitFamily = 0;
};

/// The sheet of the three pages, without an Apply button.
class CFontTextSheet : public CPropertySheet {
public:
    CFontTextSheet(std::string_view caption, CWnd* parent, UINT startPage);
    ~CFontTextSheet() override;

    const char* GetRuntimeClassName() const override { return "CFontTextSheet"; }
    INT_PTR DoModal() override;
    /// TRUE when the sheet could not be made (it is then unusable).
    BOOL IsNoValid() const { return m_bNoValid; }
    /// Whether the user changed anything on any page.
    BOOL WasModified() const;

    CFontPage& GetFontPage() { return m_FontPage; }
    CParagraphPage& GetParagraphPage() { return m_ParagraphPage; }
    CTextBlockPage& GetTextBlockPage() { return m_TextBlockPage; }

private:
    CFontPage m_FontPage;
    CParagraphPage m_ParagraphPage;
    CTextBlockPage m_TextBlockPage;
    BOOL m_bNoValid = FALSE;
};

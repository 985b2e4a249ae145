#pragma once

#include "core/cell.h"
#include "platform/win_types.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CFigure;
struct CharRun;
struct ParaRun;

/// The text of a figure with its formats, as far as the figure and formulas use it so far:
/// the text cell, the block format and the measuring of texts laid out with the block's runs.
///
/// FIXME: the text transform, drawing, hit testing, editing and the format setters come with
/// the text blocks themselves.
class CTextBlock {
public:
    /// One character run and one paragraph run of the default formats.
    explicit CTextBlock(CFigure* owner);
    CTextBlock(const CTextBlock&) = delete;
    CTextBlock& operator=(const CTextBlock&) = delete;
    ~CTextBlock();

    CFigure* GetOwner() const { return m_pOwner; }
    CStringCell& GetTheTextCell() { return TheText; }
    std::string GetText() const { return TheText.GetText(); }
    int GetTextLength() const { return static_cast<int>(TheText.GetText().size()); }
    /// Stores the text through the guarded setter and lets the last runs reach its end.
    void SetText(const std::string& text);
    // The runs are counted from 0; the block always has one of each at least.
    std::size_t GetCharRunCount() const { return m_Character.size(); }
    CharRun& GetCharRun(std::size_t index) { return *m_Character.at(index); }
    std::size_t GetParaRunCount() const { return m_Paragraf.size(); }
    ParaRun& GetParaRun(std::size_t index) { return *m_Paragraf.at(index); }

    /// The width of the text laid out on one line with the block's formats, plus the left and
    /// right margins at the drawing's scale, in document units.
    double MeasureTextWidth(const std::string& text, double width, int wrap);
    /// The height of the text wrapped in the width less the margins, plus the top and bottom
    /// margins at the drawing's scale.
    double MeasureTextHeight(const std::string& text, double width);
    /// The next tab stop strictly right of x.
    double NextTabStop(double x) const;

    CStringCell TheText;
    CByteCell VerticalAlign;
    CDoubleCell TopMargin;
    CDoubleCell BottomMargin;
    CDoubleCell LeftMargin;
    CDoubleCell RightMargin;
    CByteCell TextBkgnd;

private:
    struct Extent {
        double width = 0.0;
        double height = 0.0;
    };
    Extent Layout(const std::string& text, double width, bool wrapAndAlign);
    /// The drawing scale of the owner's context; 1 without one.
    double GetScale() const;

    CFigure* m_pOwner;
    std::vector<std::unique_ptr<CharRun>> m_Character;
    std::vector<std::unique_ptr<ParaRun>> m_Paragraf;
};

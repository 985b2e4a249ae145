#pragma once

#include "core/geometric_types.h"

#include <memory>
#include <string>

class CDrawContext;
class CGroupFigure;
class CTextBlock;

/// Gives the block the text in the font (the drawing's font of that name) and, when given, a
/// copy of the Text Block Format.
void GiveNewText(CTextBlock& block, CDrawContext& context, const std::string& text,
                 const std::string& fontName, const CTextBlock* blockFormat);

/// The size of the text in a new text figure of the group at the point, with the drawing's
/// formats, the font and, when given, a copy of the Text Block Format. A measuring figure is
/// built for the purpose, or the one of an open CTextMeasureScope of the group and context.
CDPoint MeasureNewText(CGroupFigure* group, CDrawContext& context, CDPoint centre,
                       const std::string& text, const std::string& fontName,
                       const CTextBlock* blockFormat);

/// While open, MeasureNewText in the group and context measures in one kept figure, set back
/// to its first formats before each text, instead of building and dropping one per text: an
/// import making thousands of text figures opens one around its loop. The sizes and the ids
/// handed out are those of the plain measuring. The opener keeps the group, the context and
/// the drawing's default formats and scale unchanged while the scope is open. Scopes nest;
/// the innermost open one serves its group and context.
class CTextMeasureScope {
public:
    CTextMeasureScope(CGroupFigure* group, CDrawContext* context);
    CTextMeasureScope(const CTextMeasureScope&) = delete;
    CTextMeasureScope& operator=(const CTextMeasureScope&) = delete;
    ~CTextMeasureScope();

private:
    struct Probe;

    friend CDPoint MeasureNewText(CGroupFigure* group, CDrawContext& context, CDPoint centre,
                                  const std::string& text, const std::string& fontName,
                                  const CTextBlock* blockFormat);

    CGroupFigure* m_pGroup;
    CDrawContext* m_pContext;
    CTextMeasureScope* m_pOuter;
    std::unique_ptr<Probe> m_pProbe; // built at the first measuring
};

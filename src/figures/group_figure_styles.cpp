// What a group passes on to its members: the line, fill and shadow setters with the layer
// test, the text formats, and its text, which is that of its topmost member.

#include "document/drawing.h"
#include "figures/group_figure.h"
#include "platform/framework/message_box.h"
#include "view/draw_context.h"

#include <algorithm>

namespace {

constexpr UINT kLayersPreventCommand = 33048;
constexpr int kHiddenOrLocked = 3;
constexpr int kMaxArrowSize = 4;

} // namespace

// Runs `setter` on the members the layer test lets through and warns once at the end, however many
// were left out: with five members and two blocked, three are set and one message follows. Nested
// groups get the same setter call and so forward it to their own members in turn.
template <class Setter>
void CGroupFigure::ForwardStyle(Setter setter)
{
    bool leftOut = false;
    for (const auto& child : m_Children) {
        // A nested group with one member on such a layer is left out as a whole.
        if (child->IsLayerBlocked(kHiddenOrLocked)) {
            leftOut = true;
            continue;
        }
        setter(*child);
    }
    // Only after the loop, so the message box opens when the other members already have their new
    // style.
    if (leftOut)
        WarnLayersPreventCommand();
}

// Keeps the undo history locked while the message box is open, since a modal box runs its own
// message loop and other handlers can run meanwhile. Without a context or a drawing the message
// still appears, just with no history to lock.
void CGroupFigure::WarnLayersPreventCommand()
{
    CDrawing* drawing = m_pContext ? m_pContext->GetDrawing() : nullptr;
    CUndoHistory* history = drawing ? &drawing->GetUndoHistory() : nullptr;
    const BOOL wasLocked = history ? history->IsLocked() : FALSE;
    if (history)
        history->SetLocked(TRUE);
    AfxMessageBox(kLayersPreventCommand, MB_OK | MB_ICONWARNING);
    // Puts back the earlier state rather than unlocking, because a caller may have locked the
    // history already.
    if (history)
        history->SetLocked(wasLocked);
}

void CGroupFigure::SetLineWidth(int width)
{
    ForwardStyle([width](CFigure& member) { member.SetLineWidth(width); });
}

void CGroupFigure::SetLineStyle(int style)
{
    ForwardStyle([style](CFigure& member) { member.SetLineStyle(style); });
}

void CGroupFigure::SetLineColor(BYTE color)
{
    ForwardStyle([color](CFigure& member) { member.SetLineColor(color); });
}

void CGroupFigure::SetBeginArrow(int arrow)
{
    ForwardStyle([arrow](CFigure& member) { member.SetBeginArrow(arrow); });
}

void CGroupFigure::SetEndArrow(int arrow)
{
    ForwardStyle([arrow](CFigure& member) { member.SetEndArrow(arrow); });
}

// The result is worked out from the argument, not read back from a member: 7 gives 4 and -2 gives
// 0, for an empty group too. The members receive `size` unclamped.
int CGroupFigure::SetArrowSize(int size)
{
    ForwardStyle([size](CFigure& member) { member.SetArrowSize(size); });
    return std::clamp(size, 0, kMaxArrowSize); // what every member stored
}

void CGroupFigure::EnsureLine()
{
    ForwardStyle([](CFigure& member) { member.EnsureLine(); });
}

void CGroupFigure::SetFillForegnd(BYTE color)
{
    ForwardStyle([color](CFigure& member) { member.SetFillForegnd(color); });
}

void CGroupFigure::SetFillBackgnd(BYTE color)
{
    ForwardStyle([color](CFigure& member) { member.SetFillBackgnd(color); });
}

void CGroupFigure::SetShadowForegnd(BYTE color)
{
    ForwardStyle([color](CFigure& member) { member.SetShadowForegnd(color); });
}

void CGroupFigure::SetShadowBackgnd(BYTE color)
{
    ForwardStyle([color](CFigure& member) { member.SetShadowBackgnd(color); });
}

void CGroupFigure::SetFillPattern(int pattern)
{
    ForwardStyle([pattern](CFigure& member) { member.SetFillPattern(pattern); });
}

void CGroupFigure::SetShadowPattern(int pattern)
{
    ForwardStyle([pattern](CFigure& member) { member.SetShadowPattern(pattern); });
}

void CGroupFigure::EnsureFill()
{
    ForwardStyle([](CFigure& member) { member.EnsureFill(); });
}

// ---- Text

void CGroupFigure::ApplyCharFormat(const CharFormatChange& change)
{
    // Text formats go to every member directly, with no layer test and no warning.
    for (const auto& child : m_Children)
        child->ApplyCharFormat(change);
}

void CGroupFigure::ApplyParaFormat(int kind, const ParaFormatChange& change)
{
    for (const auto& child : m_Children)
        child->ApplyParaFormat(kind, change);
}

void CGroupFigure::ApplyTextBlockFormat(int kind, const BlockFormatChange& change)
{
    for (const auto& child : m_Children)
        child->ApplyTextBlockFormat(kind, change);
}

// Searches from the end of the list, where the topmost member stands; a nested group searches its
// own members the same way.
CFigure* CGroupFigure::GetTextHost()
{
    for (auto child = m_Children.rbegin(); child != m_Children.rend(); ++child) {
        if (CFigure* host = (*child)->GetTextHost())
            return host;
    }
    return nullptr;
}

// A group answers for index 0 only, and asks each member for its block 0 in turn.
CTextBlock* CGroupFigure::GetTextBlock(int index)
{
    if (index != 0)
        return nullptr;
    for (auto child = m_Children.rbegin(); child != m_Children.rend(); ++child) {
        if (CTextBlock* block = (*child)->GetTextBlock(0))
            return block;
    }
    return nullptr;
}

// An empty text counts as none, so a topmost member with an empty text does not hide the text of
// one below it. The text can thus come from another member than the one GetTextHost returns.
std::string CGroupFigure::GetText()
{
    for (auto child = m_Children.rbegin(); child != m_Children.rend(); ++child) {
        std::string text = (*child)->GetText();
        if (!text.empty())
            return text;
    }
    return {};
}

// The text of any member counts, guides included; the group's box and layer test come first.
CFigure* CGroupFigure::HitTextBlock(CDPoint pagePoint)
{
    // The qualified call runs the base class's test on the group itself; a miss there ends the
    // search before any member is asked.
    if (!CFigure::HitTest(pagePoint, kHiddenOrLocked))
        return nullptr;
    for (auto child = m_Children.rbegin(); child != m_Children.rend(); ++child) {
        if (CFigure* hit = (*child)->HitTextBlock(pagePoint))
            return hit;
    }
    return nullptr;
}

// Every member adds to the same string, topmost first, so the order is the reverse of the member
// list.
void CGroupFigure::AppendExportText(std::string& text)
{
    for (auto child = m_Children.rbegin(); child != m_Children.rend(); ++child)
        (*child)->AppendExportText(text);
}

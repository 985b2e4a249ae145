/*
 * Gives tests of in-place text editing a drawing view, together with helpers that build figures,
 * fill them with formatted text and type into the editor. Figures and their text are set up
 * directly in the document. Keys then go as Qt events to the widget inside the view's edit
 * control, and the control's rectangle and selection can be read back. The helpers that reach the
 * editor go through the view, so its edit control must exist before they are called.
 */
#pragma once

#include "figure/figure_fixtures.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "platform/framework/wnd_host.h"
#include "text/text_block.h"
#include "view/view_window_fixture.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QTextEdit>
#include <gtest/gtest.h>

#include <string>
#include <vector>

/// A drawing view of 400 by 300 pixels on a page of 2000 by 1500 with one geometry figure whose
/// text the tests edit in place. Every test leaves Text Auto Expand and the insert mode as the
/// program starts with them.
class TextEditViewTest : public ::testing::Test {
protected:
    TextEditViewTest() : m_Window(400, 300, 2000, 1500)
    {
        // Both settings are static and so shared by every test in the process. They are set here
        // as well as in the destructor, so a test does not depend on what ran before it.
        CSchematView::SetTextAutoExpand(FALSE);
        CSchematView::SetAppInsertMode(TRUE);
    }
    ~TextEditViewTest() override
    {
        CSchematView::SetTextAutoExpand(FALSE);
        CSchematView::SetAppInsertMode(TRUE);
    }

    CSchematView& View() { return m_Window.view; }
    CDrawContext& Context() { return m_Window.Context(); }
    CSchematDoc& Document() { return m_Window.document; }
    CTextEditCtrl& Editor() { return *m_Window.view.GetTextEditCtrl(); }
    CUndoHistory& History() { return Document().GetDrawing().GetUndoHistory(); }
    CGroupFigure& Root() { return *Document().GetDrawing().GetPage(0)->GetRoot(); }

    /// A rectangle of the size centred on the page point, its text box its own box.
    CGeometryFigure& AddFigure(CDPoint centre, double width, double height, double angleDegrees = 0)
    {
        return AddFigureTo(Root(), centre, width, height, angleDegrees);
    }

    /// The same in another window's page.
    static CGeometryFigure& AddFigureTo(CGroupFigure& root, CDPoint centre, double width,
                                        double height, double angleDegrees = 0)
    {
        auto owned = std::make_unique<CGeometryFigure>(&root, centre);
        // The reference is taken before ownership moves to the root. The figure itself stays where
        // it is on the heap, so the reference remains good for as long as the root keeps the
        // child.
        CGeometryFigure& figure = *owned;
        root.AddChild(std::move(owned));
        // With the pin at half the size, the middle of the box lands on the centre: a width of 100
        // at x = 300 reaches from 250 to 350 when not turned.
        Place(figure, {.width = width,
                       .height = height,
                       .originX = centre.x,
                       .originY = centre.y,
                       .angleDegrees = angleDegrees,
                       .pinX = width / 2,
                       .pinY = height / 2});
        CTextBlock& block = *figure.GetTextBlock(0);
        // The text box gets the figure's size, and its pin and origin are both the middle, so the
        // two boxes coincide.
        block.TextWidth.SetValue(width);
        block.TextHeight.SetValue(height);
        block.TextPinX.SetValue(width / 2);
        block.TextPinY.SetValue(height / 2);
        block.TextOriginX.SetValue(width / 2);
        block.TextOriginY.SetValue(height / 2);
        // Without margins the text has the whole box to itself.
        for (CDoubleCell* margin :
             {&block.TopMargin, &block.BottomMargin, &block.LeftMargin, &block.RightMargin})
            margin->SetValue(0.0);
        root.SetParentTransform(FigureTransform());
        block.RecalcTransform();
        figure.ProcessChangeFlags();
        return figure;
    }

    /// The text with character runs (end, size, style, colour) and paragraph runs (end, align).
    struct Run {
        int end;
        // The defaults let a test name only what differs: {3} is a run ending at 3 with size 10,
        // style 0 and colour 0.
        int size = 10;
        BYTE style = 0;
        BYTE color = 0;
    };
    struct Para {
        int end;
        BYTE align = 0;
    };
    static void SetText(CFigure& figure, const std::string& text, const std::vector<Run>& runs,
                        const std::vector<Para>& paras)
    {
        CTextBlock& block = *figure.GetTextBlock(0);
        block.SetText(text);
        // The old runs are removed before the given ones are added, so the block ends up with
        // exactly those in the two lists, in their order. The block owns the new runs.
        block.DeleteCharRuns();
        block.DeleteParaRuns();
        for (const Run& r : runs) {
            auto run = std::make_unique<CharRun>();
            run->End = r.end;
            run->Size.SetValue(r.size);
            run->Style.SetValue(r.style);
            run->Color.SetValue(r.color);
            block.GetCharRuns().push_back(std::move(run));
        }
        for (const Para& p : paras) {
            auto run = std::make_unique<ParaRun>();
            run->End = p.end;
            run->HAlign.SetValue(p.align);
            block.GetParaRuns().push_back(std::move(run));
        }
    }

    // Looked up afresh on each call, so no pointer to the widget is kept between calls.
    QTextEdit* Widget() { return Editor().GetHost()->findChild<QTextEdit*>(); }

    // The widget is looked up again for the release, so the editor must still be there after the
    // press.
    void Key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
        QCoreApplication::sendEvent(Widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
        QCoreApplication::sendEvent(Widget(), &release);
    }

    // Sends one key per byte, with an unknown key code, so only the text counts. Each byte becomes
    // one Latin-1 character, and a line feed arrives as text, not as the Enter key.
    void Type(const std::string& text)
    {
        for (const char c : text)
            Key(Qt::Key_unknown, Qt::NoModifier, QString(QChar(c)));
    }

    /// The editor's window rectangle in the view's client coordinates.
    RECT EditorRect()
    {
        RECT rect;
        Editor().GetWindowRect(&rect);
        return rect;
    }

    CHARRANGE Selection()
    {
        CHARRANGE range;
        Editor().GetSel(range);
        return range;
    }

    // Holds the view and the document that the accessors above refer to, so their references must
    // not outlive the test.
    ViewWindow m_Window;
};

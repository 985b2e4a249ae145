// A web address in a figure's text becomes the figure's hyperlink when the text is committed.

#include "app/hyperlink.h"
#include "document/edit_record.h"
#include "document/edit_step.h"
#include "document/page.h"
#include "document/undo_history.h"
#include "text/text_edit_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class LinksFromTextTest : public TextEditViewTest {};

TEST_F(LinksFromTextTest, AWordStartingWithAnAddressPrefixBecomesAWebLink)
{
    const struct {
        const char* text;
        const char* target; // none: no link
    } cases[] = {
        {"see WWW.Example.org now", "www.example.org"},
        {"write to mailto:Ann@Example.org", "mailto:ann@example.org"},
        {"HTTP://A.Example/Path", "http://a.example/path"},
        {"nowww.example.org inside a word", nullptr},
        {"plain text", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Every row gets its own figure, so a link from an earlier row cannot affect the next.
        CGeometryFigure& figure = AddFigure({500, 400}, 400, 200);
        const int defaultCode = figure.GetDblClick();
        SetText(figure, c.text, {}, {});
        // The link is made inside an edit so that it is recorded; the Undo further down then takes
        // back link and double-click code together.
        Document().BeginEdit();
        View().MakeLinkFromText(&figure);
        Document().EndEdit();
        if (!c.target) {
            EXPECT_EQ(figure.GetHyperlink(), nullptr);
            EXPECT_EQ(figure.GetDblClick(), defaultCode);
            continue;
        }
        ASSERT_NE(figure.GetHyperlink(), nullptr);
        EXPECT_EQ(figure.GetHyperlink()->GetKind(), CHyperlink::Address);
        EXPECT_EQ(figure.GetHyperlink()->GetTarget(), c.target);
        // The flag is 1 for a link made from text, whereas the link made on purpose in the next
        // test carries 0.
        EXPECT_EQ(figure.GetHyperlink()->GetFlag(), 1);
        EXPECT_EQ(figure.GetHyperlink()->GetTargetPage(), &Root());
        EXPECT_EQ(figure.GetDblClick(), 5) << "a double click now follows the link";
        Document().Undo();
        EXPECT_EQ(figure.GetHyperlink(), nullptr);
        EXPECT_EQ(figure.GetDblClick(), defaultCode);
    }
}

TEST_F(LinksFromTextTest, ALinkMadeOnPurposeIsKept)
{
    CGeometryFigure& figure = AddFigure({500, 400}, 400, 200);
    auto link = std::make_unique<CHyperlink>();
    link->SetKind(CHyperlink::Page);
    // This link differs from one made from text in both kind and flag, and it has to survive
    // although the text holds a valid address.
    link->SetFlag(0);
    figure.SetHyperlink(std::move(link));
    SetText(figure, "www.example.org", {}, {});
    Document().BeginEdit();
    View().MakeLinkFromText(&figure);
    Document().EndEdit();
    EXPECT_EQ(figure.GetHyperlink()->GetKind(), CHyperlink::Page);
    // An edit in which nothing was recorded leaves no undo step behind.
    EXPECT_FALSE(Document().CanUndo());
}

// Goes through real typing instead of calling MakeLinkFromText directly, and so shows that
// committing the text makes the link.
TEST_F(LinksFromTextTest, TypingAnAddressInPlaceLinksTheFigureAndUndoRemovesIt)
{
    CGeometryFigure& figure = AddFigure({500, 400}, 400, 200);
    const int defaultCode = figure.GetDblClick();
    ASSERT_TRUE(View().BeginTextEdit(&figure));
    Type("see WWW.Example.org now");
    View().EndTextEdit(FALSE);
    // Only the link target is put in lower case; the text keeps the capitals as typed.
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "see WWW.Example.org now");
    ASSERT_NE(figure.GetHyperlink(), nullptr);
    EXPECT_EQ(figure.GetHyperlink()->GetTarget(), "www.example.org");
    EXPECT_EQ(figure.GetDblClick(), 5);
    // Later units of the typing commit the same link again: they record no second one.
    int linkRecords = 0;
    // Walks every record of every step, since typing may spread over several of them. The
    // comparison adds 1 for a hyperlink record and 0 for any other.
    for (int i = 0; i < History().GetStepCount(); ++i)
        for (std::size_t k = 0; k < History().GetStep(i)->GetSize(); ++k)
            linkRecords += History().GetStep(i)->GetAt(k)->GetKind() == EditKind::EditHyperlink;
    EXPECT_EQ(linkRecords, 1);
    // The number of steps is left open, so everything is undone before checking that text, link
    // and double-click code are back where they began.
    while (Document().CanUndo())
        Document().Undo();
    EXPECT_EQ(figure.GetTextBlock(0)->GetText(), "");
    EXPECT_EQ(figure.GetHyperlink(), nullptr);
    EXPECT_EQ(figure.GetDblClick(), defaultCode);
}

} // namespace

/*
 * Checks the HTML image map text written for figures that carry links or prompts.
 * WriteImageMapArea appends one AREA element per linked box, with the box's corners as a polygon
 * and the attributes that BuildAreaAttributes also gives on its own; where there are no
 * attributes, no element is written. The tests give links made by MakeLink to a box or to the
 * group around it and compare the resulting text exactly. Places are set first and then passed
 * down the tree with SetParentTransform, before any area is asked for.
 */
#include "app/hyperlink.h"
#include "figure/figure.h"
#include "figure_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Given to the page root, so that a figure's place on the page is simply the sum of the origins
// above it.
const FigureTransform kIdentity;

// Returns a link that the caller hands over to a figure. For a page link the target text stays
// empty and the page's root figure is passed instead.
std::unique_ptr<CHyperlink> MakeLink(int kind, std::string target, CFigure* page = nullptr)
{
    auto link = std::make_unique<CHyperlink>();
    link->SetKind(kind);
    link->SetTarget(std::move(target));
    link->SetTargetPage(page);
    return link;
}

/// One page with a group holding a box, and three more pages that links can lead to. Pages 0,
/// 2 and 3 are exported, in that order.
class ImageMapTest : public FigureTreeTest {
protected:
    ImageMapTest()
    {
        // These become pages 1 to 3, after the page that the base fixture already has. Each needs
        // a root, because that is what a page link points to.
        for (int i = 0; i < 3; ++i) {
            auto page = std::make_unique<CPage>();
            page->SetRoot(std::make_unique<CGroupFigure>());
            Drawing().AddPage(std::move(page));
        }
        Place(m_Group, {.width = 400, .height = 300, .originX = 100, .originY = 50});
        Place(m_Box, {.width = 100, .height = 50, .originX = 200, .originY = 100});
        // Comes after both figures are placed. The test that places a second box calls it again,
        // so that the new place counts too.
        Root().SetParentTransform(kIdentity);
    }

    CFigure* PageRoot(int index) { return Drawing().GetPage(index)->GetRoot(); }

    // With no offset and a scale of 1 the coordinates are plain page units. An empty result means
    // that no area was written.
    std::string Area(CFigure& figure)
    {
        std::string text;
        figure.WriteImageMapArea(text, "drawing", 0, m_Exported, 3, {}, 1.0, 1.0);
        return text;
    }

    std::string Attributes(CFigure& figure)
    {
        std::string attributes;
        figure.BuildAreaAttributes(attributes, "drawing", 0, m_Exported, 3);
        return attributes;
    }

    // Holds page indexes in export order. Its length is passed separately, so a test can let the
    // functions see fewer entries.
    std::vector<int> m_Exported{0, 2, 3};
    // Must stay declared before m_Box, whose initialiser adds the box to this group. Both exist
    // before the constructor's body places them.
    CGroupFigure& m_Group = AddGroup(Root());
    CBoxFigure& m_Box = AddBox(m_Group);
};

TEST_F(ImageMapTest, AreaIsTheBoxPolygonRelativeToTheOriginAndScaled)
{
    m_Box.SetHyperlink(MakeLink(CHyperlink::Address, "http://example.com/a"));
    std::string text = "before\r\n";
    // The offset is taken off before scaling: the corner (300, 150) gives (300 - 100) * 0.5 = 100
    // and (150 - 50) * 2 = 200, and the opposite corner (400, 200) gives 150 and 300. The first
    // corner is repeated to close the polygon, and the text already there is kept.
    ASSERT_TRUE(m_Box.WriteImageMapArea(text, "drawing", 0, m_Exported, 3, {100, 50}, 0.5, 2.0));
    // The box's corner lies at (100 + 200, 50 + 100) on the page.
    EXPECT_EQ(text, "before\r\n<AREA SHAPE=POLY COORDS=\"100,200,100,300,150,300,150,200,100,200\" "
                    "HREF=\"http://example.com/a\">\r\n");

    // Coordinates are truncated toward zero, also below the origin.
    text.clear();
    // 300 - 300.7 = -0.7 becomes 0, where rounding down would give -1; 200 - 150.7 = 49.3 becomes
    // 49 and 400 - 300.7 = 99.3 becomes 99.
    ASSERT_TRUE(
        m_Box.WriteImageMapArea(text, "drawing", 0, m_Exported, 3, {300.7, 150.7}, 1.0, 1.0));
    EXPECT_EQ(text, "<AREA SHAPE=POLY COORDS=\"0,0,0,49,99,49,99,0,0,0\" "
                    "HREF=\"http://example.com/a\">\r\n");
}

TEST_F(ImageMapTest, ReferenceOfEachKind)
{
    struct Case {
        const char* what;
        int kind;
        const char* target;
        const char* attributes;
    };
    // Blanks around a target are trimmed and a path with a drive gets the file scheme. A program
    // loses its quotes, and a quote left open gives no reference at all. An address with an @
    // becomes a mailto, a bare host gets http, and paths or addresses with a scheme stay as they
    // are.
    const Case cases[] = {
        {"file with a drive", CHyperlink::File, " C:\\plans\\a.sgd ",
         "HREF=\"file:///C:\\plans\\a.sgd\""},
        {"relative file", CHyperlink::File, "plans/a.sgd", "HREF=\"plans/a.sgd\""},
        {"program and document", CHyperlink::Program, "\"viewer\" \"C:\\a b.txt\"",
         "HREF=\"viewer file:///C:\\a b.txt\""},
        {"program alone", CHyperlink::Program, "viewer", "HREF=\"viewer\""},
        {"quoted program alone", CHyperlink::Program, "\"viewer\"", "HREF=\"viewer\""},
        {"program, document without closing quote", CHyperlink::Program, "\"viewer\" \"a.txt", ""},
        {"program without closing quote", CHyperlink::Program, "\"viewer", ""},
        {"mail address", CHyperlink::Address, "someone@example.com",
         "HREF=\"mailto:someone@example.com\""},
        {"bare host", CHyperlink::Address, "www.example.com", "HREF=\"http://www.example.com\""},
        {"absolute path", CHyperlink::Address, "/docs/a.html", "HREF=\"/docs/a.html\""},
        {"parent path", CHyperlink::Address, "../a.html", "HREF=\"../a.html\""},
        {"here path", CHyperlink::Address, "./a.html", "HREF=\"./a.html\""},
        {"address with scheme", CHyperlink::Address, "ftp://host/x", "HREF=\"ftp://host/x\""},
        {"empty file", CHyperlink::File, "   ", ""},
        {"empty address", CHyperlink::Address, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Box.SetHyperlink(MakeLink(c.kind, c.target));
        EXPECT_EQ(Attributes(m_Box), c.attributes);
        EXPECT_EQ(Area(m_Box).empty(), std::string(c.attributes).empty());
    }
}

TEST_F(ImageMapTest, PageLinksNameTheExportedPagesByPosition)
{
    // The number in the name is the page's position in the export list counted from 1, and the
    // first page has none: page 3 is the third entry and gets 3, while page 0 gets the plain name.
    m_Box.SetHyperlink(MakeLink(CHyperlink::Page, "", PageRoot(3)));
    EXPECT_EQ(Attributes(m_Box), "HREF=\"drawing3.html\"");
    m_Box.SetHyperlink(MakeLink(CHyperlink::Page, "", PageRoot(2)));
    EXPECT_EQ(Attributes(m_Box), "HREF=\"drawing2.html\"");
    m_Box.SetHyperlink(MakeLink(CHyperlink::Page, "", PageRoot(0)));
    EXPECT_EQ(Attributes(m_Box), "HREF=\"drawing.html\"");

    // A page that is not exported gives way to the group's link.
    m_Box.SetHyperlink(MakeLink(CHyperlink::Page, "", PageRoot(1)));
    EXPECT_TRUE(m_Box.IsPageLinkNotExported(*m_Box.GetHyperlink(), m_Exported, 3));
    // The group has no link yet, so passing over the box's own link leaves nothing.
    EXPECT_EQ(Attributes(m_Box), "");
    m_Group.SetHyperlink(MakeLink(CHyperlink::Address, "www.example.com"));
    EXPECT_EQ(Attributes(m_Box), "HREF=\"http://www.example.com\"");

    // The count limits the list: page 3 is the third entry, beyond a count of 2.
    m_Box.SetHyperlink(MakeLink(CHyperlink::Page, "", PageRoot(3)));
    EXPECT_TRUE(m_Box.IsPageLinkNotExported(*m_Box.GetHyperlink(), m_Exported, 2));
    EXPECT_FALSE(m_Box.IsPageLinkNotExported(*m_Box.GetHyperlink(), m_Exported, 3));
}

TEST_F(ImageMapTest, LinksAndPromptsComeFromTheParentsBelowThePageRoot)
{
    // Nothing anywhere: no area.
    std::string attributes = "stale";
    // The old content must go even when the answer is FALSE, unlike WriteImageMapArea, which
    // appends to its text.
    EXPECT_FALSE(m_Box.BuildAreaAttributes(attributes, "drawing", 0, m_Exported, 3));
    EXPECT_EQ(attributes, "");
    EXPECT_EQ(Area(m_Box), "");

    // The page root's own link and prompt are never used.
    Root().SetHyperlink(MakeLink(CHyperlink::Address, "www.root.example"));
    Root().SetDblClickPrompt("root");
    EXPECT_EQ(Area(m_Box), "");

    // A link of kind none is passed over for the group's.
    m_Box.SetHyperlink(MakeLink(CHyperlink::None, "www.ignored.example"));
    m_Group.SetHyperlink(MakeLink(CHyperlink::Address, "www.example.com"));
    m_Group.SetDblClickPrompt("Pump");
    // The box has no prompt of its own, so both parts come from the group. They are looked up
    // separately: below, the box's prompt is joined with the group's link.
    EXPECT_EQ(Attributes(m_Box), "HREF=\"http://www.example.com\" TITLE=\"Pump\" ALT=\"Pump\"");

    // The figure's own prompt wins over the group's.
    m_Box.SetDblClickPrompt("Valve");
    EXPECT_EQ(Attributes(m_Box), "HREF=\"http://www.example.com\" TITLE=\"Valve\" ALT=\"Valve\"");

    // Only a prompt: TITLE and ALT without HREF.
    m_Group.SetHyperlink(nullptr);
    EXPECT_EQ(Area(m_Box), "<AREA SHAPE=POLY COORDS=\"300,150,300,200,400,200,400,150,300,150\" "
                           "TITLE=\"Valve\" ALT=\"Valve\">\r\n");
}

TEST_F(ImageMapTest, HiddenAndNonPrintingFiguresWriteNoArea)
{
    m_Box.SetHyperlink(MakeLink(CHyperlink::Address, "www.example.com"));
    ASSERT_NE(Area(m_Box), "");

    m_Box.SetMiscFlags(m_Box.GetMiscFlags() | MiscFlag::NonPrinting);
    EXPECT_EQ(Area(m_Box), "");
    // The flag is taken back before the layer is hidden, so that the next empty area has the layer
    // as its only cause.
    m_Box.SetMiscFlags(m_Box.GetMiscFlags() & ~MiscFlag::NonPrinting);

    m_Box.SetLayer(2);
    Drawing().GetLayer(2).bVisible = 0;
    EXPECT_EQ(Area(m_Box), "");
    Drawing().GetLayer(2).bVisible = 1;
    EXPECT_NE(Area(m_Box), "");
}

TEST_F(ImageMapTest, GroupsWriteTheirMembersFromTheLastToTheFirst)
{
    CBoxFigure& second = AddBox(m_Group);
    // With no origin given the box starts at the group's corner (100, 50) and reaches to (110,
    // 60).
    Place(second, {.width = 10, .height = 10});
    Root().SetParentTransform(kIdentity);
    m_Box.SetHyperlink(MakeLink(CHyperlink::Address, "first.example"));
    second.SetHyperlink(MakeLink(CHyperlink::Address, "second.example"));

    std::string text;
    // In an HTML image map the first matching area wins where areas overlap, so the order of the
    // elements matters. The answer is TRUE when a member wrote something.
    EXPECT_TRUE(Root().WriteImageMapArea(text, "drawing", 0, m_Exported, 3, {}, 1.0, 1.0));
    EXPECT_EQ(text, "<AREA SHAPE=POLY COORDS=\"100,50,100,60,110,60,110,50,100,50\" "
                    "HREF=\"http://second.example\">\r\n"
                    "<AREA SHAPE=POLY COORDS=\"300,150,300,200,400,200,400,150,300,150\" "
                    "HREF=\"http://first.example\">\r\n");

    m_Box.SetHyperlink(nullptr);
    second.SetHyperlink(nullptr);
    text.clear();
    EXPECT_FALSE(Root().WriteImageMapArea(text, "drawing", 0, m_Exported, 3, {}, 1.0, 1.0));
    EXPECT_EQ(text, "");
}

TEST_F(ImageMapTest, AttributeValuesAreEscapedAndScriptTargetsDropped)
{
    m_Box.SetHyperlink(MakeLink(CHyperlink::Address, "http://x.example/?a=1&b=\"2\"><script>"));
    m_Box.SetDblClickPrompt("5\" > 3 & 'x'\n<b>");
    // A raw quote would end the attribute value early, and a line break is kept as a character
    // reference.
    EXPECT_EQ(Attributes(m_Box),
              "HREF=\"http://x.example/?a=1&amp;b=&quot;2&quot;&gt;&lt;script&gt;\" "
              "TITLE=\"5&quot; &gt; 3 &amp; &#39;x&#39;&#10;&lt;b&gt;\" "
              "ALT=\"5&quot; &gt; 3 &amp; &#39;x&#39;&#10;&lt;b&gt;\"");

    struct Case {
        const char* what;
        int kind;
        const char* target;
    };
    // The scheme has to be recognised in any letter case, after leading blanks and with a tab
    // inside it, because browsers ignore these when they read an address.
    const Case scripts[] = {
        {"javascript address", CHyperlink::Address, "javascript:alert(1)"},
        {"upper case with blanks", CHyperlink::Address, "  JavaScript:alert(1)"},
        {"tab inside the scheme", CHyperlink::Address, "java\tscript:alert(1)"},
        {"vbscript", CHyperlink::Address, "vbscript:msgbox(1)"},
        {"data", CHyperlink::Address, "data:text/html,<script>alert(1)</script>"},
        {"program", CHyperlink::Program, "\"javascript:alert(1)\""},
    };
    // A prompt alone still produces an area with TITLE and ALT, so it is cleared to make an empty
    // result mean that the link was dropped.
    m_Box.SetDblClickPrompt({});
    for (const Case& c : scripts) {
        SCOPED_TRACE(c.what);
        m_Box.SetHyperlink(MakeLink(c.kind, c.target));
        EXPECT_EQ(Attributes(m_Box), "");
        EXPECT_EQ(Area(m_Box), "");
    }
    // A file named like a scheme is a file.
    m_Box.SetHyperlink(MakeLink(CHyperlink::File, "javascript:alert(1)"));
    EXPECT_EQ(Attributes(m_Box), "HREF=\"file:///javascript:alert(1)\"");
}

TEST_F(ImageMapTest, FindLinkedAncestorSkipsPageLinksAndStopsAtTheStopGroup)
{
    // No figure has a link yet, so the walk up from the box ends at the stop group with null.
    EXPECT_EQ(CFigure::FindLinkedAncestor(&m_Box, &Root()), nullptr);
    m_Group.SetHyperlink(MakeLink(CHyperlink::File, "a.txt"));
    m_Box.SetHyperlink(MakeLink(CHyperlink::Page, "", PageRoot(2)));
    EXPECT_EQ(CFigure::FindLinkedAncestor(&m_Box, &Root()), &m_Group);
    // The stop group itself is not looked at: its own file link is ignored here, although the call
    // before found it with the root as the stop.
    EXPECT_EQ(CFigure::FindLinkedAncestor(&m_Box, &m_Group), nullptr);
    m_Box.SetHyperlink(MakeLink(CHyperlink::Address, "x.example"));
    // The search begins with the figure itself, so the box's own address link is found before the
    // group's.
    EXPECT_EQ(CFigure::FindLinkedAncestor(&m_Box, &Root()), &m_Box);
}

} // namespace

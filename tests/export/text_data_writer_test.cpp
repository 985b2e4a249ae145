// The text-data writer: Template, Master, Shape and Link lines of a page, the outline of the
// selection's glue tree, and the failures it reports.

#include "export/text_data_view_fixture.h"

#include "app/hyperlink.h"
#include "core/length_text.h"
#include "document/schemat_doc.h"
#include "figures/guide_figure.h"
#include "support/message_box_script.h"
#include "support/scratch_folder.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A drawing window that can export into a scratch folder of its own. The template setting is
// changed for as long as the window lives and is put back when it is destroyed.
struct WriterWindow : TextDataWindow {
    // Formats with the drawing's own unit, so the expected lines hold whatever that unit is.
    std::string Length(double value)
    {
        return FormatLength(value, DecimalUnitOf(document.GetUnits()), TRUE);
    }
    /// The Shape line's four lengths of a figure, quoted, with separator s.
    std::string Lengths(CFigure& figure, char s = ',')
    {
        // Each value is led by its separator, so the result joins straight onto the text field.
        // After an empty text written as "Box", plus a comma, this gives the two separators in a
        // row that the file should hold.
        std::string out;
        for (const double value : {figure.OriginX.GetValue(), figure.OriginY.GetValue(),
                                   figure.Width.GetValue(), figure.Height.GetValue()})
            out += std::string(1, s) + "\"" + Length(value) + "\"";
        return out;
    }
    void SetText(CFigure& figure, const std::string& text)
    {
        figure.GetTextBlock(0)->SetPlainText(text, nullptr, nullptr);
    }
    // Each call writes the same out.txt, so a second export in one test is compared against its
    // own text alone.
    std::string Export(CTextDataSeparators options = {})
    {
        EXPECT_TRUE(view.ExportTextData(folder.File("out.txt"), options));
        return folder.ReadFile("out.txt");
    }
    CScratchFolder folder;
    // The Template line is expected to carry the file name without the folder.
    TemplateScope templateFile{"/templates/Blank Drawing.sgt"};
};

} // namespace

TEST(TextDataWriterTest, APageOfGuidesGivesTheTemplateLineAlone)
{
    WriterWindow window;
    // A guide is a child of the page like other figures, but it must give no Shape line. The file
    // then ends right after the Template line, without a line end.
    auto guide = std::make_unique<CGuideFigure>(&window.Root(), CDPoint(0, 900), TRUE);
    guide->SetContext(&window.Context());
    window.Root().AddChild(std::move(guide));
    EXPECT_EQ(window.Export(), "Template,\"Blank Drawing.sgt\"");
}

// The master and its library are taken from a figure's info text of the form "Box [Flow.sgl]".
TEST(TextDataWriterTest, MastersAreNamedOnceAndShapesCarryTheirLengths)
{
    WriterWindow window;
    CFigure& one = window.AddBox({200, 300}, {100, 50});
    one.SetName("Pump");
    one.SetInfoText("Box [Flow.sgl]");
    window.SetText(one, "P-1");
    CFigure& two = window.AddBox({500, 300}, {120, 60});
    two.SetName("Valve");
    // Blanks before the bracket and words after it do not count, so this names the same master as
    // the first box and adds no second Master line.
    two.SetInfoText("Box  [Flow.sgl] spare");
    CFigure& three = window.AddBox({800, 300}, {80, 40});
    three.SetInfoText("Tank [Flow.sgl"); // no ']': no master
    // A figure without a name is written as "Shape" and its id. Without a master, that same name
    // also fills the master field.
    const std::string unnamed = "Shape" + std::to_string(three.GetId());
    const std::string expected =
        "Template,\"Blank Drawing.sgt\"\r\n"
        "Master,\"Box\",\"Flow.sgl\"\r\n"
        "Shape,\"Pump\",\"Box\",\"P-1\"" + window.Lengths(one) + ",,,\r\n"
        "Shape,\"Valve\",\"Box\"," + window.Lengths(two) + ",,,\r\n"
        "Shape,\"" + unnamed + "\",\"" + unnamed + "\"," + window.Lengths(three) + ",,,";
    EXPECT_EQ(window.Export(), expected);
}

TEST(TextDataWriterTest, LinksNameTheFiguresTheirEndsAreGluedTo)
{
    WriterWindow window;
    CFigure& a = window.AddBox({200, 300}, {100, 50});
    CFigure& b = window.AddBox({600, 300}, {100, 50});
    b.SetName("B");
    // The same pair is connected twice to get two lines, of which the second loses its begin
    // below.
    window.view.ConnectFigures({&a, &b}, TRUE, FALSE);
    window.view.ConnectFigures({&a, &b}, TRUE, FALSE);
    std::vector<CFigure*> lines = window.Lines();
    ASSERT_EQ(lines.size(), 2u);
    lines[0]->SetName("Both");
    lines[1]->SetName("EndOnly");
    // With its begin no longer glued, the line must leave the Begin field empty and still name "B"
    // at its end.
    lines[1]->SetBeginConnect(nullptr);
    const std::string named = "Shape" + std::to_string(a.GetId());
    const std::string text = window.Export();
    EXPECT_NE(text.find("\r\nLink,\"Both\",\"Both\",,\"" + named + "\",\"B\"\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\nLink,\"EndOnly\",\"EndOnly\",,,\"B\""), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 1), "\""); // no line end after the last record
}

TEST(TextDataWriterTest, TheSeparatorAndQuoteAreTheOptionsAndQuotesInValuesAreDoubled)
{
    WriterWindow window;
    CFigure& box = window.AddBox({200, 300}, {100, 50});
    box.SetName("Say \"hi\"");
    CTextDataSeparators options;
    // Only the separator is changed here, so the quote keeps its default. The box has no master,
    // so its name stands in both fields, each time with its inner quotes doubled: Say "hi" becomes
    // "Say ""hi""".
    options.m_Separator = ';';
    const std::string expected = "Template;\"Blank Drawing.sgt\"\r\n"
                                 "Shape;\"Say \"\"hi\"\"\";\"Say \"\"hi\"\"\";" +
                                 window.Lengths(box, ';') + ";;;";
    EXPECT_EQ(window.Export(options), expected);
}

TEST(TextDataWriterTest, TheOutlineModeWritesTheSelectionsGlueTree)
{
    WriterWindow window;
    CFigure& root = window.AddBox({200, 300}, {100, 50});
    CFigure& child = window.AddBox({600, 300}, {100, 50});
    CFigure& grandchild = window.AddBox({600, 600}, {100, 50});
    CFigure& apart = window.AddBox({900, 900}, {100, 50});
    window.SetText(root, "  Plant");
    window.SetText(child, "Pump");
    window.SetText(grandchild, "Motor");
    window.SetText(apart, "Apart");
    child.SetInfoText("spare");
    auto link = std::make_unique<CHyperlink>();
    link->SetTarget("www.x.org");
    grandchild.SetHyperlink(std::move(link));
    // The order of the pair sets the direction of the tree: root leads to child, and child to
    // grandchild. The box "Apart" has no line and must be missing from the outline.
    window.view.ConnectFigures({&root, &child}, TRUE, FALSE);
    window.view.ConnectFigures({&child, &grandchild}, TRUE, FALSE);
    // Selecting the root alone is enough, as the rest is reached through the glued lines.
    window.view.SelectFigure(&root, FALSE);
    CTextDataSeparators options;
    options.m_OutlineMode = 1;
    // Note and link lines start at the margin whatever the depth of their item, as the reader's
    // markers stand at the start of a line. The two leading blanks of "  Plant" are gone; left in,
    // they would look like indentation.
    EXPECT_EQ(window.Export(options),
              "Plant\r\n\tPump\r\n>>Note: spare\r\n\t\tMotor\r\n>>Link: www.x.org\r\n");
    // The same options are used again, so outline mode stays on. The motor at depth 2 now gets two
    // blanks and the number 1.1.1.
    options.m_Numbering = 1;
    options.m_IndentChar = ' ';
    options.m_WriteNotes = 0;
    options.m_WriteLinks = 0;
    EXPECT_EQ(window.Export(options), "1 Plant\r\n 1.1 Pump\r\n  1.1.1 Motor\r\n");
}

TEST(TextDataWriterTest, FailuresAreReportedAndWriteNothing)
{
    WriterWindow window;
    // The box is not selected, so outline mode has no figure to start from.
    window.AddBox({200, 300}, {100, 50});
    CTextDataSeparators outline;
    outline.m_OutlineMode = 1;
    {
        // Each script lives in a block of its own, so that it ends before the next one begins.
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, 33364);
        EXPECT_FALSE(window.view.ExportTextData(window.folder.File("none.txt"), outline));
    }
    EXPECT_FALSE(std::filesystem::exists(window.folder.File("none.txt")));
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, 33115);
        // The folder "missing" does not exist, so the file cannot be created in it.
        EXPECT_FALSE(window.view.ExportTextData(window.folder.File("missing/x.txt"), {}));
    }
    // A file already there stays as it was when the new one cannot be written over it.
    window.folder.WriteFile("kept.txt", "old");
    // A folder under this name blocks the temporary file that the writer puts beside its target.
    // The export must then fail before "kept.txt" is touched.
    std::filesystem::create_directory(window.folder.File("kept.txt.~sgtmp"));
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDOK, 33115);
        EXPECT_FALSE(window.view.ExportTextData(window.folder.File("kept.txt"), {}));
    }
    EXPECT_EQ(window.folder.ReadFile("kept.txt"), "old");
}

// The outline writer on a tree built by hand, 1 with children 1.1 and 1.2, and 1.2 with 1.2.1 and
// 1.2.2: each option on its own and all of them together.
TEST(TextDataWriterTest, TheOutlineWriterNumbersIndentsAndAddsNotesAndLinksByItsOptions)
{
    WriterWindow window;
    CFigure& plant = window.AddBox({200, 300}, {100, 50});
    CFigure& pump = window.AddBox({400, 300}, {100, 50});
    CFigure& motor = window.AddBox({600, 300}, {100, 50});
    CFigure& shaft = window.AddBox({800, 300}, {100, 50});
    CFigure& blank = window.AddBox({1000, 300}, {100, 50});
    // Leading blanks and tabs are dropped and the two trailing blanks stay, so "Plant  " is
    // expected in each case.
    window.SetText(plant, " \t Plant  ");
    window.SetText(pump, "Pump");
    window.SetText(motor, "Motor\nunit");
    window.SetText(shaft, "Shaft");
    plant.SetInfoText("main");
    // An empty note, like the hyperlink without a target below, must give no marker line even with
    // the option on.
    shaft.SetInfoText("");
    auto link = std::make_unique<CHyperlink>();
    link->SetTarget("www.x.org");
    motor.SetHyperlink(std::move(link));
    auto empty = std::make_unique<CHyperlink>();
    blank.SetHyperlink(std::move(empty));

    // The tree refers to figures that the window owns, so the window has to outlive it.
    CIdTree tree(&plant);
    tree.GetRoot().AddChild(&pump);
    tree.GetRoot().AddChild(&motor);
    tree.GetRoot().GetChild(1)->AddChild(&shaft);
    tree.GetRoot().GetChild(1)->AddChild(&blank);

    struct Case {
        const char* name;
        int indent, links, notes, numbers;
        const char* expected;
    };
    // The four numbers are indent, links, notes and numbers. Line ends are a plain '\n' here,
    // whereas the exported file has "\r\n". The second line of "Motor\nunit" gets neither indent
    // nor number, and the figure without text still takes up a line: with numbers it is "1.2.2 ",
    // as the second child of 1.2.
    const Case cases[] = {
        {"nothing", 0, 0, 0, 0, "Plant  \nPump\nMotor\nunit\nShaft\n\n"},
        {"indent", 1, 0, 0, 0, "Plant  \n\tPump\n\tMotor\nunit\n\t\tShaft\n\t\t\n"},
        {"links", 0, 1, 0, 0, "Plant  \nPump\nMotor\nunit\n>>Link: www.x.org\nShaft\n\n"},
        {"notes", 0, 0, 1, 0, "Plant  \n>>Note: main\nPump\nMotor\nunit\nShaft\n\n"},
        {"numbers", 0, 0, 0, 1, "1 Plant  \n1.1 Pump\n1.2 Motor\nunit\n1.2.1 Shaft\n1.2.2 \n"},
        {"all", 1, 1, 1, 1,
         "1 Plant  \n>>Note: main\n\t1.1 Pump\n\t1.2 Motor\nunit\n>>Link: www.x.org\n"
         "\t\t1.2.1 Shaft\n\t\t1.2.2 \n"},
    };
    for (const Case& c : cases) {
        OutlineTextOptions options;
        options.m_Indent = c.indent;
        options.m_IndentChar = '\t';
        options.m_WriteLinks = c.links;
        options.m_WriteNotes = c.notes;
        options.m_Numbering = c.numbers;
        std::string out;
        // The root's number is passed in each case, but it shows only when numbering is on.
        window.view.WriteOutlineText(tree.GetRoot(), out, 0, "1", options);
        EXPECT_EQ(out, c.expected) << c.name;
    }

    // A root alone writes its one line; a subtree starts at the depth and number given.
    CIdTree single(&pump);
    // Apart from numbering these are the default options, which indent with a tab and write links.
    OutlineTextOptions options;
    options.m_Numbering = 1;
    std::string out;
    window.view.WriteOutlineText(single.GetRoot(), out, 0, "1", options);
    EXPECT_EQ(out, "1 Pump\n");
    out.clear();
    // Depth 1 gives the subtree's top line one tab and its children two. The number "1.2" is used
    // as given, and the children extend it to 1.2.1 and 1.2.2.
    window.view.WriteOutlineText(*tree.GetRoot().GetChild(1), out, 1, "1.2", options);
    EXPECT_EQ(out, "\t1.2 Motor\nunit\n>>Link: www.x.org\n\t\t1.2.1 Shaft\n\t\t1.2.2 \n");
}

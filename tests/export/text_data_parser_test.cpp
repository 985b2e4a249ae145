// Reading outlines and text-data files: items, depths, notes and links; records, bad lines and
// the line ends of every platform.

#include "export/id_tree.h"
#include "export/outline_reader.h"
#include "export/text_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both markers end in a blank, so a line ">>Note: x" gives the note "x" with nothing in front of
// it. They are handed to the reader as arguments.
const std::string kNote = ">>Note: ";
const std::string kLink = ">>Link: ";

// Lets a case be written once with '\n' and then be read with each kind of line end. Only '\n' is
// replaced, so "A\n\tB" with the end "\r\n" becomes "A\r\n\tB". A '\r' already in the text would
// be copied as it is, which is why the case tables hold none.
std::string WithLineEnds(std::string text, const std::string& end)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += end;
        else
            out += c;
    }
    return out;
}

} // namespace

// Each case is read with three kinds of line end against one expected list. An item that spans
// lines must therefore come back with a plain '\n' between them, even when the input had "\r\n" or
// "\r".
TEST(OutlineReaderTest, ItemsDepthsNotesAndLinksFollowTheIndentation)
{
    struct Case {
        const char* name;
        std::string text;
        // The items are filled in the order text, note, link, depth.
        std::vector<OutlineItem> expected;
    };
    // Indentation is relative to the item before. In the case of A, B, C and D, the four tabs of C
    // stand under depth 1 and give 2, not 4, and the single tab of D then leads back to depth 1. A
    // marker counts only at the start of a line that follows an item's text; elsewhere it stays
    // part of the text.
    const std::vector<Case> cases{
        {"one line", "Plant", {{"Plant", "", "", 0}}},
        {"an unindented line continues the item", "Plant\nPumps", {{"Plant\nPumps", "", "", 0}}},
        {"three blanks under depth 0 give depth 1", "Plant\n   Pump",
         {{"Plant", "", "", 0}, {"Pump", "", "", 1}}},
        {"the depth grows by one at most", "A\n\tB\n\t\t\t\tC\n\tD",
         {{"A", "", "", 0}, {"B", "", "", 1}, {"C", "", "", 2}, {"D", "", "", 1}}},
        {"empty lines before an indented line stay out of it", "A\n\n\n\tB",
         {{"A", "", "", 0}, {"B", "", "", 1}}},
        {"a note line", "A\n\tB\n>>Note: x", {{"A", "", "", 0}, {"B", "x", "", 1}}},
        {"a note and a link", "A\n>>Note: n\n>>Link: www.a.org",
         {{"A", "n", "www.a.org", 0}}},
        {"a link before a note", "A\n>>Link: b.sgd\n>>Note: n", {{"A", "n", "b.sgd", 0}}},
        {"a marker at the item's start is text", ">>Note: x", {{">>Note: x", "", "", 0}}},
        {"a marker inside a line is text", "A >>Note: x", {{"A >>Note: x", "", "", 0}}},
        {"blanks up to the end continue the item", "A\n   ", {{"A\n   ", "", "", 0}}},
        {"trailing line ends go", "A\n\n", {{"A", "", "", 0}}},
        {"an empty file is one empty item", "", {{"", "", "", 0}}},
    };
    for (const Case& c : cases) {
        for (const std::string end : {"\r\n", "\n", "\r"}) {
            const std::vector<OutlineItem> items =
                ReadOutlineItems(WithLineEnds(c.text, end), kNote, kLink);
            // A wrong count must stop the test here, because the loop below indexes the expected
            // list with the positions of the items read.
            ASSERT_EQ(items.size(), c.expected.size()) << c.name;
            for (std::size_t i = 0; i < items.size(); ++i) {
                EXPECT_EQ(items[i].text, c.expected[i].text) << c.name << " " << i;
                EXPECT_EQ(items[i].note, c.expected[i].note) << c.name << " " << i;
                EXPECT_EQ(items[i].link, c.expected[i].link) << c.name << " " << i;
                EXPECT_EQ(items[i].depth, c.expected[i].depth) << c.name << " " << i;
            }
        }
    }
}

TEST(OutlineReaderTest, LinksAreWebAddressesDrawingsOrOtherFiles)
{
    const std::vector<std::pair<std::string, int>> cases{
        {"www.x.org", 3},         {"http://x.org/a.sgd", 3}, {"Plan.SGD", 1}, {"Plan.sgt", 1},
        {"lib/Flow.Sgl", 1},      {"work.sgw", 1},           {"a.pdf", 2},    {"sgd", 1},
        {"notes", 2},             {"x", 2},
    };
    for (const auto& [link, kind] : cases)
        EXPECT_EQ(OutlineLinkKind(link), kind) << link;
}

TEST(OutlineReaderTest, ADeepOutlineIsReadWithoutRecursion)
{
    // Each level needs one blank more than the one above it.
    std::string text = "root";
    // The line for depth d carries d tabs, one more than its parent, so the depth rises by one on
    // each line and reaches 3000. Together with the root that makes 3001 items.
    for (int depth = 1; depth <= 3000; ++depth)
        text += "\n" + std::string(static_cast<std::size_t>(depth), '\t') + "x";
    const std::vector<OutlineItem> items = ReadOutlineItems(text, kNote, kLink);
    ASSERT_EQ(items.size(), 3001u);
    EXPECT_EQ(items.back().depth, 3000);
}

// The tree is one long chain, so a count, a walk or a destructor that called itself once per level
// would need 100,000 nested calls and could exhaust the stack. The freeing is tested when the tree
// goes out of scope at the end.
TEST(IdTreeTest, TreesOfAHundredThousandLevelsAreWalkedAndFreedWithoutRecursion)
{
    std::vector<CFigure*> figures(100000, nullptr);
    CIdTree tree(nullptr);
    CIdTree::Node* node = &tree.GetRoot();
    // Starts at 1 because the root is already the first node: 99,999 added children and the root
    // make 100,000.
    for (std::size_t i = 1; i < figures.size(); ++i) {
        node->AddChild(nullptr);
        node = node->GetLastChild();
    }
    EXPECT_EQ(tree.GetRoot().CountNodes(), 100000);
    // In a chain, pre-order runs from the root down, so the last entry must be the node added last
    // and the second one the root's child.
    const std::vector<CIdTree::Node*> order = CIdTree::PreOrder(tree.GetRoot());
    ASSERT_EQ(order.size(), 100000u);
    EXPECT_EQ(order.back(), node);
    EXPECT_EQ(order[1]->GetParent(), &tree.GetRoot());
    // A wide node keeps its children in order.
    CIdTree wide(nullptr);
    // AddChild answers the zero-based index of the new child, which GetChild takes below.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(wide.GetRoot().AddChild(nullptr), i);
    wide.GetRoot().GetChild(0)->AddChild(nullptr);
    // A child's own subtree comes before its next sibling: root, child 0, the grandchild, child 1,
    // child 2, five nodes in all.
    const std::vector<CIdTree::Node*> walk = CIdTree::PreOrder(wide.GetRoot());
    ASSERT_EQ(walk.size(), 5u);
    EXPECT_EQ(walk[1], wide.GetRoot().GetChild(0));
    EXPECT_EQ(walk[2]->GetParent(), wide.GetRoot().GetChild(0));
    EXPECT_EQ(walk[3], wide.GetRoot().GetChild(1));
    // Deleting the children takes the grandchild along, so the count falls from 5 to the root
    // alone.
    wide.GetRoot().DeleteChildren();
    EXPECT_EQ(wide.GetRoot().CountNodes(), 1);
}

namespace {

/// A parser over the text, with no library bar and no library folder.
struct ParsedText {
    // FindTemplate has to run before Parse: it moves the reading position past the Template line,
    // and Parse carries on from there. The result of the search is kept, so that a test can check
    // it after parsing.
    explicit ParsedText(const std::string& text)
    {
        parser.m_Text = text;
        hasTemplate = parser.FindTemplate(templateName);
        parser.Parse();
    }
    CTextDataParser parser;
    std::string templateName;
    bool hasTemplate = false;
};

} // namespace

TEST(TextDataParserTest, RecordsAndBadLinesAsTheFormatTells)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t shapes;
        std::size_t links;
        std::size_t properties;
        bool errors;
    };
    // Being bad and being dropped are separate things. A Shape that ends after its master sets
    // m_HasErrors and is still counted, while a Shape with an empty master sets it and is not.
    // Lines that match no record, such as " Shape" with a leading blank, are skipped without an
    // error.
    const std::vector<Case> cases{
        {"a full file", "Template,\"Blank Drawing.sgt\"\n"
                        "Shape,\"A\",\"A\",\"t\",\"1\",\"2\",\"3\",\"4\",,,\n"
                        "Shape,\"B\",\"B\",,\"1\",\"2\",\"3\",\"4\",,,\n"
                        "Link,\"L\",\"L\",,\"A\",\"B\"",
         2, 1, 0, false},
        {"a Shape line ending after the master is kept and bad",
         "Template,\"t.sgt\"\nShape,\"A\",\"A\"", 1, 0, 0, true},
        {"an unquoted last field is bad", "Template,\"t.sgt\"\nLink,\"L\",\"L\",,,word", 0, 1, 0,
         true},
        {"the same field quoted is read", "Template,\"t.sgt\"\nLink,\"L\",\"L\",,,\"word\"", 0, 1,
         0, false},
        {"a library name with the extension in mixed case passes",
         "Template,\"t.sgt\"\nMaster,\"Box\",\"Flow.SgL\"", 0, 0, 0, false},
        {"a library name short of the extension is bad",
         "Template,\"t.sgt\"\nMaster,\"Box\",\"Flow.SG\"", 0, 0, 0, true},
        {"a library name with a folder is bad",
         "Template,\"t.sgt\"\nMaster,\"Box\",\"../Flow.sgl\"", 0, 0, 0, true},
        {"a comment as the last line ends normally", "Template,\"t.sgt\"\n;comment", 0, 0, 0,
         false},
        {"a Property with an empty value is bad and not kept",
         "Template,\"t.sgt\"\nProperty,\"p\",\"\",,,,,,,", 0, 0, 0, true},
        {"a Property is kept", "Template,\"t.sgt\"\nProperty,\"p\",\"v\",,,,,,,", 0, 0, 1, false},
        {"a Shape with an empty master is bad and not kept",
         "Template,\"t.sgt\"\nShape,\"A\",\"\",,,,,,,,", 0, 0, 0, true},
        {"lines before the Template line are never parsed",
         "Shape,\"A\",\"A\",,,,,,,,\nTemplate,\"t.sgt\"\n", 0, 0, 0, false},
        {"other lines are skipped", "Template,\"t.sgt\"\n\nnonsense\n Shape,\"A\"", 0, 0, 0,
         false},
    };
    for (const Case& c : cases) {
        for (const std::string end : {"\r\n", "\n", "\r"}) {
            ParsedText parsed(WithLineEnds(c.text, end));
            EXPECT_EQ(parsed.parser.m_Shapes.size(), c.shapes) << c.name;
            EXPECT_EQ(parsed.parser.m_Links.size(), c.links) << c.name;
            EXPECT_EQ(parsed.parser.m_Properties.size(), c.properties) << c.name;
            EXPECT_EQ(parsed.parser.m_HasErrors, c.errors) << c.name;
            // Holds for the good Master line too: with no library at hand, "Flow.SgL" passes the
            // name check without an error, yet no master is kept.
            EXPECT_TRUE(parsed.parser.m_Masters.empty()) << c.name;
        }
    }
}

TEST(TextDataParserTest, FieldsKeepTheirValuesAcrossLinesAndQuotes)
{
    // Covers values that are easy to split wrongly: a line end inside quotes stays in the field
    // and is read as '\n', and a doubled quote stands for one. The Link breaks off after a
    // separator at the end of the text, which leaves its End field empty and is no error.
    ParsedText parsed("; written by hand\r\nTemplate,\"Blank Drawing.sgt\"\r\n"
                      "Shape,\"Pump\",\"Box\",\"two\r\nlines\",\"10 mm\",\"20 mm\",,,,,\r\n"
                      "Shape,\"Say \"\"hi\"\"\",\"Box\",\"a \"\"quote\"\"\",,,,,,,\r\n"
                      "Link,\"L\",\"Line\",,\"Pump\",");
    EXPECT_TRUE(parsed.hasTemplate);
    EXPECT_EQ(parsed.templateName, "Blank Drawing.sgt");
    EXPECT_FALSE(parsed.parser.m_HasErrors);
    ASSERT_EQ(parsed.parser.m_Shapes.size(), 2u);
    const auto& pump = parsed.parser.m_Shapes[0].fields;
    EXPECT_EQ(pump[TextDataShape::Name], "Pump");
    EXPECT_EQ(pump[TextDataShape::Master], "Box");
    EXPECT_EQ(pump[TextDataShape::Text], "two\nlines");
    EXPECT_EQ(pump[TextDataShape::X], "10 mm");
    EXPECT_EQ(pump[TextDataShape::Y], "20 mm");
    EXPECT_EQ(pump[TextDataShape::Width], "");
    const auto& quoted = parsed.parser.m_Shapes[1].fields;
    EXPECT_EQ(quoted[TextDataShape::Name], "Say \"hi\"");
    EXPECT_EQ(quoted[TextDataShape::Text], "a \"quote\"");
    ASSERT_EQ(parsed.parser.m_Links.size(), 1u);
    EXPECT_EQ(parsed.parser.m_Links[0].fields[TextDataLink::Begin], "Pump");
    EXPECT_EQ(parsed.parser.m_Links[0].fields[TextDataLink::End], "");
}

TEST(TextDataParserTest, ATemplateLineMissingItsQuotesFindsNoTemplate)
{
    // Tried in turn are a name without quotes, a missing separator, an empty text, a comment alone
    // and a quoted name with nothing in it.
    for (const std::string text : {"Template,Blank.sgt\nShape", "Template \"x.sgt\"", "",
                                   ";only a comment", "Template,\"\"\n"}) {
        CTextDataParser parser;
        parser.m_Text = text;
        std::string name;
        EXPECT_FALSE(parser.FindTemplate(name)) << text;
        parser.Parse(); // parsing what is left never fails
    }
}

TEST(TextDataParserTest, SeparatorsQuotesAndCommentsAreTheCallersChoice)
{
    CTextDataParser parser;
    // The characters are set before FindTemplate, since the Template line is already read with
    // them.
    parser.m_SeparatorChar = ';';
    parser.m_QuoteChar = '\'';
    parser.m_CommentChar = '#';
    // The line after '#' would be a second Shape if it were not taken as a comment, so the count
    // of 1 below proves the comment character. The comma in 'a, b' is plain text once ';'
    // separates the fields.
    parser.m_Text = "#x\nTemplate;'t.sgt'\n#Shape;'no';'no';;;;;;;;\nShape;'A';'B';'a, b';;;;;;;";
    std::string name;
    EXPECT_TRUE(parser.FindTemplate(name));
    EXPECT_EQ(name, "t.sgt");
    parser.Parse();
    EXPECT_FALSE(parser.m_HasErrors);
    ASSERT_EQ(parser.m_Shapes.size(), 1u);
    EXPECT_EQ(parser.m_Shapes[0].fields[TextDataShape::Text], "a, b");
}

TEST(TextDataParserTest, PlainNamesOnlyReachTheFileSearch)
{
    for (const std::string name : {"Flow.sgl", "Blank Drawing.sgt", "a.b.sgl"})
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    // Turned down are the empty name, "..", both kinds of slash, a drive colon and the wildcards.
    // Dots inside a name are allowed, as "a.b.sgl" shows above.
    for (const std::string name : {"", "..", "a/b.sgl", "a\\b.sgl", "C:x.sgl", "*.sgl", "?.sgt"})
        EXPECT_FALSE(IsPlainFileName(name)) << name;
}

#include "core/cell.h"
#include "core/format_groups.h"
#include "core/formula_cells.h"
#include "core/formula_engine.h"
#include "core/formula_names.h"
#include "core/int_to_int_map.h"
#include "core/length_text.h"
#include "figure/figure_fixtures.h"
#include "figure/figure_handles.h"
#include "figure/link_registry.h"
#include "text/text_block.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kPiTen = 3.1415926535;

// What a formula text gives: a number (within a tolerance), a text, no compile, or an
// evaluation failure (the cell shows "#ERROR!").
struct Expected {
    enum Kind { Number, Text, NoCompile, Error } kind = Number;
    double number = 0;
    double tolerance = 0;
    std::string text;
};

Expected Num(double number, double tolerance = 0)
{
    return {Expected::Number, number, tolerance, {}};
}

Expected Txt(std::string text)
{
    return {Expected::Text, 0, 0, std::move(text)};
}

const Expected kNoCompile{Expected::NoCompile, 0, 0, {}};
const Expected kError{Expected::Error, 0, 0, {}};

enum class Scope { A, B, C, Group, Root, Loose };

struct Row {
    const char* formula;
    Expected expected;
    Scope scope = Scope::A;
};

/// A page with a group (id 1) holding the boxes A (id 2) and B (id 3), and the box C (id 4)
/// directly on the page; a loose box without a context. Formulas compile for a cell of the
/// fixture in the scope of one of the figures.
class FormulaLanguageTest : public FigureTreeTest {
protected:
    FormulaLanguageTest()
    {
        m_Group = &AddGroup(Root());
        m_A = &AddBox(*m_Group);
        m_B = &AddBox(*m_Group);
        m_C = &AddBox(Root());
        Place(*m_Group, {400, 200, 1000, 500, 0, false, false, 200, 100});
        Place(*m_A, {100, 50, 50, 60, 0, false, false, 50, 25});
        Place(*m_B, {30, 20, 10, 10, 0, false, false, 15, 10});
        Place(*m_C, {80, 40, 300, 300, 90, false, false, 40, 20});
        Place(m_Loose, {10, 10, 0, 0, 0, false, false, 5, 5});

        CVariableRow& variables = m_A->AppendUserCell(std::make_unique<CVariableRow>());
        variables.X.SetValue(7);
        variables.Y.SetValue(8);
        CControlRow& control = m_A->AppendControl(std::make_unique<CControlRow>());
        control.X.SetValue(11);
        control.XBehaviour.SetValue(7);
        control.YBehaviour.SetValue(3);
        CConnectRow& point = m_A->AppendConnectionPoint(std::make_unique<CConnectRow>());
        point.X.SetValue(12);
        point.Y.SetValue(13);
        CActionRow& action = m_A->AppendAction(std::make_unique<CActionRow>());
        action.Checked.SetValue(1);

        Drawing().SetAuthor("Ada");
        Drawing().SetCompany("Analytical");
        Drawing().SetTitle("Engines");
        Drawing().SetScaleNumerator("1");
        Drawing().SetScaleDenominator("50");
        Drawing().SetUnits(kUnitMillimeters);
        m_Document.SetPathName("/home/ada/plans/engine.sgd", FALSE);
        g_pEvalContext = &m_Context;
    }

    ~FormulaLanguageTest() override { g_pEvalContext = nullptr; }

    CFigure& Figure(Scope scope)
    {
        switch (scope) {
        case Scope::A: return *m_A;
        case Scope::B: return *m_B;
        case Scope::C: return *m_C;
        case Scope::Group: return *m_Group;
        case Scope::Root: return Root();
        case Scope::Loose: return m_Loose;
        }
        return *m_A;
    }

    /// Compiles the text for the fixture's cell and evaluates the tokens.
    void Check(const Row& row)
    {
        SCOPED_TRACE(::testing::Message() << "formula " << row.formula);
        const auto tokens = g_FormulaEngine.Compile(row.formula, &m_Cell, &Figure(row.scope));
        if (row.expected.kind == Expected::NoCompile) {
            EXPECT_EQ(tokens, nullptr);
            return;
        }
        ASSERT_NE(tokens, nullptr) << "does not compile";
        g_bEvalOk = TRUE;
        const CellValue value = g_FormulaEngine.Evaluate(*tokens);
        const bool ok = g_bEvalOk != FALSE;
        g_bEvalOk = TRUE;
        // The number alone, as numeric cells take it: the same number and the same failure.
        const double number = g_FormulaEngine.EvaluateNumber(*tokens);
        EXPECT_EQ(g_bEvalOk != FALSE, ok);
        if (ok && value.isNumber && !std::isnan(value.number)) {
            EXPECT_EQ(number, value.number);
        }
        g_bEvalOk = TRUE;
        // A copy has no numeric form: the token walk must agree with it.
        const CTokenArray walked(*tokens);
        EXPECT_TRUE(walked.GetProgram().empty());
        const CellValue walkedValue = g_FormulaEngine.Evaluate(walked);
        EXPECT_EQ(g_bEvalOk != FALSE, ok);
        g_bEvalOk = TRUE;
        if (ok) {
            EXPECT_EQ(walkedValue.isNumber, value.isNumber);
            EXPECT_EQ(walkedValue.text, value.text);
            if (!std::isnan(value.number)) {
                EXPECT_EQ(walkedValue.number, value.number);
            }
        }
        switch (row.expected.kind) {
        case Expected::Error: EXPECT_FALSE(ok); break;
        case Expected::Text:
            ASSERT_TRUE(ok);
            EXPECT_EQ(value.isNumber, 0);
            EXPECT_EQ(value.text, row.expected.text);
            break;
        default:
            ASSERT_TRUE(ok);
            EXPECT_EQ(value.isNumber, 1) << "text " << value.text;
            if (row.expected.tolerance > 0)
                EXPECT_NEAR(value.number, row.expected.number, row.expected.tolerance);
            else
                EXPECT_DOUBLE_EQ(value.number, row.expected.number);
        }
    }

    void CheckAll(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
            Check(row);
    }

    CGroupFigure* m_Group = nullptr;
    CBoxFigure* m_A = nullptr;
    CBoxFigure* m_B = nullptr;
    CBoxFigure* m_C = nullptr;
    CBoxFigure m_Loose;
    CDoubleCell m_Cell;
};

TEST_F(FormulaLanguageTest, PrecedenceAndGrouping)
{
    CheckAll({
        {"1+2*3", Num(7)},
        {"(1+2)*3", Num(9)},
        {"2*3+4*5", Num(26)},
        {"10-2-3", Num(5)},
        {"8/2/2", Num(2)},
        {"2*-3", Num(-6)},
        {"1+-2", Num(-1)},
        {"5--2", Num(7)},
        {"-2+5", Num(3)},
        {"-(2+3)*2", Num(-10)},
        {"-Width+2", Num(-98)},
        // The minus after an operator splits there: a-b*-c is (a-b)*(-c).
        {"10-2*-3", Num(-24)},
        {"((((7))))", Num(7)},
        {"2>1", Num(1)},
        {"1+1=2", Num(1)},
        {"2=1+1", Num(1)},
        {"1>=1", Num(1)},
        {"1<=0", Num(0)},
        {"1!=2", Num(1)},
        {"1.000001=1", Num(1)},
        {"1.0001=1", Num(0)},
        // Comparisons group to the right: a<b<c is a<(b<c).
        {"1<2<3", Num(0)},
        {"3>2>1", Num(1)},
        {"1<>2", kNoCompile},
        {"1==1", kNoCompile},
        {"1!2", kNoCompile},
        {"2+3>4", Num(1)},
        {"-0", Num(0)},
        {"-(1-1)", Num(0)},
        // Forms that the numeric steps take together.
        {"Width*0.5+2", Num(52)},
        {"Width/4-5", Num(20)},
        {"Width-4/2", Num(98)},
        {"Width/0", kError},
        {"Width*2/0", kError},
        {"Width+0*Height/0", kError},
        {"(Width*0.5+2)*2-Height", Num(54)},
        {"Height>10mm", Num(0)},
        {"Height<=50", Num(1)},
        {"2<Height", Num(1)},
    });
}

TEST_F(FormulaLanguageTest, NumbersAndEveryUnitSuffix)
{
    CheckAll({
        {"2", Num(2)},
        {"2.5", Num(2.5)},
        {",5", Num(0.5)},
        {"1,5mm", Num(15)},
        {"1e3", Num(1000)},
        {"1yd", Num(9150)},
        {"3ft", Num(9150)},
        {"1in", Num(254)},
        {"1m", Num(10000)},
        {"1cm", Num(100)},
        {"10mm", Num(100)},
        {"1km", Num(10000000)},
        {"1mi", Num(18520000)},
        {"90deg", Num(1.5707963267946, 1e-12)},
        {"72pt", Num(254, 1e-9)},
        {"2rad", Num(2)},
        {"5mm.", Num(50)},
        {"5MM", Num(50)},
        {"5 mm", Num(50)},
        {"2in+1cm", Num(608)},
        {"5xx", kNoCompile},
        {"5mmm", kNoCompile},
        {"1e-5", kNoCompile}, // the additive level splits at the exponent's sign
        {"1,5,3", kNoCompile},
        {",", kNoCompile},
    });
}

TEST_F(FormulaLanguageTest, BlanksCaseAndQuotes)
{
    CheckAll({
        {"Width*2", Num(200)},
        {"WIDTH * 2", Num(200)},
        {"  wIdTh*2  ", Num(200)},
        {"Wid th*2", Num(200)}, // blanks go everywhere outside quotes
        {"\"abc\"", Txt("abc")},
        {"\"A b C\"", Txt("A b C")},
        {"\"abc\"xyz", Txt("abc")},
        {"\"ab\"+\"cd\"", Txt("abcd")},
        {"\"12abc\"+3", Num(15)},
        {"3+\"x\"", Num(3)},
        {"\"4\"*2", Num(0)},
        {"\"a\"=\"b\"", Num(1)}, // texts compare by their numbers, both 0
        {"\"a+b\"", Txt("a+b")},
        {"\"(\"", Txt("(")},
        {"\"\"", Txt("")},
        {"\"abc", kNoCompile},
        {"abc\"", kNoCompile},
        {"\"", kNoCompile},
    });
}

TEST_F(FormulaLanguageTest, DivisionByZeroAndFailuresSpread)
{
    CheckAll({
        {"1/0", kError},
        {"1+1/0", kError},
        {"(1/0)>1", kError},
        {"0/1", Num(0)},
        {"1/(2-2)", kError},
        {"_IF(0;1/0;5)", Num(5)},
        {"_AND(0;1/0)", Num(0)},
    });
}

TEST_F(FormulaLanguageTest, ReferencesToSelfParentChildOtherFigureAndDocument)
{
    CheckAll({
        {"Width", Num(100)},
        {"Height", Num(50)},
        {"OriginX+OriginY", Num(110)},
        {"LocPinX*LocPinY", Num(1250)},
        {"Angle", Num(0)},
        {"Angle", Num(90 * 3.14159265358979323846 / 180), Scope::C},
        {"FlipX+FlipY", Num(0)},
        {"BeginX+EndY", Num(0)},
        {"FillForegnd", Num(15)},
        {"True+False", Num(1)},
        {"Scale*2", Num(2)},
        {"Widthx", kNoCompile},
        {"", kNoCompile},
        {"TheText", kNoCompile}, // no figure has a text block yet
        {"TextWidth", kNoCompile},
        {"ShowText", kNoCompile},
        // Parent: only a parent with an id.
        {"Parent.Width", Num(400)},
        {"Parent.Parent.Width", kNoCompile}, // the group's parent is the page root
        {"Parent.Width", kNoCompile, Scope::C},
        {"PARENT . HEIGHT", Num(200)},
        {"Parent.(Width*2)", Num(800)},
        // Children, counted from 1.
        {"Child1.Width", Num(100), Scope::Group},
        {"Child2.Height", Num(20), Scope::Group},
        {"Child3.Width", kNoCompile, Scope::Group},
        {"Child0.Width", kNoCompile, Scope::Group},
        {"Child.Width", kNoCompile, Scope::Group},
        {"Child01.Width", kNoCompile, Scope::Group},
        {"Child1x.Width", kNoCompile, Scope::Group},
        {"Child99999999999999999999.Width", kNoCompile, Scope::Group},
        {"Child1.Width", kNoCompile},
        {"Child1.Child1.Width", kNoCompile, Scope::Group},
        {"Child1.Parent.Height", Num(200), Scope::Group},
        {"Child2.Width", Num(80), Scope::Root},
        {"Child3.Width", kNoCompile, Scope::Root},
        // Another figure by its id.
        {"ObjID4.Width", Num(80)},
        {"objid4.height+ObjID3.Height", Num(60)},
        {"ObjID2.Parent.Width", Num(400), Scope::C},
        {"ObjID4._CenterX()", Num(40)},
        {"ObjID5.Width", kNoCompile},
        {"ObjID0.Width", kNoCompile},
        {"ObjID4.5", kNoCompile},
        {"ObjID4.Width", kNoCompile, Scope::Loose}, // no page
        // The drawing and the document.
        {"_TITLE()", Txt("Engines")},
        {"_AUTORNAME()", Txt("Ada")},
        {"_AUTHORNAME()", Txt("Ada")},
        {"_COMPANYNAME()", Txt("Analytical")},
        {"_FILENAME()", Txt("engine.sgd")},
        {"_FULLFILENAME()", Txt("/home/ada/plans/engine.sgd")},
        {"_PAGENAME()", Txt("Page-1")},
        {"_PAGENUMBER()", Num(1)},
        {"_PAGESCOUNT()", Num(1)},
        {"_SCALE()", Txt("1 : 50")},
        {"_PAGEWIDTH()", Num(2100)},
        {"_PAGEHEIGHT()", Num(2970)},
        {"_MEASURE()", Txt("mm")},
        // A figure that is not bound to a drawing has no document to ask.
        {"_TITLE()", kError, Scope::Loose},
        {"_AUTORNAME()", kError, Scope::Loose},
        {"_AUTHORNAME()", kError, Scope::Loose},
        {"_COMPANYNAME()", kError, Scope::Loose},
        {"_FILENAME()", kError, Scope::Loose},
        {"_FULLFILENAME()", kError, Scope::Loose},
        {"_PAGENAME()", kError, Scope::Loose},
        {"_PAGENUMBER()", kError, Scope::Loose},
        {"_PAGESCOUNT()", kError, Scope::Loose},
        {"_SCALE()", kError, Scope::Loose},
        {"_PAGEWIDTH()", kError, Scope::Loose},
        {"_PAGEHEIGHT()", kError, Scope::Loose},
        {"_MEASURE()", kError, Scope::Loose},
    });
}

TEST_F(FormulaLanguageTest, SectionReferences)
{
    CheckAll({
        {"Variables1.X1", Num(7)},
        {"Variables.Y1", Num(8)},
        {"Variables7.Y1", Num(8)}, // only geometry sections use their number
        {"Variables1.X2", kNoCompile},
        {"Variables1.X0", kNoCompile},
        {"Variables1.A1", kNoCompile},
        {"Variables1.X1y", kNoCompile},
        {"Controls1.X1", Num(11)},
        {"Controls1.XBehavior1", Num(7)},
        {"Controls1.XBehaviour1", Num(7)},
        {"Controls1.YBehaviour1", Num(3)},
        {"Controls1.XDyn1+Controls1.YDyn1", Num(0)},
        {"Connect1.X1+Connect1.Y1", Num(25)},
        {"Connect1.X2", kNoCompile},
        {"Actions1.Checked1", Num(1)},
        {"Actions1.Menu1", Num(0)}, // a text cell read as a number
        {"Actions1.Font1", kNoCompile},
        {"Geometry0.X1", kNoCompile},
        {"Geometry1.X0", kNoCompile},
        {"Geometry1.Id2", kNoCompile},
        {"Char1.Size", kNoCompile},
        {"Para1.HAlign1", kNoCompile},
        {"Item.X0", kNoCompile},
        {"Item.X99", kNoCompile},
        {"Nothing1.X1", kNoCompile},
        {"Variables1.Nothing1", kNoCompile},
    });
}

TEST_F(FormulaLanguageTest, ItemNamesAFigureByHandle)
{
    const auto tokens = g_FormulaEngine.Compile("Item.X4", &m_Cell, m_A);
    ASSERT_NE(tokens, nullptr);
    g_bEvalOk = TRUE;
    const CellValue value = g_FormulaEngine.Evaluate(*tokens);
    EXPECT_TRUE(g_bEvalOk);
    EXPECT_EQ(value.number, GetFigureHandle(m_C));
    EXPECT_EQ(LookupFigureHandle(static_cast<DWORD>(value.number)), m_C);

    // An id within the page's range that no figure holds any more gives no figure: 0.
    std::unique_ptr<CFigure> gone = Root().TakeChild(1);
    gone->Unlink(FALSE);
    const auto missing = g_FormulaEngine.Compile("Item.Y4", &m_Cell, m_A);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(g_FormulaEngine.Evaluate(*missing).number, 0);
    EXPECT_EQ(g_FormulaEngine.Compile("ObjID4.Width", &m_Cell, m_A), nullptr);
}

TEST_F(FormulaLanguageTest, FiguresByIdFollowChangesOfTheTree)
{
    // Enough lookups for the engine to index the page's ids.
    for (int i = 0; i < 20; ++i)
        Check({"ObjID4.Height", Num(40)});
    // Ids change in place.
    m_B->SetId(4);
    m_C->SetId(3);
    for (int i = 0; i < 10; ++i) {
        Check({"ObjID4.Height", Num(20)});
        Check({"ObjID3.Height", Num(40)});
    }
    // A figure leaves the page.
    std::unique_ptr<CFigure> gone = Root().TakeChild(1);
    ASSERT_EQ(gone.get(), m_C);
    gone->Unlink(FALSE);
    for (int i = 0; i < 10; ++i) {
        Check({"ObjID3.Height", kNoCompile});
        Check({"ObjID4.Height", Num(20)});
    }
    // And comes back.
    Root().AddChild(std::move(gone));
    Check({"ObjID3.Height", Num(40)});
}

TEST_F(FormulaLanguageTest, ParserQuirks)
{
    CheckAll({
        {"=Width*2", Num(200)},
        {"=", kNoCompile},
        {"_PI(whatever)", Num(kPiTen)},
        {"_PI()x", Num(kPiTen)},
        {"_PI", kNoCompile},
        {"_MAX(1;2;3)", kNoCompile}, // the last argument "2;3" is no operand
        {"_MAX(1)", kNoCompile},
        {"_MAX(1;)", kNoCompile},
        {"_MAX(;1)", kNoCompile},
        {"_MAX(1;2)junk", Num(2)},
        {"_MAX((1;2);3)", kNoCompile},
        {"_TEXTLEFT(\"a;b\";1)", kNoCompile}, // a ";" in a string still separates
        {"_NOSUCH(1)", kNoCompile},
        {"_(1)", kNoCompile},
        {"_", kNoCompile},
        {"(1+2)abc", kNoCompile},
        {"()", kNoCompile},
        {"(", kNoCompile},
        {")", kNoCompile},
        {"(1))", kNoCompile},
        {"1+", kNoCompile},
        {"*1", kNoCompile},
        {"--5", kNoCompile},
        {"1;2", kNoCompile},
    });
}

TEST_F(FormulaLanguageTest, LogicAndNumberFunctions)
{
    CheckAll({
        {"_ABS(-3)", Num(3)},
        {"_ABS(0)", Num(0)},
        {"_ABS(\"x\")", Txt("x")},
        {"_ABS(1/0)", kError},
        {"_FABS(0)", Num(1)},
        {"_FABS(-2)", Num(2)},
        {"_FABS(\"x\")", Txt("x")},
        {"_FABS(1/0)", kError},
        {"_AND(6;3)", Num(2)},
        {"_AND(0;1/0)", Num(0)},
        {"_AND(5;\"x\")", Num(5)},
        {"_AND(\"x\";4)", Num(4)},
        {"_AND(\"\";\"a\")", Num(0)},
        {"_AND(\"b\";\"a\")", Num(1)},
        {"_AND(1;1/0)", kError},
        {"_OR(4;1)", Num(5)},
        {"_OR(\"\";\"a\")", Num(1)},
        {"_OR(\"\";\"\")", Num(0)},
        {"_OR(\"\";3)", Num(3)},
        {"_OR(1/0;1)", kError},
        {"_XOR(5;1)", Num(4)},
        {"_XOR(\"a\";\"b\")", Num(0)},
        {"_XOR(\"\";\"b\")", Num(1)},
        {"_XOR(\"a\";2)", Num(2)},
        {"_XOR(1;1/0)", kError},
        {"_NOT(0)", Num(1)},
        {"_NOT(5)", Num(0)},
        {"_NOT(\"\")", Num(1)},
        {"_NOT(\"a\")", Num(0)},
        {"_NOT(1/0)", kError},
        {"_IF(1;2;3)", Num(2)},
        {"_IF(0;2;3)", Num(3)},
        {"_IF(\"\";2;3)", Num(3)},
        {"_IF(\"a\";\"yes\";3)", Txt("yes")},
        {"_IF(Height>10mm;1;0)", Num(0)},
        {"_IF(1;1/0;5)", kError},
        {"_IF(1/0;1;5)", kError},
        {"_IF(1;2)", kNoCompile},
        {"_MAX(7;3)", Num(7)},
        {"_MAX(3;7)", Num(7)},
        {"_MAX(\"abc\";\"de\")", Num(3)},
        {"_MAX(\"abc\";2)", Num(2)},
        {"_MAX(1/0;2)", kError},
        {"_MIN(2;3)", Num(2)},
        {"_MIN(5;\"x\")", Num(5)},
        {"_MIN(\"abc\";\"de\")", Num(2)},
        {"_MIN(1;1/0)", kError},
        {"_MOD(7;3)", Num(1)},
        {"_MOD(-7;3)", Num(-1)},
        {"_MOD(7.9;3.2)", Num(1)},
        {"_MOD(\"x\";3)", Num(3)},
        {"_MOD(7;0)", kError},
        {"_MOD(7;\"x\")", kError},
        {"_MOD(-2147483648;-1)", Num(0)},
        {"_FLOOR(2.9999999999)", Num(3)},
        {"_FLOOR(-2.0000000001)", Num(-3)},
        {"_FLOOR(2.5)", Num(2)},
        {"_FLOOR(1/0)", kError},
        {"_ROUND(2.345;2)", Num(2.35)},
        {"_ROUND(1250;-2)", Num(1300)},
        {"_ROUND(-2.5;0)", Num(-3)},
        {"_ROUND(1e12;0)", Num(1e12)}, // beyond 32 bits: rounded, not clamped
        {"_ROUND(1;1/0)", kError},
        {"_CUT(2.349;2)", Num(2.34)},
        {"_CUT(-1299;-2)", Num(-1200)},
        {"_CUT(7.9;0)", Num(7)},
        {"_CUT(1/0;1)", kError},
        {"_SIGN(-2)", Num(-1)},
        {"_SIGN(0)", Num(0)},
        {"_SIGN(3)", Num(1)},
        {"_SIGN(1/0)", kError},
        {"_POW(2;10)", Num(1024)},
        {"_POW(-8;0.5)", kError},
        {"_POW(\"a\";3)", Num(3)},
        {"_POW(\"a\";\"b\")", Num(0)},
        {"_SQRT(16)", Num(4)},
        {"_SQRT(-1)", kError},
        {"_LN(1)", Num(0)},
        {"_LN(0)", kError},
        {"_LG10(100)", Num(2)},
        {"_LG10(-1)", kError},
        {"_HIP(3;4)", Num(5)},
        {"_HYP(3;4)", Num(5)},
        {"_HYP(1e300;1e300)", Num(1.4142135623730951e300, 1e286)},
        {"_HIP(\"a\";4)", Num(4)},
        {"_HYP(1/0;4)", kError},
        {"_PI()", Num(kPiTen)},
        {"_EVALTEXT(\"12.5 mm\")", Num(12.5)},
        {"_EVALTEXT(7)", Num(0)},
        {"_EVALTEXT(1/0)", kError},
    });
}

TEST_F(FormulaLanguageTest, AngleAndGeometryFunctions)
{
    const double tolerance = 1e-12;
    CheckAll({
        {"_SIN(0)", Num(0)},
        {"_COS(0)", Num(1)},
        {"_TAN(0)", Num(0)},
        {"_TAN(1.5707963268)", kError},
        {"_SINH(0)+_COSH(0)+_TANH(0)", Num(1)},
        {"_SIN(1/0)", kError},
        {"_COS(1/0)", kError},
        {"_SINH(1/0)", kError},
        {"_COSH(1/0)", kError},
        {"_TANH(1/0)", kError},
        {"_ASIN(1)", Num(std::asin(1.0))},
        {"_ASIN(-1.5)", kError},
        {"_ACOS(1)", Num(0)},
        {"_ACOS(2)", kError},
        {"_ATAN(1)", Num(std::atan(1.0))},
        {"_ATAN(1/0)", kError},
        {"_ATAN2(1;0)", Num(std::atan2(1.0, 0.0))},
        {"_ATAN2(1;1/0)", kError},
        {"_DEG(_PI())", Num(180, tolerance)},
        {"_RAD(180)", Num(kPiTen, tolerance)},
        {"_DEG(1/0)", kError},
        {"_RAD(1/0)", kError},
        {"_ANG360(-1)", Num(5.283185307, tolerance)},
        {"_ANG360(7)", Num(7 - 6.283185307, tolerance)},
        {"_ANG360(1e300)", Num(std::fmod(1e300, 6.283185307))},
        {"_ANG360(1/0)", kError},
        {"_GRAVITY(3;-1.5708;1.5708)", Num(kPiTen)},
        {"_GRAVITY(1;-1.5708;1.5708)", Num(0)},
        {"_GRAVITY(1;-1.5708;1/0)", kError},
        {"_CIRCLE_CENTERX(0;0;2;0;0;2)", Num(1, tolerance)},
        {"_CIRCLE_CENTERY(0;0;2;0;0;2)", Num(1, tolerance)},
        {"_CIRCLE_CENTERX(0;0;2;0;0)", kNoCompile},
        {"_CIRCLE_CENTERY(0;0;2;0;0;1/0)", kError},
        {"_CIRCLES3RD_X(0;0;2;0;1)", Num(1, tolerance)},
        {"_CIRCLES3RD_Y(0;0;2;0;1)", Num(-1, tolerance)},
        {"_CIRCLES3RD_X(5;6;5;6;1)", Num(5)}, // an empty chord gives its point
        {"_CIRCLES3RD_Y(0;0;2;0;1/0)", kError},
    });
}

TEST_F(FormulaLanguageTest, TextFunctions)
{
    CheckAll({
        {"_TEXTLEFT(\"abcdef\";2)", Txt("ab")},
        {"_TEXTLEFT(\"abcdef\";0)", Txt("")},
        {"_TEXTLEFT(5;2)", Txt("")},
        {"_TEXTLEFT(\"ab\";1/0)", kError},
        {"_TEXTRIGHT(\"abcdef\";2)", Txt("ef")},
        {"_TEXTRIGHT(\"abcdef\";10)", Txt("abcdef")},
        {"_TEXTRIGHT(\"abcdef\";\"2\")", Txt("")},
        {"_TEXTRIGHT(1/0;2)", kError},
        {"_TEXTLENGTH(\"abc\")", Num(3)},
        {"_TEXTLENGTH(12)", Num(0)},
        {"_TEXTLENGTH(1/0)", kError},
        {"_VALTOTEXT(0.1)", Txt("0.1")},
        {"_VALTOTEXT(100)", Txt("100")},
        {"_VALTOTEXT(2.5)", Txt("2.5")},
        {"_VALTOTEXT(-0.25)", Txt("-0.25")},
        {"_VALTOTEXT(\"a\")", Txt("")},
        {"_VALTOTEXT(1/0)", kError},
        {"_VALTOTEXTMES(254)", Txt(FormatLengthValue(254, kUnitMillimeters))},
        {"_VALTOTEXTMES(1/0)", kError},
        {"_TEXTLEFT(_VALTOTEXT(123);2)+\"x\"", Txt("12x")},
    });
}

TEST_F(FormulaLanguageTest, TimeDateAndRandom)
{
    const auto text = [this](const char* formula) {
        const auto tokens = g_FormulaEngine.Compile(formula, &m_Cell, m_A);
        EXPECT_NE(tokens, nullptr);
        g_bEvalOk = TRUE;
        return tokens ? g_FormulaEngine.Evaluate(*tokens) : CellValue{};
    };
    // "%H:%M:%S" and "%d %b %Y" with an English month.
    const std::string time = text("_TIME()").text;
    ASSERT_EQ(time.size(), 8u);
    for (const std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(time[i]))) << time;
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
    const std::string date = text("_DATE()").text;
    ASSERT_EQ(date.size(), 11u);
    EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(date.substr(3, 3)),
              std::string::npos)
        << date;
    EXPECT_EQ(date[2], ' ');
    EXPECT_EQ(date[6], ' ');
    bool varies = false;
    const double first = text("_RAND()").number;
    for (int i = 0; i < 100; ++i) {
        const CellValue value = text("_RAND()");
        EXPECT_GE(value.number, 0);
        EXPECT_LE(value.number, 32767);
        EXPECT_EQ(value.number, std::floor(value.number));
        varies = varies || value.number != first;
    }
    EXPECT_TRUE(varies);
}

TEST_F(FormulaLanguageTest, FigureFunctions)
{
    // A lies in the group: its pin (50, 25) sits at (50, 60) of the group, whose pin (200, 100)
    // sits at (1000, 500) of the page; C is turned by 90 degrees about its pin.
    const double tolerance = 1e-9;
    m_A->AddChangeFlags(ChangeBit::SizeChanged);
    CheckAll({
        {"_WORLDX(LocPinX;LocPinY)", Num(850, tolerance)},
        {"_WORLDY(LocPinX;LocPinY)", Num(460, tolerance)},
        {"_WORLDX(0;0)", Num(800, tolerance)},
        {"_LOCALX(850;460)", Num(50, tolerance)},
        {"_LOCALX(_WORLDX(3;4);_WORLDY(3;4))", Num(3, tolerance)},
        {"_LOCALY(_WORLDX(3;4);_WORLDY(3;4))", Num(4, tolerance)},
        {"_WORLDX(LocPinX;LocPinY)", Num(300, tolerance), Scope::C},
        {"_WORLDY(LocPinX;LocPinY)", Num(300, tolerance), Scope::C},
        {"_WORLDX(LocPinX+10;LocPinY)", Num(300, tolerance), Scope::C},
        {"_WORLDY(LocPinX+10;LocPinY)", Num(310, tolerance), Scope::C},
        {"_WORLDX(1/0;1)", kError},
        {"_WORLDY(1;1/0)", kError},
        {"_LOCALX(1/0;1)", kError},
        {"_LOCALY(1;1/0)", kError},
        {"_CENTERX(1/0)", Num(50)}, // the parentheses of a call without arguments are not read
        {"_CENTERX()", Num(50)},
        {"_CENTERY()*2", Num(50)},
        {"_CENTERX()", Num(40), Scope::C},
        {"_TEXTWIDTH(12)", Num(12)},
        {"_TEXTWIDTH(\"abc\")", kError}, // no text block
        {"_TEXTHEIGHT(5;10)", Num(0)},
        {"_TEXTHEIGHT(\"abc\";10)", kError},
        {"_ELLIPSE_ASPECT(1;2;1;1)", kError}, // A's size changed and it has no geometry
        {"_ELLIPSE_ANGLE(1;2;1.5;1)", kError},
        {"_SETF(\"Nothing\";1)", Num(0)},
        {"_SETF(5;1)", Num(0)},
        {"_SETF(\"Width\";1/0)", kError},
    });
    // Until the size changes the stored value of the cell holding the call stands.
    m_Cell.SetValue(1.25);
    Check({"_ELLIPSE_ASPECT(1;2;1;1)", Num(1.25), Scope::B});
}

TEST_F(FormulaLanguageTest, NumericFormCoversFormulasWithoutText)
{
    struct Case {
        const char* formula;
        bool numeric;
    };
    const Case cases[] = {
        {"Width*0.5", true},
        {"_IF(Height>10mm;1;0)", true},
        {"_SQRT(_POW(Width;2)+_POW(Height;2))/2", true},
        {"Parent.Width*0.25+2in", true},
        {"-Item.X4+_PI()", true},
        {"_CIRCLE_CENTERX(0;0;2;0;0;Width)", true},
        {"\"a\"+1", false},
        {"_AND(1;1)", false},
        {"_CENTERX()", false},
        {"_RAND()", false},
        {"_TEXTLENGTH(\"abc\")*2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const auto tokens = g_FormulaEngine.Compile(c.formula, &m_Cell, m_A);
        ASSERT_NE(tokens, nullptr);
        EXPECT_EQ(!tokens->GetProgram().empty(), c.numeric);
    }
    // Inside a formula with text, a numeric argument still gets its own.
    const auto mixed = g_FormulaEngine.Compile("_IF(\"a\";Width*2;0)", &m_Cell, m_A);
    ASSERT_NE(mixed, nullptr);
    EXPECT_TRUE(mixed->GetProgram().empty());
    EXPECT_FALSE(mixed->GetAt(0).arguments[1].GetProgram().empty());
    // A scaled cell runs the numeric form too, and sees a new factor.
    CDoubleCell scaled;
    scaled.MakeScaled(&m_A->Width, 0.5);
    EXPECT_FALSE(scaled.GetTokens()->GetProgram().empty());
    scaled.SetScaleFactor(0.25);
    scaled.ForceRecalc();
    EXPECT_EQ(scaled.GetValue(), 25);
}

TEST_F(FormulaLanguageTest, CombinedNumericStepsAgreeWithTheTokenWalk)
{
    // Steps that the numeric form joins (a choice between two numbers, a cell on the right of
    // an operator, a power with a fixed exponent, a square root), each checked against the
    // token walk by Check. A's Width is 100, its Height 50; Variables1.X1 is 7.
    CheckAll({
        {"_IF(Height>10mm;1;0)", Num(0)},
        {"_IF(Height>=5mm;1;0)", Num(1)},
        {"_IF(Width;3;4)", Num(3)},
        {"_IF(Width-Width;3;4)", Num(4)},
        {"_IF(Width>1;_IF(Height>1;4;5);6)", Num(4)},
        {"_IF(_IF(Width>1;0;1);4;5)+1", Num(6)},
        {"_IF(Width>1;Height;6)", Num(50)},
        {"_IF(Width/0;1;2)", kError},
        {"Width*Height", Num(5000)},
        {"Width-Height-Variables1.X1", Num(43)},
        {"Width/Height", Num(2)},
        {"Width/(Height-Height)", kError},
        {"Height/Variables1.X1*Variables1.X1", Num(50, 1e-12)},
        {"_POW(Width;2)", Num(10000)},
        {"_POW(Width;3)", Num(1e6, 1e-6)},
        {"_POW(Width-101;0.5)", kError},
        {"_POW(-Width;2)", Num(10000)},
        {"_POW(2;Width/50)", Num(4)},
        {"_SQRT(_POW(Width;2)+_POW(Height;2))/2", Num(std::sqrt(12500.0) / 2, 1e-12)},
        {"_SQRT(Width*Width+Height*Height)/2", Num(std::sqrt(12500.0) / 2, 1e-12)},
        {"_SQRT(Height-Width)", kError},
        {"_SQRT(0)", Num(0)},
        {"Parent.Width*0.25+2mm", Num(120)},
    });
}

TEST_F(FormulaLanguageTest, ProgramsBuiltOneAfterAnotherKeepNothingOfEachOther)
{
    // A sum of 400 terms builds a program of several hundred steps; short formulas built
    // before it, after it and after it again get the same programs and values.
    std::string sum = "1";
    for (int i = 2; i <= 400; ++i)
        sum += "+" + std::to_string(i);
    const char* shorts[] = {"Width*0.5", "_IF(Height>10mm;1;0)",
                            "_SQRT(_POW(Width;2)+_POW(Height;2))/2", "-Item.X4+_PI()"};
    const auto build = [&](const std::string& formula) {
        const auto tokens = g_FormulaEngine.Compile(formula, &m_Cell, m_A);
        EXPECT_NE(tokens, nullptr) << formula;
        if (!tokens)
            return std::pair<std::size_t, double>{0, 0.0};
        g_bEvalOk = TRUE;
        const double number = g_FormulaEngine.EvaluateNumber(*tokens);
        EXPECT_TRUE(g_bEvalOk) << formula;
        return std::pair<std::size_t, double>{tokens->GetProgram().size(), number};
    };
    std::vector<std::pair<std::size_t, double>> before;
    for (const char* formula : shorts)
        before.push_back(build(formula));
    for (int round = 0; round < 2; ++round) {
        const auto [steps, total] = build(sum);
        EXPECT_GT(steps, 256u);
        EXPECT_EQ(total, 80200.0);
        for (std::size_t i = 0; i < std::size(shorts); ++i) {
            EXPECT_EQ(build(shorts[i]), before[i]) << shorts[i];
            EXPECT_GT(before[i].first, 0u) << shorts[i];
        }
    }
}

TEST_F(FormulaLanguageTest, DivisionsGiveTheQuotientToTheLastBit)
{
    // A division by a power of two runs as a multiplication by the reciprocal: the numbers
    // must be those of the division, down to the underflow and the overflow.
    struct Case {
        double dividend;
        double divisor;
    };
    const Case cases[] = {
        {100, 2},
        {100, 0.5},
        {3, -4},
        {1, 3},
        {-7, 1},
        {1e-310, 2},                     // a subnormal quotient
        {std::ldexp(1.0, -1074), 2},     // rounds to 0
        {3 * std::ldexp(1.0, -1074), 4}, // rounds to the smallest
        {1e308, std::ldexp(1.0, -1022)}, // overflows
        {7, std::ldexp(1.0, 1023)},      // the reciprocal would be subnormal
        {7, std::ldexp(1.0, -1023)},     // a subnormal divisor
        {5, std::ldexp(1.0, 1022)},
    };
    CVariableRow& row = *m_A->GetUserCells()[0];
    for (const char* formula : {"Variables1.X1/Variables1.Y1", "(Variables1.X1+0)/Variables1.Y1",
                                "Variables1.X1/(Variables1.Y1*1)"}) {
        const auto tokens = g_FormulaEngine.Compile(formula, &m_Cell, m_A);
        ASSERT_NE(tokens, nullptr);
        ASSERT_FALSE(tokens->GetProgram().empty());
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << formula << " " << c.dividend << "/" << c.divisor);
            row.X.SetValue(c.dividend);
            row.Y.SetValue(c.divisor);
            g_bEvalOk = TRUE;
            const double quotient = g_FormulaEngine.EvaluateNumber(*tokens);
            ASSERT_TRUE(g_bEvalOk);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(quotient),
                      std::bit_cast<std::uint64_t>(c.dividend / c.divisor));
        }
    }
    g_bEvalOk = TRUE;
}

TEST_F(FormulaLanguageTest, TheQuickFormMovesWithItsTokens)
{
    auto tokens = g_FormulaEngine.Compile("Width*0.5", &m_Cell, m_A);
    ASSERT_NE(tokens, nullptr);
    ASSERT_NE(tokens->GetQuickStep().form, NumericOp::NotQuick);
    CTokenArray moved(std::move(*tokens));
    EXPECT_EQ(tokens->GetQuickStep().form, NumericOp::NotQuick);
    EXPECT_TRUE(tokens->GetProgram().empty());
    g_bEvalOk = TRUE;
    EXPECT_EQ(g_FormulaEngine.EvaluateNumber(moved), 50);
    CTokenArray assigned;
    assigned = std::move(moved);
    EXPECT_EQ(moved.GetQuickStep().form, NumericOp::NotQuick);
    EXPECT_EQ(g_FormulaEngine.EvaluateNumber(assigned), 50);
    EXPECT_EQ(g_FormulaEngine.GetCursor(), assigned.GetSize());
    // A copy and a grown array come without it; they are walked.
    const CTokenArray copied(assigned);
    EXPECT_EQ(copied.GetQuickStep().form, NumericOp::NotQuick);
    EXPECT_EQ(g_FormulaEngine.EvaluateNumber(copied), 50);
    assigned.Add(FormulaToken::MakeNumber(1));
    EXPECT_EQ(assigned.GetQuickStep().form, NumericOp::NotQuick);
    EXPECT_TRUE(g_bEvalOk);
}

// The numeric form lives in a block of its own behind the array: it must follow the array
// through moves (a growing list moves its arrays), be freed when the array is assigned over or
// built again, and give what the token walk gives.
TEST_F(FormulaLanguageTest, NumericFormsFollowTheirArraysThroughMovesAndRebuilds)
{
    const char* const formulas[] = {
        "Width*0.5",
        "Width",
        "Width*2+Height/4",
        "_IF(Width>10;Width/4;3)",
        "_IF(Height>10mm;1;0)",
        "-(Width-Height)",
        "_POW(Width;2)",
        "_SQRT(_POW(Width;2)+_POW(Height;2))/2",
        "Variables1.X1*Variables1.Y1",
        "Width*Width",
        "(Width+1)*(Height-2)/3",
    };
    struct Compiled {
        std::size_t steps = 0;
        NumericOp::Quick quick = NumericOp::NotQuick;
        double value = 0;
    };
    std::vector<Compiled> expected;
    std::vector<CTokenArray> arrays; // grown one by one: every growth moves the arrays
    for (const char* formula : formulas) {
        SCOPED_TRACE(formula);
        auto tokens = g_FormulaEngine.Compile(formula, &m_Cell, m_A);
        ASSERT_NE(tokens, nullptr);
        ASSERT_FALSE(tokens->GetProgram().empty());
        g_bEvalOk = TRUE;
        const CTokenArray walked(*tokens); // a copy comes without the numeric form
        ASSERT_TRUE(walked.GetProgram().empty());
        const double value = g_FormulaEngine.EvaluateNumber(walked);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(g_FormulaEngine.EvaluateNumber(*tokens)),
                  std::bit_cast<std::uint64_t>(value));
        expected.push_back({tokens->GetProgram().size(), tokens->GetQuickStep().form, value});
        arrays.push_back(std::move(*tokens));
    }
    const auto check = [&](const CTokenArray& array, const Compiled& compiled) {
        EXPECT_EQ(array.GetProgram().size(), compiled.steps);
        EXPECT_EQ(array.GetQuickStep().form, compiled.quick);
        g_bEvalOk = TRUE;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(g_FormulaEngine.EvaluateNumber(array)),
                  std::bit_cast<std::uint64_t>(compiled.value));
        EXPECT_EQ(g_FormulaEngine.GetCursor(), array.GetSize());
        EXPECT_TRUE(g_bEvalOk);
    };
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        SCOPED_TRACE(formulas[i]);
        check(arrays[i], expected[i]);
        CFormulaEngine::BuildNumericForm(arrays[i]); // built again over the one it has
        check(arrays[i], expected[i]);
    }
    // Assigned over by a move: the form it had goes, the moved one comes.
    arrays.front() = std::move(arrays.back());
    check(arrays.front(), expected.back());
    EXPECT_TRUE(arrays.back().GetProgram().empty());
    // Assigned over by a copy: no form until it is built.
    arrays[1] = arrays[2];
    EXPECT_TRUE(arrays[1].GetProgram().empty());
    CFormulaEngine::BuildNumericForm(arrays[1]);
    check(arrays[1], expected[2]);
    // A form without steps is none.
    arrays[3].SetProgram({});
    EXPECT_TRUE(arrays[3].GetProgram().empty());
    EXPECT_EQ(arrays[3].GetQuickStep().form, NumericOp::NotQuick);
    g_bEvalOk = TRUE;
}

// A compiled formula keeps its numeric form right behind its tokens, in the same block, whether
// it was parsed, copied from a kept template (before and after the template knows its forms) or
// built as a parent product or a closing reference; copies and moves of it evaluate the same.
TEST_F(FormulaLanguageTest, CompiledFormulasKeepTheirFormBehindTheirTokens)
{
    // The leaves of a balanced sum of 2^depth ones: shallow, yet as long as the text may be.
    std::function<std::string(int)> balanced = [&](int depth) -> std::string {
        return depth == 0 ? "1" : "(" + balanced(depth - 1) + "+" + balanced(depth - 1) + ")";
    };
    const std::string longSum = balanced(12).substr(1, 4 * 4096 - 5); // outer parentheses off
    ASSERT_LE(longSum.size(), static_cast<std::size_t>(CFormulaEngine::kMaxFormulaLength));
    const std::string longText =
        "\"" + std::string(static_cast<std::size_t>(CFormulaEngine::kMaxFormulaLength) - 8, 'a') +
        "\"+Width";
    ASSERT_EQ(longText.size(), static_cast<std::size_t>(CFormulaEngine::kMaxFormulaLength));
    const std::string formulas[] = {
        "Width*0.5",
        "Width/4",
        "7",
        "_IF(Width>10;Width/4;3)",
        "_IF(Height>1;2;3)",
        "_SQRT(_POW(Width;2)+_POW(Height;2))/2",
        "_ELLIPSE_ASPECT(Width;Height;1;2)*_MAX(_ABS(Width-Height);_MIN(Width;Height))",
        "_IF(Width>1;\"wide\";\"narrow\")+_IF(Height>1;Height*2;-Height)",
        "_MAX(1;_ABS(_IF(Width>Height;_MIN(Width;-7);_MAX(2;3))))*(Width+1)",
        "Parent.Width*0.25",
        longSum,
        longText,
    };
    // The steps begin after the form's header and its quick form, if any, right behind the
    // last token.
    const auto formBehindTokens = [](const CTokenArray& tokens) {
        const std::span<const NumericOp> program = tokens.GetProgram();
        if (program.empty())
            return true;
        const char* end = reinterpret_cast<const char*>(&tokens.GetAt(0) + tokens.GetSize());
        const std::size_t quick =
            tokens.GetQuickStep().form == NumericOp::NotQuick ? 0 : sizeof(QuickStep);
        return reinterpret_cast<const char*>(program.data()) == end + sizeof(NumericForm) + quick;
    };
    struct Result {
        std::size_t steps = 0;
        NumericOp::Quick quick = NumericOp::NotQuick;
        std::uint64_t number = 0;
        std::string text;
        bool ok = false;
    };
    const auto evaluate = [](const CTokenArray& tokens) {
        g_bEvalOk = TRUE;
        const CellValue value = g_FormulaEngine.Evaluate(tokens);
        Result result{tokens.GetProgram().size(), tokens.GetQuickStep().form,
                      std::bit_cast<std::uint64_t>(value.number), value.text, g_bEvalOk != FALSE};
        g_bEvalOk = TRUE;
        return result;
    };
    const auto same = [](const Result& a, const Result& b) {
        return a.steps == b.steps && a.quick == b.quick && a.number == b.number &&
               a.text == b.text && a.ok == b.ok;
    };
    for (const std::string& formula : formulas) {
        SCOPED_TRACE(formula.substr(0, 80));
        g_FormulaEngine.ForgetTemplates();
        const auto parsed = g_FormulaEngine.Compile(formula, &m_Cell, m_A);
        ASSERT_NE(parsed, nullptr);
        EXPECT_TRUE(formBehindTokens(*parsed));
        const Result plain = evaluate(*parsed);
        EXPECT_TRUE(plain.ok);
        // Through the template: from B (its first copy builds the forms), then for A again.
        g_FormulaEngine.Compile(formula, &m_Cell, m_B);
        for (int copy = 0; copy < 2; ++copy) {
            const auto kept = g_FormulaEngine.Compile(formula, &m_Cell, m_A);
            ASSERT_NE(kept, nullptr);
            EXPECT_TRUE(formBehindTokens(*kept)) << copy;
            EXPECT_TRUE(same(evaluate(*kept), plain)) << copy;
        }
        // Copies come without the form and are walked; rebuilt, the form goes behind the
        // tokens again. A move takes the form along.
        CTokenArray copied(*parsed);
        EXPECT_TRUE(copied.GetProgram().empty());
        const Result walked = evaluate(copied);
        EXPECT_EQ(walked.number, plain.number);
        EXPECT_EQ(walked.text, plain.text);
        CFormulaEngine::BuildNumericForm(copied);
        EXPECT_TRUE(formBehindTokens(copied));
        EXPECT_TRUE(same(evaluate(copied), plain));
        CTokenArray roomy;
        CTokenArray::CopyWithRoom(*parsed, 4096, roomy);
        CFormulaEngine::BuildNumericForm(roomy);
        EXPECT_TRUE(formBehindTokens(roomy));
        EXPECT_TRUE(same(evaluate(roomy), plain));
        const CTokenArray moved(std::move(copied));
        EXPECT_TRUE(copied.GetProgram().empty());
        EXPECT_TRUE(same(evaluate(moved), plain));
        copied = moved;
        EXPECT_EQ(evaluate(copied).number, plain.number);
    }
    g_FormulaEngine.ForgetTemplates();

    // A copied call keeps its argument arrays' tokens in the list's block, one array after the
    // other, nested calls included; an argument taken out of the list moves its tokens to a
    // block of its own and evaluates as before, and so does the list grown past its room.
    for (const std::string formula :
         {"_MAX(1;_ABS(_IF(Width>Height;_MIN(Width;-7);_MAX(2;3))))*(Width+1)",
          "_IF(Width>1;\"wide\";\"narrow\")+_IF(Height>1;Height*2;-Height)"}) {
        SCOPED_TRACE(formula);
        const auto parsed = g_FormulaEngine.Compile(formula, &m_Cell, m_A);
        ASSERT_NE(parsed, nullptr);
        const Result plain = evaluate(*parsed);
        CTokenArray copied(*parsed);
        EXPECT_EQ(evaluate(copied).number, plain.number);
        EXPECT_EQ(evaluate(copied).text, plain.text);
        FormulaToken* call = nullptr;
        for (int i = 0; i < copied.GetSize() && !call; ++i) {
            if (copied.GetAt(i).arguments.size() > 1)
                call = &copied.GetAt(i);
        }
        ASSERT_NE(call, nullptr);
        TokenArguments& arguments = call->arguments;
        const FormulaToken* next = reinterpret_cast<const FormulaToken*>(arguments.end());
        std::vector<Result> alone;
        for (const CTokenArray& argument : arguments) {
            ASSERT_FALSE(argument.IsEmpty());
            EXPECT_EQ(&argument.GetAt(0), next);
            next += argument.GetSize();
            alone.push_back(evaluate(CTokenArray(argument)));
        }
        TokenArguments grown(arguments);
        grown.push_back(CTokenArray(arguments[0]));
        for (std::size_t k = 0; k < alone.size(); ++k) {
            CTokenArray taken(std::move(arguments[k]));
            EXPECT_TRUE(arguments[k].IsEmpty());
            EXPECT_EQ(evaluate(taken).number, alone[k].number) << k;
            EXPECT_EQ(evaluate(taken).text, alone[k].text) << k;
            EXPECT_EQ(evaluate(grown[k]).number, alone[k].number) << k;
        }
        EXPECT_EQ(evaluate(grown[alone.size()]).number, alone[0].number);
    }

    // The product of a group's side, built without the parser.
    {
        const auto fast = g_FormulaEngine.CompileParentProduct("Parent.Height*0.5", &m_Cell, m_A);
        ASSERT_NE(fast, nullptr);
        EXPECT_TRUE(formBehindTokens(*fast));
        EXPECT_FALSE(fast->GetProgram().empty());
        const CTokenArray walked(*fast);
        EXPECT_EQ(evaluate(*fast).number, evaluate(walked).number);
    }
}

TEST_F(FormulaLanguageTest, NumericStepsReadCellsBroughtUpToDateFirst)
{
    // The reader's single step finds the cell it reads out of date: it is recalculated first,
    // and a failure there fails the reader. Then the number read is the current one.
    CVariableRow& row = *m_A->GetUserCells()[0];
    row.X.SetFormula("Width*2");
    ASSERT_TRUE(row.X.Compile(m_A));
    row.Y.SetFormula("_IF(Variables1.X1>150;1;2)");
    ASSERT_TRUE(row.Y.Compile(m_A));
    row.X.SetVisited(FALSE);
    row.Y.ForceRecalc();
    EXPECT_TRUE(row.Y.IsValid());
    EXPECT_EQ(row.Y.GetValue(), 1);
    EXPECT_EQ(row.X.GetValue(), 200);
    EXPECT_TRUE(row.X.IsVisited());

    row.X.SetFormula("Width/(Height-50)");
    ASSERT_TRUE(row.X.Compile(m_A));
    row.X.SetVisited(FALSE);
    row.Y.ForceRecalc();
    EXPECT_FALSE(row.Y.IsValid());
    EXPECT_FALSE(row.X.IsValid());
    EXPECT_TRUE(g_bEvalOk);
    EXPECT_FALSE(g_FormulaEngine.IsEvaluating());
}

TEST_F(FormulaLanguageTest, HiddenOperandsOfGoneFiguresAndCellsFailTheCall)
{
    const auto evaluates = [](const CTokenArray& tokens) {
        g_bEvalOk = TRUE;
        g_FormulaEngine.Evaluate(tokens);
        const bool ok = g_bEvalOk != FALSE;
        g_bEvalOk = TRUE;
        return ok;
    };
    CBoxFigure& temporary = AddBox(Root());
    const auto centre = g_FormulaEngine.Compile("_CENTERX()", &m_Cell, &temporary);
    ASSERT_NE(centre, nullptr);
    EXPECT_TRUE(evaluates(*centre));
    std::unique_ptr<CFigure> gone = Root().TakeChild(2);
    ASSERT_EQ(gone.get(), &temporary);
    gone->Unlink(FALSE);
    gone.reset();
    EXPECT_FALSE(evaluates(*centre));

    auto cell = std::make_unique<CDoubleCell>();
    m_B->AddChangeFlags(ChangeBit::SizeChanged);
    const auto aspect = g_FormulaEngine.Compile("_ELLIPSE_ASPECT(1;2;1;1)", cell.get(), m_B);
    ASSERT_NE(aspect, nullptr);
    m_B->ClearStateFlags(ChangeBit::SizeChanged);
    EXPECT_TRUE(evaluates(*aspect));
    m_Page->GetLinkRegistry().RemoveCell(cell.get());
    cell.reset();
    EXPECT_FALSE(evaluates(*aspect));
}

TEST_F(FormulaLanguageTest, LengthTextNeedsACurrentContext)
{
    // The length text and the unit name are those of the current drawing's units; without a
    // current context the length text is an evaluation error.
    g_pEvalContext = nullptr;
    Check({"_VALTOTEXTMES(254)", kError});
    g_pEvalContext = &m_Context;
    CheckAll({
        {"_VALTOTEXTMES(254)", Txt("25.4")},
        {"_MEASURE()", Txt("mm")},
    });
    Drawing().SetUnits(kUnitInchesDecimal);
    CheckAll({
        {"_VALTOTEXTMES(254)", Txt("1")},
        {"_VALTOTEXTMES(-381)", Txt("-1.5")},
        {"_MEASURE()", Txt("in")},
    });
    Drawing().SetUnits(99); // a unit outside the table: no name
    Check({"_MEASURE()", Txt("")});
}

TEST_F(FormulaLanguageTest, FailureShowsErrorAndKeepsTheValue)
{
    CCell& cell = m_A->GetUserCells()[0]->X;
    cell.SetFormula("Width/(Height-50)");
    ASSERT_TRUE(cell.Compile(m_A));
    cell.ForceRecalc();
    EXPECT_FALSE(cell.IsValid());
    EXPECT_EQ(cell.GetValueText(), "#ERROR!");
    EXPECT_EQ(cell.GetValue(), 7); // the old value stays
    EXPECT_TRUE(g_bEvalOk);

    m_A->Height.SetValue(60);
    cell.ForceRecalc();
    EXPECT_TRUE(cell.IsValid());
    EXPECT_EQ(cell.GetValueText(), "10.000");
}

TEST_F(FormulaLanguageTest, LeadingEqualsGuardsTheCell)
{
    CDoubleCell& cell = m_A->GetUserCells()[0]->X;
    cell.SetFormula("=Width*2");
    ASSERT_TRUE(cell.Compile(m_A));
    EXPECT_TRUE(cell.IsGuarded());
    cell.ForceRecalc();
    cell.SetDouble(5); // the guard keeps typed values out
    EXPECT_EQ(cell.GetValue(), 200);

    cell.SetFormula("Width*3");
    ASSERT_TRUE(cell.Compile(m_A));
    EXPECT_FALSE(cell.IsGuarded());

    // A text that does not compile leaves the compiled formula as it was.
    const CTokenArray* tokens = cell.GetTokens();
    cell.SetFormulaText("Width*");
    EXPECT_FALSE(cell.Compile(m_A));
    EXPECT_EQ(cell.GetTokens(), tokens);
    cell.ForceRecalc();
    EXPECT_EQ(cell.GetValue(), 300);
}

TEST_F(FormulaLanguageTest, CyclesReadStoredValuesInsteadOfRecursing)
{
    m_A->Width.SetFormula("Width+1");
    ASSERT_TRUE(m_A->Width.Compile(m_A));
    m_A->Width.ForceRecalc();
    EXPECT_EQ(m_A->Width.GetValue(), 101);

    m_A->Width.SetFormula("Height*2");
    m_A->Height.SetFormula("Width+1");
    ASSERT_TRUE(m_A->Width.Compile(m_A));
    ASSERT_TRUE(m_A->Height.Compile(m_A));
    m_A->Width.SetVisited(FALSE);
    m_A->Height.SetVisited(FALSE);
    m_A->Width.ForceRecalc();
    // Width reads Height, whose formula reads Width under evaluation: its stored 101.
    EXPECT_EQ(m_A->Height.GetValue(), 102);
    EXPECT_EQ(m_A->Width.GetValue(), 204);
    EXPECT_TRUE(m_A->Width.IsValid());
}

// ---- Registrations

class FormulaLinksTest : public FormulaLanguageTest {
protected:
    CLinkRegistry& Links() { return m_Page->GetLinkRegistry(); }

    bool Reads(const CCell& reader, const CCell& referenced)
    {
        const ReferenceEntry* entry = Links().FindEntry(&referenced);
        return entry && entry->GetDependants().Contains(const_cast<CCell*>(&reader));
    }

    /// Changes a cell inside a change batch of the context, as an edit does.
    void Change(CCell& cell, CFigure& figure, double value)
    {
        m_Context.BeginChange();
        cell.SetValue(value);
        m_Context.CellChanged(&cell, &figure);
        m_Context.EndChange();
    }
};

TEST_F(FormulaLinksTest, RecompilingReplacesTheRegistrations)
{
    CCell& cell = m_A->GetUserCells()[0]->X;
    cell.SetFormula("Height*2+ObjID4.Width");
    ASSERT_TRUE(cell.Compile(m_A));
    EXPECT_TRUE(Reads(cell, m_A->Height));
    EXPECT_TRUE(Reads(cell, m_C->Width));
    EXPECT_EQ(Links().FindEntry(&m_C->Width)->GetFigure(), m_C);

    cell.SetFormula("Parent.Width");
    ASSERT_TRUE(cell.Compile(m_A));
    EXPECT_FALSE(Reads(cell, m_A->Height));
    EXPECT_FALSE(Reads(cell, m_C->Width));
    EXPECT_TRUE(Reads(cell, m_Group->Width));

    // A failed compile keeps both the tokens and the registrations.
    cell.SetFormula("Parent.Nothing");
    EXPECT_FALSE(cell.Compile(m_A));
    EXPECT_TRUE(Reads(cell, m_Group->Width));

    // With the first-layout switch off the earlier registrations stay.
    g_bRemoveOldLinks = FALSE;
    cell.SetFormula("Height");
    ASSERT_TRUE(cell.Compile(m_A));
    g_bRemoveOldLinks = TRUE;
    EXPECT_TRUE(Reads(cell, m_Group->Width));
    EXPECT_TRUE(Reads(cell, m_A->Height));
}

TEST_F(FormulaLinksTest, DependantsFollowAChange)
{
    CCell& aWidth = m_A->Width;
    aWidth.SetFormula("Parent.Width/4");
    ASSERT_TRUE(aWidth.Compile(m_A));
    CCell& bHeight = m_B->Height;
    bHeight.SetFormula("ObjID2.Width+_IF(Parent.Width>1000;1;0)");
    ASSERT_TRUE(bHeight.Compile(m_B));

    Change(m_Group->Width, *m_Group, 2000);
    EXPECT_EQ(aWidth.GetValue(), 500);
    EXPECT_EQ(bHeight.GetValue(), 501);

    // A new formula for B's Height no longer follows A.
    bHeight.SetFormula("7");
    ASSERT_TRUE(bHeight.Compile(m_B));
    bHeight.ForceRecalc();
    Change(m_Group->Width, *m_Group, 400);
    EXPECT_EQ(aWidth.GetValue(), 100);
    EXPECT_EQ(bHeight.GetValue(), 7);
}

TEST_F(FormulaLinksTest, FunctionsRegisterTheCellsTheyRead)
{
    CCell& cell = m_A->GetUserCells()[0]->Y;
    cell.SetFormula("_WORLDX(0;0)+_CENTERY()+_PAGEWIDTH()");
    ASSERT_TRUE(cell.Compile(m_A));
    for (CFigure* figure : {static_cast<CFigure*>(m_A), static_cast<CFigure*>(m_Group)}) {
        for (const CCell* placement :
             {static_cast<CCell*>(&figure->OriginX), static_cast<CCell*>(&figure->OriginY),
              static_cast<CCell*>(&figure->Angle), static_cast<CCell*>(&figure->FlipX),
              static_cast<CCell*>(&figure->FlipY), static_cast<CCell*>(&figure->LocPinX),
              static_cast<CCell*>(&figure->LocPinY)})
            EXPECT_TRUE(Reads(cell, *placement));
    }
    EXPECT_FALSE(Reads(cell, Root().OriginX)); // the page root does not move
    EXPECT_TRUE(Reads(cell, m_A->Height));
    EXPECT_TRUE(Reads(cell, Drawing().GetScaleFactorCell()));
    EXPECT_EQ(Links().FindEntry(&Drawing().GetScaleFactorCell())->GetFigure(), nullptr);

    // Turning the group moves the point, and the formula follows.
    cell.ForceRecalc();
    const double before = cell.GetValue();
    Change(m_Group->Angle, *m_Group, 3.14159265358979323846);
    EXPECT_NEAR(cell.GetValue() - before, 400, 1e-6); // the corner moves from x 800 to 1200
}

TEST_F(FormulaLinksTest, ActionCellsAndConstantsRegisterNothing)
{
    CActionRow& action = *m_A->GetActions()[0];
    action.Action.SetActionFlag();
    action.Action.SetFormula("Width+Height");
    ASSERT_TRUE(action.Action.Compile(m_A));
    EXPECT_FALSE(Reads(action.Action, m_A->Width));

    CCell& cell = m_A->GetUserCells()[0]->X;
    const std::size_t before = Links().GetReferenceCount();
    cell.SetFormula("True+False+3");
    ASSERT_TRUE(cell.Compile(m_A));
    EXPECT_EQ(Links().GetReferenceCount(), before);
}

TEST_F(FormulaLinksTest, PastedIdsAreRenumbered)
{
    CIntToIntMap map;
    map.SetAt(7, 4);
    m_Context.SetIdRenumberMap(&map);
    CCell& cell = m_A->GetUserCells()[0]->X;
    cell.SetFormula("ObjID7.Width*2");
    ASSERT_TRUE(cell.Compile(m_A));
    EXPECT_EQ(cell.GetFormula(), "ObjID4.Width*2"); // stored back into the cell
    EXPECT_TRUE(Reads(cell, m_C->Width));
    cell.ForceRecalc();
    EXPECT_EQ(cell.GetValue(), 160);

    // An id the map does not know: no compile, and the text stays as it was.
    cell.SetFormula("ObjID9.Width");
    EXPECT_FALSE(cell.Compile(m_A));
    EXPECT_EQ(cell.GetFormula(), "ObjID9.Width");

    // Only the exact form "ObjID" is renumbered: id 7 stays, beyond the page's ids.
    cell.SetFormula("objid7.Width");
    EXPECT_FALSE(cell.Compile(m_A));
    EXPECT_EQ(cell.GetFormula(), "objid7.Width");
    m_Context.SetIdRenumberMap(nullptr);
}

TEST(FormulaTextTest, RenumberingAndIdNumbers)
{
    CIntToIntMap map;
    map.SetAt(3, 12);
    map.SetAt(12, 3);
    struct Case {
        const char* text;
        const char* result;
        bool changed;
    };
    const Case cases[] = {
        {"ObjID3.Width+ObjID12.Height", "ObjID12.Width+ObjID3.Height", true},
        {"objid3.Width", "objid3.Width", false},
        {"ObjID3", "ObjID3", false},             // no "." ends the scan
        {"ObjID0.Width", "ObjID0.Width", false}, // neither does the number 0
        {"ObjID5.Width", "", true},
        {"Width", "Width", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(CFormulaEngine::RenumberObjIds(text, &map) != FALSE, c.changed);
        EXPECT_EQ(text, c.result);
    }
    std::string unchanged = "ObjID5.Width";
    EXPECT_FALSE(CFormulaEngine::RenumberObjIds(unchanged, nullptr));

    EXPECT_EQ(CFormulaEngine::GetObjIdNumber("_LOCALX(ObjID17.OriginX;1)"), 17);
    EXPECT_EQ(CFormulaEngine::GetObjIdNumber("Width"), -1);
    EXPECT_EQ(CFormulaEngine::GetObjIdNumber("ObjID0.Width"), -1);
    EXPECT_EQ(CFormulaEngine::GetConnectXNumber("ObjID2.Connect.X3"), 3);
    EXPECT_EQ(CFormulaEngine::GetConnectYNumber("ObjID2.Connect.X3"), -1);

    std::string normal = " A b\"C d\"E ";
    CFormulaEngine::NormalizeText(normal);
    EXPECT_EQ(normal, "ab\"C d\"e");
    std::string blanks = "  a b  ";
    CFormulaEngine::TrimBlanks(blanks);
    EXPECT_EQ(blanks, "a b");
}

// ---- Text blocks

/// A box with a text block.
class CTextBox : public CBoxFigure {
public:
    CTextBox(CFigure* parent, CDPoint pagePoint) : CBoxFigure(parent, pagePoint) {}

    CTextBlock* GetTextBlock(int /*index*/) override { return &m_Block; }

    CTextBlock m_Block{this, TRUE};
};

class FormulaTextBlockTest : public FormulaLinksTest {
protected:
    FormulaTextBlockTest()
    {
        auto box = std::make_unique<CTextBox>(m_Group, CDPoint{});
        m_Text = box.get();
        m_Group->AddChild(std::move(box));
        m_Text->m_Block.SetText("Hello");
        m_Text->m_Block.TopMargin.SetValue(12);
        m_Text->m_Block.GetCharRun(0)->Size.SetValue(14);
        m_Text->m_Block.GetParaRun(0)->HAlign.SetValue(2);
        m_Text->m_Block.RecalcTransform();
    }

    CTextBox* m_Text = nullptr;
};

TEST_F(FormulaTextBlockTest, TextBlockNamesAndRuns)
{
    const std::vector<std::pair<const char*, Expected>> rows = {
        {"TheText", Txt("Hello")},
        {"TheText+\" world\"", Txt("Hello world")},
        {"TopMargin*2", Num(24)},
        {"BottomMargin+LeftMargin+RightMargin+VerticalAlign+TextBkgnd", Num(1)},
        {"Char.Size1", Num(14)},
        {"Char1.Font1+Char.Color1+Char.Style1", Num(0)},
        {"Char.Size2", kNoCompile},
        {"Char.Size0", kNoCompile},
        {"Char.HAlign1", kNoCompile},
        {"Para.HAlign1", Num(2)},
        {"Para.FirstInd1+Para.LeftInd1+Para.RightInd1", Num(0)},
        {"Para.Size1", kNoCompile},
        {"Parent.Child3.TopMargin", Num(12)},
        {"TextWidth-Width", Num(0)}, // a new block is as wide as its figure
        {"TextPinX*2-TextWidth+TextAngle", Num(0)},
    };
    for (const auto& [formula, expected] : rows) {
        SCOPED_TRACE(formula);
        const auto tokens = g_FormulaEngine.Compile(formula, &m_Cell, m_Text);
        if (expected.kind == Expected::NoCompile) {
            EXPECT_EQ(tokens, nullptr);
            continue;
        }
        ASSERT_NE(tokens, nullptr);
        g_bEvalOk = TRUE;
        const CellValue value = g_FormulaEngine.Evaluate(*tokens);
        ASSERT_TRUE(g_bEvalOk);
        if (expected.kind == Expected::Text)
            EXPECT_EQ(value.text, expected.text);
        else
            EXPECT_EQ(value.number, expected.number);
    }

    CFigure* figure = m_A;
    int relation = -1;
    EXPECT_EQ(g_FormulaEngine.ResolveCellName("Parent.Child3.Char.Size1", &figure, &relation),
              &m_Text->m_Block.GetCharRun(0)->Size);
    EXPECT_EQ(figure, m_Text);
    EXPECT_EQ(g_FormulaEngine.ResolveCellName("TheText", &figure, &relation),
              &m_Text->m_Block.TheText);
    EXPECT_EQ(relation, -1);
}

TEST_F(FormulaTextBlockTest, MeasuresFollowTheFormatsTheyRead)
{
    CCell& width = m_Text->Width;
    width.SetFormula("_TEXTWIDTH(TheText)");
    ASSERT_TRUE(width.Compile(m_Text));
    CCell& height = m_Text->Height;
    height.SetFormula("_TEXTHEIGHT(TheText;100)");
    ASSERT_TRUE(height.Compile(m_Text));
    CTextBlock& block = m_Text->m_Block;
    CharRun& characters = *block.GetCharRun(0);
    ParaRun& paragraph = *block.GetParaRun(0);
    for (const CCell* read :
         {static_cast<CCell*>(&characters.Size), static_cast<CCell*>(&characters.Font),
          static_cast<CCell*>(&characters.Style), static_cast<CCell*>(&characters.Spare2),
          static_cast<CCell*>(&paragraph.LeftInd), static_cast<CCell*>(&paragraph.FirstInd),
          static_cast<CCell*>(&block.TopMargin), static_cast<CCell*>(&block.RightMargin),
          static_cast<CCell*>(&Drawing().GetScaleFactorCell())}) {
        EXPECT_TRUE(Reads(width, *read));
        EXPECT_TRUE(Reads(height, *read));
    }
    EXPECT_TRUE(Reads(width, paragraph.HAlign));
    EXPECT_FALSE(Reads(height, paragraph.HAlign));
    EXPECT_TRUE(Reads(height, paragraph.SpacingBetween));
    EXPECT_FALSE(Reads(width, paragraph.SpacingBetween));
    EXPECT_TRUE(Reads(width, block.TheText));

    width.ForceRecalc();
    const double before = width.GetValue();
    Change(characters.Size, *m_Text, 28);
    EXPECT_GT(width.GetValue(), before); // a larger font, a wider text
}

// A text compiled once is kept as a template and compiled for other figures by resolving its
// names there: every token, handle, numeric step and registration is what parsing the text for
// that figure gives, and a text that names another figure's cells, or a cell the figure lacks,
// is parsed. The first copy bound builds its numeric forms, later ones take them from the
// template; a text written just as before finds the template without being normalised.
TEST_F(FormulaTextBlockTest, ATemplateCompilesAsTheParseDoes)
{
    struct Case {
        const char* formula;
        bool kept;             // whether compiling it keeps a template
        bool evaluate = true; // false for a formula that changes the figure it evaluates for
    };
    const Case cases[] = {
        {"(BeginX+EndX)/2", true},
        {"_FABS(BeginX-EndX)", true},
        {"FlipX*_PI()+_ATAN2(EndY-BeginY;EndX-BeginX)", true},
        {"_Max(_TextWidth(TheText);0.5 in)", true},
        {"_TextHeight(TheText;TextWidth)", true},
        {"_CenterX()+_CenterY()*2", true},
        {"=Width*2-TRUE", true},
        {"_IF(Width>1;Height;-Width)+\"x\"", true},
        {"_ELLIPSE_ASPECT(Width;Height;1;2)", true},
        {"_ELLIPSE_ANGLE(Width;1;2;3)+_SETF(\"Width\";Height)", true, false},
        {"_WORLDX(OriginX;_LOCALY(Width;Height))", true},
        {"TheText+\" and \"+_TITLE()", true},
        {"TopMargin+Width*Scale", false},
        {"Parent.Width+Width", false},
        {"Geometry1.X1+Width", false},
        // Written otherwise: blanks and capitals that normalising takes out.
        {" ( beginx + ENDX ) / 2", true},
        {" = WIDTH * 2 - true", true},
        {"_IF( Width > 1 ; Height ; 0.5 )", true},
        {"_IF(Width>1;2;3)*Width+Height*Height", true},
        {"_max( _textwidth( thetext ) ; 0.5 in )", true},
        // Calls within calls: hidden operands, registrations and numeric forms inside argument
        // arrays of several depths, under a root that is numeric or text.
        {"_IF(Width>1;_TextWidth(TheText)+\"a\";_MAX(Height;_FABS(_ELLIPSE_ASPECT(Width;Height;"
         "1;2))))",
         true},
        {"_MIN(_MAX(Width;_MIN(Height;BeginX));_IF(EndX>0;_ATAN2(EndY;EndX);\"t\"))", true},
        {"_SETF(\"Height\";_ELLIPSE_ANGLE(Width;Height;_WORLDX(Width;Height);3))", true, false},
        {"_IF(_TextHeight(TheText;Width)>0;_LOCALX(BeginX;_CenterY());_CenterX()+_TITLE())", true},
        {"_MAX(_MAX(_MAX(_MAX(Width;1);_FABS(Height-2));_IF(FlipX;3;Angle));_ELLIPSE_ASPECT("
         "Height;Width;_CenterX();_MIN(LocPinX;LocPinY)))",
         true},
        {"ObjID4.Width+_MAX(Width;Height)", false},
    };
    // A renumbering that keeps the one id the texts name: the compile then looks the template
    // up by the normalised text alone.
    CIntToIntMap renumbering;
    renumbering.SetAt(4, 4);
    renumbering.SetAt(90, 91);
    auto made = std::make_unique<CTextBox>(&Root(), CDPoint{});
    CTextBox* second = made.get();
    Root().AddChild(std::move(made));
    CFigure* const figures[] = {m_Text, m_A, m_Group, m_C};
    // The cells any of the formulas may read.
    std::vector<const CCell*> candidates{&Drawing().GetScaleFactorCell()};
    for (CFigure* figure : figures) {
        for (int name = 0; name < kFormulaCellNameCount; ++name) {
            if (const CCell* cell = FindFigureCell(*figure, name))
                candidates.push_back(cell);
        }
    }
    CTextBlock& block = m_Text->m_Block;
    for (CCell* cell : {static_cast<CCell*>(&block.GetCharRun(0)->Size),
                        static_cast<CCell*>(&block.GetCharRun(0)->Font),
                        static_cast<CCell*>(&block.GetParaRun(0)->SpacingBetween),
                        static_cast<CCell*>(&block.GetParaRun(0)->HAlign)})
        candidates.push_back(cell);

    // Everything the compile gives: the tokens, deeply, the registered reads and the value.
    auto compile = [&](const char* formula, CFigure& figure, bool evaluate) {
        std::string result;
        const auto tokens = g_FormulaEngine.Compile(formula, &m_Cell, &figure);
        if (!tokens)
            return std::string("no compile");
        std::function<void(const CTokenArray&)> dump = [&](const CTokenArray& array) {
            result += "[";
            for (int i = 0; i < array.GetSize(); ++i) {
                const FormulaToken& token = array.GetAt(i);
                result += std::to_string(static_cast<int>(token.kind)) + " " +
                          std::to_string(std::bit_cast<std::uint64_t>(token.value.number)) + " " +
                          token.value.Text() + " " +
                          std::to_string(token.kind == TokenKind::String ? 0 : 1) + " " +
                          std::to_string(reinterpret_cast<std::uintptr_t>(token.cell)) + " " +
                          std::to_string(token.functionIndex) + " " +
                          std::to_string(static_cast<int>(token.arithOp)) + " " +
                          std::to_string(static_cast<int>(token.compareOp)) + " ";
                for (const CTokenArray& argument : token.arguments)
                    dump(argument);
                result += ";";
            }
            result += "] ";
        };
        dump(*tokens);
        // The numeric forms of every array, each step with the places of the tokens it reads.
        std::vector<const CTokenArray*> arrays;
        std::function<void(const CTokenArray&)> list = [&](const CTokenArray& array) {
            arrays.push_back(&array);
            for (int i = 0; i < array.GetSize(); ++i) {
                for (const CTokenArray& argument : array.GetAt(i).arguments)
                    list(argument);
            }
        };
        list(*tokens);
        auto place = [&](const void* token) {
            if (!token)
                return std::string("-");
            for (std::size_t a = 0; a < arrays.size(); ++a) {
                for (int i = 0; i < arrays[a]->GetSize(); ++i) {
                    if (&arrays[a]->GetAt(i) == token)
                        return std::to_string(a) + "." + std::to_string(i);
                }
            }
            return std::string("elsewhere");
        };
        auto number = [](const double* value) {
            return value ? std::to_string(std::bit_cast<std::uint64_t>(*value)) : std::string("-");
        };
        for (const CTokenArray* array : arrays) {
            result += "program " + std::to_string(array->GetProgram().size()) + " {";
            for (const NumericOp& op : array->GetProgram()) {
                const bool select = op.code == NumericOp::CellCompareSelect;
                const bool twoCells = op.code == NumericOp::CellArithmeticCell;
                result += std::to_string(op.code) + " " + std::to_string(op.count) + " " +
                          std::to_string(op.quick) + " " + std::to_string(op.plainDouble) +
                          std::to_string(op.plainDouble2) + " " + std::to_string(op.aux2) + " " +
                          std::to_string(op.aux) + " " + std::to_string(op.target) + " " +
                          place(op.token) + " " + place(op.constant) + " " +
                          place(op.constant2) + " " +
                          place(select ? op.shared.constant3 : nullptr) + " " +
                          std::to_string(reinterpret_cast<std::uintptr_t>(
                              twoCells ? op.shared.cell2 : nullptr)) +
                          " " + std::to_string(reinterpret_cast<std::uintptr_t>(op.cell)) + ";";
            }
            const QuickStep& quick = array->GetQuickStep();
            result += "} quick " + std::to_string(quick.form) + " " +
                      std::to_string(quick.aux) + " " + std::to_string(quick.aux2) + " " +
                      std::to_string(quick.end) + " " +
                      std::to_string(reinterpret_cast<std::uintptr_t>(quick.cell)) + " " +
                      number(quick.constant) + " " + number(quick.constant2) + " " +
                      number(quick.constant3) + " ";
        }
        result += std::string("guarded ") + (m_Cell.IsGuarded() ? "1" : "0") + " reads";
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (Reads(m_Cell, *candidates[i]))
                result += " " + std::to_string(i);
        }
        result += " entries " + std::to_string(Links().GetReferenceCount());
        if (evaluate) {
            g_bEvalOk = TRUE;
            const CellValue value = g_FormulaEngine.Evaluate(*tokens);
            result += " value " + std::to_string(g_bEvalOk) + " " +
                      std::to_string(value.number) + " " + value.text;
            g_bEvalOk = TRUE;
        }
        Links().RemoveCell(&m_Cell);
        return result;
    };

    for (const Case& item : cases) {
        for (CFigure* figure : figures) {
            SCOPED_TRACE(::testing::Message()
                         << item.formula << " for figure " << figure->GetId());
            g_FormulaEngine.ForgetTemplates();
            m_Cell.SetGuarded(FALSE);
            const std::string parsed = compile(item.formula, *figure, item.evaluate);
            // The template is made from another figure, then compiled for this one, twice:
            // the first copy builds the numeric forms that the second takes.
            g_FormulaEngine.ForgetTemplates();
            CFigure& other = figure == m_Text ? *second : *m_Text;
            compile(item.formula, other, false);
            EXPECT_EQ(g_FormulaEngine.GetTemplateCount(), item.kept ? 1U : 0U);
            for (int copy = 0; copy < 2; ++copy) {
                m_Cell.SetGuarded(FALSE);
                EXPECT_EQ(compile(item.formula, *figure, item.evaluate), parsed) << copy;
            }
            m_Context.SetIdRenumberMap(&renumbering);
            m_Cell.SetGuarded(FALSE);
            EXPECT_EQ(compile(item.formula, *figure, item.evaluate), parsed) << "renumbering";
            m_Context.SetIdRenumberMap(nullptr);
        }
    }
    g_FormulaEngine.ForgetTemplates();
}

// ---- Names resolved at run time

TEST_F(FormulaLanguageTest, RunTimeNamesFindCellsAndTheirFigures)
{
    struct Case {
        const char* name;
        Scope from;
        CCell* cell;
        CFigure* figure;
        int relation;
    };
    CControlRow& control = *m_A->GetControls()[0];
    const Case cases[] = {
        {"Width", Scope::A, &m_A->Width, m_A, CellRelation::GroupedWidth},
        {"Width", Scope::C, &m_C->Width, m_C, -1}, // the page root has id 0
        {" h EIGHT", Scope::A, &m_A->Height, m_A, CellRelation::GroupedHeight},
        {"OriginX", Scope::A, &m_A->OriginX, m_A, CellRelation::GroupedX},
        {"EndY", Scope::A, &m_A->EndY(), m_A, CellRelation::GroupedY},
        {"LocPinY", Scope::C, &m_C->LocPinY, m_C, CellRelation::AlongHeight},
        {"Angle", Scope::A, &m_A->Angle, m_A, -1},
        {"Parent.Width", Scope::A, &m_Group->Width, m_Group, -1},
        {"Parent.Width", Scope::C, &Root().Width, &Root(), -1}, // no id asked of the parent
        {"Child2.Height", Scope::Group, &m_B->Height, m_B, CellRelation::GroupedHeight},
        {"Child3.Height", Scope::Group, nullptr, nullptr, -1},
        {"ObjID4.Parent.Width", Scope::A, &Root().Width, &Root(), -1},
        {"ObjID9.Width", Scope::A, nullptr, nullptr, -1},
        {"Controls.X1", Scope::A, &control.X, m_A, CellRelation::ControlX},
        {"Controls2.Y1", Scope::A, &control.Y, m_A, CellRelation::ControlY + 1},
        {"Controls1.XBehaviour1", Scope::A, &control.XBehaviour, m_A, -1},
        {"Connect1.Y1", Scope::A, &m_A->GetConnectionPoints()[0]->Y, m_A,
         CellRelation::AlongHeight},
        {"Variables1.X1", Scope::A, &m_A->GetUserCells()[0]->X, m_A, -1},
        {"Variables1.X1x", Scope::A, nullptr, nullptr, -1},
        {"Geometry1.X2", Scope::A, nullptr, nullptr, -1},
        {"Char1.Size", Scope::A, nullptr, nullptr, -1},
        {"Item.X4", Scope::A, nullptr, nullptr, -1},
        {"True", Scope::A, nullptr, nullptr, -1},
        {"Scale", Scope::A, nullptr, nullptr, -1},
        {"Width+1", Scope::A, nullptr, nullptr, -1},
        {"_Max(1;2)", Scope::A, nullptr, nullptr, -1},
        {"\"Width\"", Scope::A, nullptr, nullptr, -1},
        {"(Width)", Scope::A, nullptr, nullptr, -1},
        {"5", Scope::A, nullptr, nullptr, -1},
        {"", Scope::A, nullptr, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFigure* figure = &Figure(c.from);
        int relation = -1;
        CCell* found = g_FormulaEngine.ResolveCellName(c.name, &figure, &relation);
        EXPECT_EQ(found, c.cell);
        EXPECT_EQ(relation, c.relation);
        EXPECT_EQ(figure, c.cell ? c.figure : &Figure(c.from)); // unchanged on failure
    }
}

// ---- Bounds and hostile texts

TEST_F(FormulaLanguageTest, LongAndDeeplyNestedFormulas)
{
    const auto repeat = [](std::string text, const std::string& step, int count) {
        for (int i = 0; i < count; ++i)
            text += step;
        return text;
    };
    const auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        text += "2";
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    constexpr auto kMaxLength = static_cast<std::size_t>(CFormulaEngine::kMaxFormulaLength);
    constexpr int kMaxDepth = CFormulaEngine::kMaxParseDepth;

    // Long and nested within the bounds: compiled and evaluated.
    const std::string sum = repeat("1", "+1", 899);
    const std::string product = repeat("Width", "*1", 600);
    const std::string parens = nested(300, "(", ")");
    const std::string calls = nested(200, "_ABS(", ")");
    const std::string ifs = nested(100, "_IF(1;", ";0)");
    const std::string longest = "\"" + std::string(kMaxLength - 2, 'a') + "\"";
    // Beyond the depth bound but within the length bound, so that the depth refuses them.
    const std::string deepParens = nested(kMaxDepth, "(", ")");
    const std::string deepCalls = nested(kMaxDepth, "_ABS(", ")");
    const std::string deepIfs = nested(kMaxDepth / 2, "_IF(1;", ";0)");
    const std::string deepSum = repeat("1", "+1", 5000);
    const std::string deepChain = repeat("1", "<1", 5000);
    for (const std::string* text : {&deepParens, &deepCalls, &deepIfs, &deepSum, &deepChain})
        ASSERT_LE(text->size(), kMaxLength) << "refused by its length, not its depth";
    // One character beyond the length bound, and far beyond both bounds.
    const std::string tooLong = "\"" + std::string(kMaxLength - 1, 'a') + "\"";
    const std::string hugeParens = nested(100000, "(", ")");
    const std::string hugeCalls = nested(20000, "_ABS(", ")");

    CheckAll({
        {sum.c_str(), Num(900)},
        {product.c_str(), Num(100)},
        {parens.c_str(), Num(2)},
        {calls.c_str(), Num(2)},
        {ifs.c_str(), Num(2)},
        {longest.c_str(), Txt(std::string(kMaxLength - 2, 'a'))},
        {deepParens.c_str(), kNoCompile},
        {deepCalls.c_str(), kNoCompile},
        {deepIfs.c_str(), kNoCompile},
        {deepSum.c_str(), kNoCompile},
        {deepChain.c_str(), kNoCompile},
        {tooLong.c_str(), kNoCompile},
        {hugeParens.c_str(), kNoCompile},
        {hugeCalls.c_str(), kNoCompile},
    });
}

TEST(FormulaEvaluationDepthTest, DeepNestedRecalculationFailsInsteadOfOverflowing)
{
    // Cells that each read the one before, none of them current yet: reading the last one
    // recalculates the chain recursively, far beyond the bound.
    constexpr int kCells = 20000;
    std::vector<std::unique_ptr<CDoubleCell>> cells;
    cells.push_back(std::make_unique<CDoubleCell>());
    cells.back()->SetValue(1);
    for (int i = 1; i < kCells; ++i) {
        cells.push_back(std::make_unique<CDoubleCell>());
        cells.back()->MakeScaled(cells[static_cast<std::size_t>(i - 1)].get(), 1.0);
        cells.back()->SetVisited(FALSE);
    }
    cells.back()->ForceRecalc();
    EXPECT_FALSE(cells.back()->IsValid());
    EXPECT_TRUE(g_bEvalOk);
    EXPECT_FALSE(g_FormulaEngine.IsEvaluating());

    // In order, the same chain recalculates fine.
    for (auto& cell : cells)
        cell->SetVisited(FALSE);
    for (auto& cell : cells)
        cell->Recalc();
    EXPECT_TRUE(cells.back()->IsValid());
    EXPECT_EQ(cells.back()->GetValue(), 1);
}

TEST_F(FormulaLanguageTest, DeepRecalculationThroughFunctionCallsStaysOnTheStack)
{
    // Each row reads the one before through nested calls; none is current, so reading the last
    // one nests function frames and cell recalculations thousands deep. The first form runs as
    // numbers, the second (with a text inside) walks the tokens.
    constexpr int kRows = 3000;
    for (int i = 1; i < kRows; ++i)
        m_A->AppendUserCell(std::make_unique<CVariableRow>());
    const auto rows = m_A->GetUserCells();
    for (const char* form : {"_IF(1;_MAX(Variables1.X%d;0);2)+1",
                             "_IF(\"a\";_MAX(Variables1.X%d+_TEXTLENGTH(\"\");0);2)+1"}) {
        SCOPED_TRACE(form);
        for (int i = 1; i < kRows; ++i) {
            CCell& cell = rows[static_cast<std::size_t>(i)]->X;
            std::string formula = form;
            formula.replace(formula.find("%d"), 2, std::to_string(i));
            cell.SetFormula(formula);
            ASSERT_TRUE(cell.Compile(m_A));
            cell.SetVisited(FALSE);
        }
        CCell& last = rows.back()->X;
        last.ForceRecalc();
        EXPECT_FALSE(last.IsValid()); // beyond the bound: fails instead of overflowing
        EXPECT_FALSE(g_FormulaEngine.IsEvaluating());

        for (const auto& row : rows)
            row->X.SetVisited(FALSE);
        for (const auto& row : rows)
            row->X.Recalc(); // in order every row is one level deep
        EXPECT_TRUE(last.IsValid());
        EXPECT_EQ(last.GetValue(), 7 + kRows - 1);
    }
}

/// A cell that, when read, gives another cell a new formula, as a formula that sets formulas
/// does while the cell it changes may be under evaluation.
class CRecompilingCell : public CDoubleCell {
public:
    double GetValue() const override
    {
        if (CCell* target = std::exchange(m_pTarget, nullptr)) {
            target->SetFormula("Width*3");
            target->Compile(m_pOwner);
        }
        return 5;
    }

    mutable CCell* m_pTarget = nullptr;
    CFigure* m_pOwner = nullptr;
};

TEST_F(FormulaLanguageTest, AFormulaReplacedWhileItIsEvaluatedStaysReadable)
{
    CRecompilingCell trigger;
    CVariableRow& row = *m_A->GetUserCells()[0];
    row.X.MakeScaled(&trigger, 1.0);
    row.X.SetVisited(FALSE);
    row.Y.SetFormula("Variables1.X1+1");
    ASSERT_TRUE(row.Y.Compile(m_A));
    trigger.m_pTarget = &row.Y;
    trigger.m_pOwner = m_A;

    // Reading X recompiles Y in the middle of Y's evaluation; the rest of Y's old tokens are
    // still read (AddressSanitizer reports it if they were freed).
    row.Y.ForceRecalc();
    EXPECT_TRUE(row.Y.IsValid());
    EXPECT_EQ(row.Y.GetValue(), 6);
    EXPECT_EQ(row.Y.GetFormula(), "Width*3");
    EXPECT_FALSE(g_FormulaEngine.IsEvaluating());
    row.Y.ForceRecalc();
    EXPECT_EQ(row.Y.GetValue(), 300);
}

TEST_F(FormulaLanguageTest, OddTextsCompileOrFailCleanly)
{
    std::vector<std::string> texts = {
        "(((",
        ")))",
        "(()",
        "())",
        "\"",
        "\"\"\"",
        "\"(\"",
        "(\")\"",
        "_max(\"(\";1)",
        "_if(;;)",
        "_if(",
        "_if(1;2;3",
        ";;;",
        "...",
        "..x",
        "Parent.",
        ".Width",
        "Child1.",
        "ObjID.",
        "ObjID1.",
        "Geometry1.",
        "Item.",
        "=\"",
        "==",
        "<=>",
        "!",
        "!=",
        "=-",
        "-",
        "--",
        "+",
        "*/",
        "1e",
        "1e+",
        "0x10",
        "inf",
        "nan",
        "1.#INF",
        "_PI())",
        std::string("Wid\0th", 6),
        std::string("1+\0", 3),
        std::string("\"a\0b\"", 5),
        std::string(1, '\xff') + "\x80\x81",
        "\t1",
        "1\n+2",
    };
    std::string operators(10000, '+');
    texts.push_back(operators);
    texts.push_back("1" + operators + "1");
    std::string alternating;
    for (int i = 0; i < 10000; ++i)
        alternating += "1-";
    texts.push_back(alternating + "1");
    texts.push_back(std::string(10000, 'w'));
    texts.push_back("Parent." + std::string(10000, 'x'));
    texts.push_back("_" + std::string(10000, 'a') + "(1)");
    texts.push_back(std::string(10000, '"'));
    texts.push_back("\"" + std::string(10000, '(') + "\"");
    texts.push_back(std::string(5000, '(') + std::string(5000, '"'));
    std::string parents;
    for (int i = 0; i < 3000; ++i)
        parents += "Parent.";
    texts.push_back(parents + "Width");
    texts.push_back(std::string(CFormulaEngine::kMaxFormulaLength + 1, '1'));

    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        for (CFigure* scope : {static_cast<CFigure*>(m_A), static_cast<CFigure*>(&m_Loose)}) {
            const auto tokens = g_FormulaEngine.Compile(text, &m_Cell, scope);
            g_bEvalOk = TRUE;
            if (tokens)
                g_FormulaEngine.Evaluate(*tokens);
            g_bEvalOk = TRUE;
            int relation = -1;
            CFigure* figure = scope;
            g_FormulaEngine.ResolveCellName(text, &figure, &relation);
        }
    }
    EXPECT_FALSE(g_FormulaEngine.IsEvaluating());
}

TEST_F(FormulaLanguageTest, RandomBytesCompileOrFailCleanly)
{
    // A fixed generator: the same texts on every run.
    unsigned int state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    const std::string alphabet = "()\";.,+-*/<>=!_0123456789 abcdefghijklmnopqrstuvwxyzWHX";
    const std::vector<std::string> words = {
        "width", "_max(", "_if(", "parent.", "child1.", "objid4.", "variables1.x1",
        "\"",    "(",     ")",    ";",       "1e",      "mm",      "_pi()",
        "-",     "=",     "<="};
    int compiled = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const unsigned length = next() % 40;
        for (unsigned i = 0; i < length; ++i) {
            if (next() % 3 == 0)
                text += words[next() % words.size()];
            else if (next() % 8 == 0)
                text += static_cast<char>(next() % 256);
            else
                text += alphabet[next() % alphabet.size()];
        }
        const auto tokens = g_FormulaEngine.Compile(text, &m_Cell, m_A);
        g_bEvalOk = TRUE;
        if (tokens) {
            ++compiled;
            g_FormulaEngine.Evaluate(*tokens);
        }
        g_bEvalOk = TRUE;
    }
    EXPECT_GT(compiled, 100); // the texts reach past the first checks
}

} // namespace

/*
 * Shows a three-tab window for font, paragraph and text block properties and records the user's
 * picks as differences from what the program set. Each page keeps two sets of values: the value
 * setters write both, the window writes only m_Chosen, and the change tests compare the two.
 * DoModal asks CDialogHook first and opens a window only when the hook gives no answer. The fields
 * are read back on OK alone, so Cancel leaves the pages as they were. Lengths stay in 0.1 mm
 * outside the fields.
 */
#include "platform/dialogs/font_text_sheet.h"

#include "platform/dialogs/dialog_window.h"
#include "platform/framework/program_text.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFontComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <optional>

// ---- The pages' values

void CFontPage::set_palette(const COLORREF* colors, int count)
{
    // Only the pointer is kept, so the caller's table must outlive the page's use of it. A null
    // table gets a count of 0 whatever was passed, and a count of 300 becomes 256.
    m_pColors = colors;
    m_nColors = colors ? std::clamp(count, 0, 256) : 0;
}

void CFontPage::SetFontName(std::string_view name)
{
    m_Shown.fontName = std::string(name);
    m_Chosen.fontName = m_Shown.fontName;
}

BOOL CFontPage::IsAnyStyle_Changed() const
{
    return IsStyle_Bold_Changed() || IsStyle_Italic_Changed() || IsStyle_Underline_Changed() ||
           IsStyle_StrikeOut_Changed();
}

BOOL CFontPage::IsFontNameChanged() const
{
    // An empty name is no choice (a mixed name left as it was).
    if (m_Chosen.fontName.empty())
        return FALSE;
    // A new code page counts as a font change even when the name is the same, so a caller reacting
    // to this must read both values.
    return m_Chosen.fontName != m_Shown.fontName || m_Chosen.codePage != m_Shown.codePage;
}

BOOL CFontPage::WasModified() const
{
    return IsAnyStyle_Changed() || IsFontNameChanged() || IsFontSizeChanged() ||
           IsFontColorChanged();
}

BOOL CParagraphPage::WasModified() const
{
    // Lengths are compared exactly, without a tolerance. That works because SheetLengthOf hands
    // back the very same double for a field the user left alone.
    return Is_Horz_Aligment_change() || Is_Indents_left_changed() || Is_Indents_fline_changed() ||
           Is_Indents_right_changed() || Is_spacing_before_changed() ||
           Is_spacing_after_changed() || Is_spacing_between_changed();
}

void CTextBlockPage::set_palette(const COLORREF* colors, int count)
{
    m_pColors = colors;
    m_nColors = colors ? std::clamp(count, 0, 256) : 0;
}

BOOL CTextBlockPage::WasModified() const
{
    return Is_Aligment_Changed() || Is_Margins_top_Changed() || Is_Margins_bottom_Changed() ||
           Is_Margins_left_Changed() || Is_Margins_right_Changed() || Is_TextBkgnd_Changed() ||
           Is_Text_Transparent_Changed();
}

// ---- The sheet's window

namespace {

constexpr int kSheetSwatch = 16;
constexpr int kSheetLastImperialFamily = 5; // yards, feet and inches show inches

/// The length in 0.1 mm of one shown unit: an inch for the imperial families, else a
/// millimetre.
double SheetUnitLength(int family)
{
    // Families 0 to 5 are imperial; a negative family or one above 5 falls to millimetres. A
    // length of 508 is 508 / 254 = 2 inches, or 508 / 10 = 50.8 mm.
    return family >= 0 && family <= kSheetLastImperialFamily ? 254.0 : 10.0;
}

QComboBox* MakeSheetColorCombo(QWidget* parent, const COLORREF* colors, int count, int current)
{
    // Entries are added in table order, so an entry's index is its colour number and
    // ReadSheetControls can use currentIndex directly. A null or empty table leaves the list
    // empty.
    auto* combo = new QComboBox(parent);
    for (int i = 0; colors && i < count; ++i) {
        QPixmap swatch(kSheetSwatch, kSheetSwatch);
        swatch.fill(QColor(GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i])));
        combo->addItem(QIcon(swatch), QString::number(i), i);
    }
    combo->setCurrentIndex(std::clamp(current, 0, std::max(combo->count() - 1, 0)));
    return combo;
}

QCheckBox* MakeSheetStyleBox(QWidget* parent, const char* text, int state)
{
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    // The third state is offered only when the style was mixed, so the user can return to it; a
    // style that was on or off toggles between those two.
    box->setTristate(state == 2);
    box->setCheckState(state == 2 ? Qt::PartiallyChecked : (state ? Qt::Checked : Qt::Unchecked));
    return box;
}

int SheetStyleState(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::PartiallyChecked: return 2;
    case Qt::Checked: return 1;
    default: return 0;
    }
}

QDoubleSpinBox* MakeSheetLength(QWidget* parent, double length, int family)
{
    auto* spin = new QDoubleSpinBox(parent);
    // Decimals and range must be set before the value: setValue rounds to the current decimals and
    // clamps to the current range, which by default are 2 and 0 to 99.99.
    spin->setDecimals(family >= 0 && family <= kSheetLastImperialFamily ? 3 : 2);
    spin->setRange(-100000.0, 100000.0);
    spin->setSuffix(family >= 0 && family <= kSheetLastImperialFamily ? QStringLiteral(" in")
                                                                      : QStringLiteral(" mm"));
    spin->setValue(length / SheetUnitLength(family));
    return spin;
}

/// The length the user typed, or the one shown when the field was left as it was (so that
/// rounding to the field's decimals changes nothing).
double SheetLengthOf(const QDoubleSpinBox* spin, double shown, int family)
{
    const double unit = SheetUnitLength(family);
    // The shown length goes through the field's own text rounding before the comparison. A length
    // of 100 in inches is 100 / 254 = 0.3937 and shows as 0.394; if the field still holds 0.394,
    // the result is 100 and not 0.394 * 254 = 100.076, which would count as a change.
    if (spin->value() == spin->valueFromText(spin->textFromValue(shown / unit)))
        return shown;
    return spin->value() * unit;
}

// Borrowed pointers to the window's fields; Qt's parent-child ownership deletes the fields with
// the window. The three tab builders must all have run before ReadSheetControls, which
// dereferences every pointer.
struct SheetControls {
    QFontComboBox* fontName = nullptr;
    QSpinBox* size = nullptr;
    QComboBox* fontColor = nullptr;
    QCheckBox* styles[4] = {};
    QComboBox* horizontal = nullptr;
    QDoubleSpinBox* indents[3] = {};  // first line, left, right
    QDoubleSpinBox* spacings[2] = {}; // before, after
    QSpinBox* between = nullptr;
    QComboBox* vertical = nullptr;
    QDoubleSpinBox* margins[4] = {}; // top, bottom, left, right
    QCheckBox* transparent = nullptr;
    QComboBox* background = nullptr;
};

QWidget* MakeSheetFontTab(CFontPage& page, SheetControls& c, QWidget* parent)
{
    auto* tab = new QWidget(parent);
    auto* form = new QFormLayout(tab);
    const CFontPage::Choice& shown = page.GetShown();
    c.fontName = new QFontComboBox(tab);
    c.fontName->setEditable(true);
    c.fontName->setCurrentText(ProgramText(shown.fontName));
    form->addRow(QStringLiteral("&Font:"), c.fontName);
    c.size = new QSpinBox(tab);
    c.size->setRange(-1, 32767);
    // The special text replaces the spin box's minimum, so the minimum has to be the mixed value.
    // A blank field left alone reads back as -1 and compares equal.
    c.size->setSpecialValueText(QStringLiteral(" ")); // -1: sizes differ
    c.size->setValue(shown.size);
    form->addRow(QStringLiteral("&Size:"), c.size);
    c.fontColor = MakeSheetColorCombo(tab, page.GetPalette(), page.GetPaletteCount(), shown.color);
    form->addRow(QStringLiteral("&Colour:"), c.fontColor);
    c.styles[0] = MakeSheetStyleBox(tab, "&Bold", shown.bold);
    c.styles[1] = MakeSheetStyleBox(tab, "&Italic", shown.italic);
    c.styles[2] = MakeSheetStyleBox(tab, "&Underline", shown.underline);
    c.styles[3] = MakeSheetStyleBox(tab, "S&trikeout", shown.strikeOut);
    for (QCheckBox* box : c.styles)
        form->addRow(box);
    return tab;
}

QWidget* MakeSheetParagraphTab(CParagraphPage& page, SheetControls& c, QWidget* parent)
{
    auto* tab = new QWidget(parent);
    auto* form = new QFormLayout(tab);
    const int family = page.GetUnitFamily();
    // ReadSheetControls later compares the length fields with these same values, so m_Chosen must
    // not change while the window is open.
    const CParagraphPage::Choice& shown = page.m_Chosen;
    c.horizontal = new QComboBox(tab);
    c.horizontal->addItems(
        {QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")});
    // The blank fourth entry lands at index 3, after the three real ones at 0 to 2.
    // ReadSheetControls takes only indexes up to 2, so a blank left alone keeps the mixed value in
    // align.
    if (shown.align < 0 || shown.align > 2)
        c.horizontal->addItem(QString(), shown.align); // mixed
    c.horizontal->setCurrentIndex(shown.align >= 0 && shown.align <= 2 ? shown.align : 3);
    form->addRow(QStringLiteral("&Alignment:"), c.horizontal);
    c.indents[0] = MakeSheetLength(tab, shown.firstIndent, family);
    form->addRow(QStringLiteral("&First line:"), c.indents[0]);
    c.indents[1] = MakeSheetLength(tab, shown.leftIndent, family);
    form->addRow(QStringLiteral("&Left:"), c.indents[1]);
    c.indents[2] = MakeSheetLength(tab, shown.rightIndent, family);
    form->addRow(QStringLiteral("&Right:"), c.indents[2]);
    c.spacings[0] = MakeSheetLength(tab, shown.spacingBefore, family);
    form->addRow(QStringLiteral("Space &before:"), c.spacings[0]);
    c.spacings[1] = MakeSheetLength(tab, shown.spacingAfter, family);
    form->addRow(QStringLiteral("Space a&fter:"), c.spacings[1]);
    c.between = new QSpinBox(tab);
    c.between->setRange(-32768, 32767);
    c.between->setValue(shown.spacingBetween);
    form->addRow(QStringLiteral("Line &spacing:"), c.between);
    return tab;
}

QWidget* MakeSheetBlockTab(CTextBlockPage& page, SheetControls& c, QWidget* parent)
{
    auto* tab = new QWidget(parent);
    auto* form = new QFormLayout(tab);
    const int family = page.GetUnitFamily();
    const CTextBlockPage::Choice& shown = page.m_Chosen;
    c.vertical = new QComboBox(tab);
    c.vertical->addItems(
        {QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")});
    c.vertical->setCurrentIndex(std::clamp(shown.align, 0, 2));
    form->addRow(QStringLiteral("&Vertical alignment:"), c.vertical);
    // Labels, values and c.margins share one order, and ReadSheetControls relies on the same
    // indexes.
    const char* labels[] = {"&Top:", "&Bottom:", "&Left:", "&Right:"};
    const double values[] = {shown.top, shown.bottom, shown.left, shown.right};
    for (int i = 0; i < 4; ++i) {
        c.margins[i] = MakeSheetLength(tab, values[i], family);
        form->addRow(QString::fromLatin1(labels[i]), c.margins[i]);
    }
    c.transparent = new QCheckBox(QStringLiteral("T&ransparent background"), tab);
    c.transparent->setChecked(shown.transparent != FALSE);
    form->addRow(c.transparent);
    c.background =
        MakeSheetColorCombo(tab, page.GetPalette(), page.GetPaletteCount(), shown.backgroundColor);
    form->addRow(QStringLiteral("Back&ground:"), c.background);
    return tab;
}

void ReadSheetControls(CFontTextSheet& sheet, const SheetControls& c)
{
    CFontPage& font = sheet.GetFontPage();
    const std::string name = FromProgramText(c.fontName->currentText());
    // A different name does not take over the old code page, which is reset to 0; a name left
    // alone keeps it. A cleared field gives an empty name, which IsFontNameChanged treats as no
    // choice.
    if (name != font.GetShown().fontName) {
        font.m_Chosen.fontName = name;
        font.m_Chosen.codePage = 0;
    }
    font.m_Chosen.size = c.size->value();
    // Without a palette the list is empty and currentIndex is -1, so the colour that was set is
    // kept.
    if (c.fontColor->count() > 0)
        font.m_Chosen.color = c.fontColor->currentIndex();
    font.m_Chosen.bold = SheetStyleState(c.styles[0]);
    font.m_Chosen.italic = SheetStyleState(c.styles[1]);
    font.m_Chosen.underline = SheetStyleState(c.styles[2]);
    font.m_Chosen.strikeOut = SheetStyleState(c.styles[3]);

    CParagraphPage& paragraph = sheet.GetParagraphPage();
    CParagraphPage::Choice& p = paragraph.m_Chosen;
    const int family = paragraph.GetUnitFamily();
    if (c.horizontal->currentIndex() <= 2)
        p.align = c.horizontal->currentIndex();
    // Each length is both the old value passed in and the target, so it must be read just once:
    // the call sees the value the field was built from, then overwrites it.
    p.firstIndent = SheetLengthOf(c.indents[0], p.firstIndent, family);
    p.leftIndent = SheetLengthOf(c.indents[1], p.leftIndent, family);
    p.rightIndent = SheetLengthOf(c.indents[2], p.rightIndent, family);
    p.spacingBefore = SheetLengthOf(c.spacings[0], p.spacingBefore, family);
    p.spacingAfter = SheetLengthOf(c.spacings[1], p.spacingAfter, family);
    p.spacingBetween = c.between->value();

    CTextBlockPage& block = sheet.GetTextBlockPage();
    CTextBlockPage::Choice& b = block.m_Chosen;
    // The two pages hold separate unit families, so the margins must be read with the one
    // MakeSheetBlockTab used.
    const int blockFamily = block.GetUnitFamily();
    b.align = c.vertical->currentIndex();
    b.top = SheetLengthOf(c.margins[0], b.top, blockFamily);
    b.bottom = SheetLengthOf(c.margins[1], b.bottom, blockFamily);
    b.left = SheetLengthOf(c.margins[2], b.left, blockFamily);
    b.right = SheetLengthOf(c.margins[3], b.right, blockFamily);
    b.transparent = c.transparent->isChecked() ? TRUE : FALSE;
    if (c.background->count() > 0)
        b.backgroundColor = c.background->currentIndex();
}

int RunFontTextSheet(CFontTextSheet& sheet)
{
    // Widgets need a QApplication; without one, or with only a QCoreApplication, the sheet ends as
    // if cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(sheet.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget(&window);
    SheetControls controls;
    tabs->addTab(MakeSheetFontTab(sheet.GetFontPage(), controls, tabs), QStringLiteral("Font"));
    tabs->addTab(MakeSheetParagraphTab(sheet.GetParagraphPage(), controls, tabs),
                 QStringLiteral("Paragraph"));
    tabs->addTab(MakeSheetBlockTab(sheet.GetTextBlockPage(), controls, tabs),
                 QStringLiteral("Text Block"));
    // The start page is held to the three tabs: 5 opens the last one, index 2.
    tabs->setCurrentIndex(std::clamp(static_cast<int>(sheet.m_nStartPage), 0, 2));
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    PrepareDialogWindow(window, sheet.GetCaption(), sheet.GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    // The fields are read while the window still exists, since it owns them and destroys them on
    // return.
    ReadSheetControls(sheet, controls);
    return IDOK;
}

} // namespace

CFontTextSheet::CFontTextSheet(std::string_view caption, CWnd* parent, UINT startPage)
    : CPropertySheet(caption, parent, startPage)
{
    // The pages are members, so they live as long as the sheet. Their order matches the tabs in
    // RunFontTextSheet, which opens the tab at the start page's index.
    AddPage(&m_FontPage);
    AddPage(&m_ParagraphPage);
    AddPage(&m_TextBlockPage);
}

CFontTextSheet::~CFontTextSheet() = default;

BOOL CFontTextSheet::WasModified() const
{
    return m_FontPage.WasModified() || m_ParagraphPage.WasModified() ||
           m_TextBlockPage.WasModified();
}

INT_PTR CFontTextSheet::DoModal()
{
    // A hook answer becomes the result without a window being built. The hook receives the sheet
    // itself, so it can reach the pages' m_Chosen.
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunFontTextSheet(*this);
}

/*
 * Shows a drawing's settings in a QDialog with four tabs and writes the edits back to the sheet's
 * members after OK. The tabs are built straight from those members, and a struct of control
 * pointers carries them from the building functions to the one that reads them back. Cancel leaves
 * the members as they were, except for the printer's orientation, which takes effect as soon as it
 * is changed. DoModal replaces the base version, so the window code and the page calls of
 * CPropertySheet play no part in this run.
 */
#include "platform/dialogs/docum_sheet.h"

#include "platform/framework/context_help.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <array>
#include <optional>
#include <utility>

namespace {

// The position in the list is the value of the unit member, 8 being millimeters for example, so
// reordering the names would change what existing values mean.
constexpr std::array<const char*, 14> kUnitNames = {"yards",
                                                    "feet, decimal",
                                                    "feet, decimal inches",
                                                    "feet, fractional inches",
                                                    "inches, decimal",
                                                    "inches, fractional",
                                                    "meters",
                                                    "centimeters",
                                                    "millimeters",
                                                    "kilometers",
                                                    "miles",
                                                    "degrees",
                                                    "points",
                                                    "radians"};
// The paper index counts within its own group: 1 is 8.5 x 13 in here and A4 in the metric list.
constexpr std::array<const char*, 4> kInchPapers = {"8.5 x 11 in", "8.5 x 13 in", "8.5 x 14 in",
                                                    "11 x 17 in"};
constexpr std::array<const char*, 6> kMetricPapers = {"A5", "A4", "A3", "A2", "A1", "A0"};
// Ordered from the strongest reduction to the strongest enlargement; the member holds the
// position, so 11 stands for 1:1.
constexpr std::array<const char*, 17> kScalePresets = {
    "1:1000", "1:500", "1:200", "1:100", "1:50", "1:25", "1:20", "1:10", "1:5",
    "1:2.5",  "1:2",   "1:1",   "2:1",   "5:1",  "10:1", "20:1", "50:1"};
// The member holds the position, not the number of sheets: 3 stands for 8 sheets.
constexpr std::array<const char*, 5> kSheetCounts = {"1", "2", "4", "8", "16"};

// The members hold text in the local 8-bit encoding, and ToBytes is the way back. The length is
// passed along, so the text does not have to end at a zero byte. Characters typed into a field
// that this encoding lacks do not survive the return trip.
QString FromBytes(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToBytes(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

/// A combo box of the texts whose index is the member's value (clamped into the list).
template <std::size_t N>
QComboBox* MakeChoice(const std::array<const char*, N>& texts, int value, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    for (const char* text : texts)
        combo->addItem(QString::fromLatin1(text));
    // A value outside the list selects the first entry, not the nearest one: 7 in a list of five
    // gives entry 0.
    combo->setCurrentIndex(value >= 0 && value < static_cast<int>(N) ? value : 0);
    return combo;
}

/// A combo box of 1-based choices (1 portrait, 2 landscape, ...).
QComboBox* MakeOneBased(std::initializer_list<const char*> texts, int value, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    // Each entry carries its 1-based value as item data, so these boxes are read back with
    // currentData() and not with currentIndex().
    int data = 1;
    for (const char* text : texts)
        combo->addItem(QString::fromLatin1(text), data++);
    const int index = combo->findData(value);
    // findData gives -1 for an unknown value, which then shows the first choice. A member of 0
    // therefore comes back as 1 after OK.
    combo->setCurrentIndex(index < 0 ? 0 : index);
    return combo;
}

QLineEdit* MakeText(const std::string& text, QWidget* parent)
{
    return new QLineEdit(FromBytes(text), parent);
}

// Borrowed pointers to the controls of one run. Their Qt parents own them, so they are valid only
// while the dialog window exists.
struct SheetControls {
    std::array<QLineEdit*, 5> properties{};
    QComboBox* orientation = nullptr;
    QComboBox* paperFamily = nullptr;
    QComboBox* paperIndex = nullptr;
    QLineEdit* pageWidth = nullptr;
    QLineEdit* pageHeight = nullptr;
    QComboBox* units = nullptr;
    QLineEdit* shadowX = nullptr;
    QLineEdit* shadowY = nullptr;
    QLineEdit* scaleNumerator = nullptr;
    QLineEdit* scaleDenominator = nullptr;
    QComboBox* scaleMode = nullptr;
    QComboBox* scalePreset = nullptr;
    QLineEdit* undoLevels = nullptr;
    QLineEdit* tolerance = nullptr;
    QComboBox* printOrder = nullptr;
    QComboBox* printPlacement = nullptr;
    QComboBox* printOrientation = nullptr;
    QComboBox* printFitMode = nullptr;
    QComboBox* printSheets = nullptr;
    // Stays null when the sheet has no printer orientation to offer, so it must be tested before
    // use.
    QComboBox* printerOrientation = nullptr;
};

QWidget* MakePropertiesTab(CDocumSheet& sheet, SheetControls& c, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* form = new QFormLayout(page);
    // The order has to match the list in ReadControls, because the two are tied together only by
    // the position in the properties array.
    const std::array<std::pair<const char*, std::string*>, 5> fields = {{
        {"Title:", &sheet.m_strTitle},
        {"Author:", &sheet.m_strAuthor},
        {"Company:", &sheet.m_strCompany},
        {"Subject:", &sheet.m_strProperty3},
        {"Keywords:", &sheet.m_strProperty4},
    }};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        c.properties[i] = MakeText(*fields[i].second, page);
        form->addRow(QString::fromLatin1(fields[i].first), c.properties[i]);
    }
    return page;
}

QWidget* MakePageTab(const CDocumSheet& sheet, SheetControls& c, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* form = new QFormLayout(page);
    c.orientation = MakeOneBased({"Portrait", "Landscape"}, sheet.m_nOrientation, page);
    c.paperFamily = new QComboBox(page);
    c.paperFamily->addItem(QStringLiteral("Typed size"), 0);
    c.paperFamily->addItem(QStringLiteral("Inch papers"), 1);
    c.paperFamily->addItem(QStringLiteral("Metric papers"), 2);
    // Any value other than 1 or 2 counts as a typed size. The entries are added in the order 0, 1,
    // 2, so the group number also serves as the index.
    const int family =
        sheet.m_nPaperFamily == 1 || sheet.m_nPaperFamily == 2 ? sheet.m_nPaperFamily : 0;
    c.paperFamily->setCurrentIndex(family);
    c.paperIndex = new QComboBox(page);
    // Captures the two combo boxes by value because the connection below calls it long after this
    // function has returned. For a typed size the list stays empty.
    const auto fillPapers = [papers = c.paperIndex, group = c.paperFamily] {
        papers->clear();
        if (group->currentData().toInt() == 1) {
            for (const char* name : kInchPapers)
                papers->addItem(QString::fromLatin1(name));
        } else if (group->currentData().toInt() == 2) {
            for (const char* name : kMetricPapers)
                papers->addItem(QString::fromLatin1(name));
        }
    };
    // The list must be filled before the index is set, since an empty box has nothing to select.
    fillPapers();
    c.paperIndex->setCurrentIndex(sheet.m_nPaperIndex);
    // Connected after the first selection, so the sheet's own paper is kept on opening. A later
    // change of group refills the list, and Qt selects the first entry added to an empty box: A3
    // becomes 8.5 x 11 in when the inch papers are chosen.
    QObject::connect(c.paperFamily, &QComboBox::currentIndexChanged, c.paperIndex, fillPapers);
    c.pageWidth = MakeText(sheet.m_strPageWidth, page);
    c.pageHeight = MakeText(sheet.m_strPageHeight, page);
    c.units = MakeChoice(kUnitNames, sheet.m_nUnits, page);
    c.shadowX = MakeText(sheet.m_strShadowOffsetX, page);
    c.shadowY = MakeText(sheet.m_strShadowOffsetY, page);
    form->addRow(QStringLiteral("Orientation:"), c.orientation);
    form->addRow(QStringLiteral("Paper:"), c.paperFamily);
    form->addRow(QStringLiteral("Size:"), c.paperIndex);
    form->addRow(QStringLiteral("Page width:"), c.pageWidth);
    form->addRow(QStringLiteral("Page height:"), c.pageHeight);
    form->addRow(QStringLiteral("Display unit:"), c.units);
    form->addRow(QStringLiteral("Shadow offset across:"), c.shadowX);
    form->addRow(QStringLiteral("Shadow offset down:"), c.shadowY);
    return page;
}

QWidget* MakeScaleTab(const CDocumSheet& sheet, SheetControls& c, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* form = new QFormLayout(page);
    // 1 is a preset and 2 a scale of the user's own. The mode does not disable the fields of the
    // other choice, and all of them are read back after OK.
    c.scaleMode = MakeOneBased({"A preset scale", "A scale of my own"}, sheet.m_nScaleMode, page);
    c.scalePreset = MakeChoice(kScalePresets, sheet.m_nScalePreset, page);
    c.scaleNumerator = MakeText(sheet.m_strScaleNumerator, page);
    c.scaleDenominator = MakeText(sheet.m_strScaleDenominator, page);
    // Numbers travel as text in both directions; whoever reads the member gets exactly what was
    // typed.
    c.undoLevels = MakeText(sheet.m_strUndoLevels, page);
    c.tolerance = MakeText(sheet.m_strScreenTolerance, page);
    form->addRow(QStringLiteral("Scale:"), c.scaleMode);
    form->addRow(QStringLiteral("Preset:"), c.scalePreset);
    form->addRow(QStringLiteral("Paper length:"), c.scaleNumerator);
    form->addRow(QStringLiteral("Drawing length:"), c.scaleDenominator);
    form->addRow(QStringLiteral("Undo levels (1 to 1000):"), c.undoLevels);
    form->addRow(QStringLiteral("Snap tolerance (pixels):"), c.tolerance);
    return page;
}

QWidget* MakePrintTab(CDocumSheet& sheet, SheetControls& c, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* form = new QFormLayout(page);
    c.printOrder =
        MakeOneBased({"Down, then across", "Across, then down"}, sheet.m_nPrintOrder, page);
    c.printPlacement =
        MakeOneBased({"Top left", "Centred", "Bottom right"}, sheet.m_nPrintPlacement, page);
    c.printOrientation = MakeOneBased({"Portrait", "Landscape"}, sheet.m_nPrintOrientation, page);
    // This choice counts from 0, unlike the three above, so 1 is "Fit to sheets". The array may be
    // a temporary because MakeChoice copies the texts into the box.
    c.printFitMode = MakeChoice(
        std::array<const char*, 3>{"At the page's size", "Fit to sheets", "At the window's zoom"},
        sheet.m_nPrintFitMode, page);
    c.printSheets = MakeChoice(kSheetCounts, sheet.m_nPrintSheets, page);
    form->addRow(QStringLiteral("Sheet order:"), c.printOrder);
    form->addRow(QStringLiteral("Placement:"), c.printPlacement);
    form->addRow(QStringLiteral("Orientation:"), c.printOrientation);
    form->addRow(QStringLiteral("Size:"), c.printFitMode);
    form->addRow(QStringLiteral("Sheets:"), c.printSheets);
    // 0 means there is no printer orientation to show. Without this test MakeOneBased would
    // present it as Portrait.
    if (sheet.m_nPrinterOrientation != 0) {
        c.printerOrientation =
            MakeOneBased({"Portrait", "Landscape"}, sheet.m_nPrinterOrientation, page);
        // Connected after the box got its value, so opening the tab reports no change. The sheet
        // is captured by reference, which holds because it outlives the window; a change goes
        // through at once and Cancel does not take it back.
        QObject::connect(c.printerOrientation, &QComboBox::currentIndexChanged, page,
                         [&sheet, combo = c.printerOrientation] {
                             sheet.ChangePrinterOrientation(combo->currentData().toInt());
                         });
        form->addRow(QStringLiteral("Printer's orientation:"), c.printerOrientation);
    }
    return page;
}

// Boxes made by MakeOneBased are read through their data and those made by MakeChoice through
// their index. Mixing the two would shift a value by one: Landscape has data 2 but index 1. The
// printer's orientation is left out because its own signal has already stored it.
void ReadControls(CDocumSheet& sheet, const SheetControls& c)
{
    std::array<std::string*, 5> properties = {&sheet.m_strTitle, &sheet.m_strAuthor,
                                              &sheet.m_strCompany, &sheet.m_strProperty3,
                                              &sheet.m_strProperty4};
    for (std::size_t i = 0; i < properties.size(); ++i)
        *properties[i] = ToBytes(c.properties[i]->text());
    sheet.m_nOrientation = c.orientation->currentData().toInt();
    sheet.m_nPaperFamily = c.paperFamily->currentData().toInt();
    // A typed size leaves the paper list empty, and its index of -1 is stored as 0.
    sheet.m_nPaperIndex = c.paperIndex->currentIndex() < 0 ? 0 : c.paperIndex->currentIndex();
    sheet.m_strPageWidth = ToBytes(c.pageWidth->text());
    sheet.m_strPageHeight = ToBytes(c.pageHeight->text());
    sheet.m_nUnits = c.units->currentIndex();
    sheet.m_strShadowOffsetX = ToBytes(c.shadowX->text());
    sheet.m_strShadowOffsetY = ToBytes(c.shadowY->text());
    sheet.m_nScaleMode = c.scaleMode->currentData().toInt();
    sheet.m_nScalePreset = c.scalePreset->currentIndex();
    sheet.m_strScaleNumerator = ToBytes(c.scaleNumerator->text());
    sheet.m_strScaleDenominator = ToBytes(c.scaleDenominator->text());
    sheet.m_strUndoLevels = ToBytes(c.undoLevels->text());
    sheet.m_strScreenTolerance = ToBytes(c.tolerance->text());
    sheet.m_nPrintOrder = c.printOrder->currentData().toInt();
    sheet.m_nPrintPlacement = c.printPlacement->currentData().toInt();
    sheet.m_nPrintOrientation = c.printOrientation->currentData().toInt();
    sheet.m_nPrintFitMode = c.printFitMode->currentIndex();
    sheet.m_nPrintSheets = c.printSheets->currentIndex();
}

int RunSheet(CDocumSheet& sheet)
{
    // Widgets need a QApplication, so without one the sheet counts as cancelled and its members
    // stay untouched.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    QDialog window(QApplication::activeWindow());
    window.setWindowTitle(FromBytes(sheet.GetCaption()));
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget(&window);
    layout->addWidget(tabs);
    SheetControls controls;
    // The order in which the tabs are added decides which help id belongs to each, since the help
    // function below uses the tab's position as its index.
    tabs->addTab(MakePropertiesTab(sheet, controls, tabs), QStringLiteral("Properties"));
    tabs->addTab(MakePageTab(sheet, controls, tabs), QStringLiteral("Page"));
    tabs->addTab(MakeScaleTab(sheet, controls, tabs), QStringLiteral("Scale"));
    tabs->addTab(MakePrintTab(sheet, controls, tabs), QStringLiteral("Print"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    SetToolkitDialogHelp(&window, [tabs] { // ---- context help: the tab shown
        // currentIndex() is -1 when there is no tab; that, or a tab beyond the table, gives the id
        // 0.
        const int tab = tabs->currentIndex();
        return tab >= 0 && tab < static_cast<int>(CDocumSheet::kTabHelpIds.size())
                   ? CDocumSheet::kTabHelpIds[static_cast<std::size_t>(tab)]
                   : DWORD{0};
    });
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    // exec() has only hidden the window. Its controls live until the function returns, so they can
    // still be read here.
    ReadControls(sheet, controls);
    return IDOK;
}

} // namespace

CDocumSheet::CDocumSheet(std::string caption, CWnd* parent) : CPropertySheet(caption, parent, 0)
{
    // The order gives the indices that GetPage answers to. The base keeps plain pointers, which is
    // enough because the pages are members of this same object. These five pages are separate from
    // the four tabs that RunSheet builds.
    AddPage(&m_PropertiesPage);
    AddPage(&m_PagePage);
    AddPage(&m_ScalePage);
    AddPage(&m_GeneralPage);
    AddPage(&m_PrintPage);
}

CDocumSheet::~CDocumSheet() = default;

void CDocumSheet::ChangePrinterOrientation(int orientation)
{
    // Only 1 (portrait) and 2 (landscape) are accepted; any other value is dropped without calling
    // the handler.
    if (orientation != 1 && orientation != 2)
        return;
    // Stored before the handler is called, so a handler that looks at the sheet already finds the
    // new orientation. The handler may be unset.
    m_nPrinterOrientation = orientation;
    if (m_OnPrinterOrientationChanged)
        m_OnPrinterOrientationChanged(orientation);
}

INT_PTR CDocumSheet::DoModal()
{
    // Asked before any window is made, so a scripted answer works without a window system. It gets
    // the sheet itself and changes the members directly; ReadControls does not run on this path.
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunSheet(*this);
}

/*
 * Shows the settings sheet as a tabbed Qt dialog and carries values between its widgets and the
 * four page objects. DoModal returns the dialog hook's answer if there is one; otherwise RunSheet
 * fills the widgets from the pages, runs the window and writes the widgets back only after OK. The
 * order of the tabs matters: the start page and the context-help ids are both found by tab index.
 */
#include "platform/dialogs/default_sheet.h"

#include "platform/framework/context_help.h"
#include "platform/framework/message_box.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <array>
#include <optional>
#include <utility>

namespace {

// The units the sheet offers, in the order of their indices.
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

// The rows of the paper tables, by group (1 inches, 2 millimetres).
constexpr std::array<const char*, 4> kInchPapers = {"8.5 x 11 in", "8.5 x 13 in", "8.5 x 14 in",
                                                    "11 x 17 in"};
// The row number is what m_nCasePageSize holds, so its meaning depends on the group: row 1 is A4
// here but 8.5 x 13 in above. Reordering rows changes the meaning of stored values.
constexpr std::array<const char*, 6> kMetricPapers = {"A5", "A4", "A3", "A2", "A1", "A0"};

// The page strings are held in the local 8-bit encoding. Passing the length keeps text after a
// zero byte.
QString FromBytes(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// The inverse of FromBytes for characters that the local encoding can hold.
std::string ToBytes(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// Goes through the component macros because COLORREF keeps red in its lowest byte, while Qt's
// packed colours keep blue there.
QColor ToQColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

/// A button that shows a colour and lets the user pick another.
class CColorButton : public QPushButton {
public:
    // The button holds its own copy of the colour. A pick changes just that copy and the button's
    // face; the page gets it from GetColor after the sheet's OK.
    CColorButton(COLORREF color, QWidget* parent) : QPushButton(parent), m_Color(color)
    {
        Paint();
        QObject::connect(this, &QPushButton::clicked, this, [this] {
            // Cancelling the colour dialog returns an invalid QColor, and the old colour stays.
            const QColor chosen = QColorDialog::getColor(ToQColor(m_Color), this);
            if (!chosen.isValid())
                return;
            m_Color = RGB(chosen.red(), chosen.green(), chosen.blue());
            Paint();
        });
    }
    COLORREF GetColor() const { return m_Color; }

private:
    // name() gives the #rrggbb form that style sheets read, so RGB(255, 0, 0) is painted as
    // #ff0000.
    void Paint() { setStyleSheet("background-color: " + ToQColor(m_Color).name()); }

    COLORREF m_Color;
};

// Builds all four tabs, runs the window modally and copies the results back. Each widget is made
// with a parent below the window, so they are all destroyed with it on return; the copying must
// therefore happen before the function ends.
int RunSheet(CDefaultSheet& sheet, int startPage)
{
    // Without a QApplication no widget may be made, so the sheet reports a cancel and leaves the
    // pages as they were.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    QDialog window(QApplication::activeWindow());
    window.setWindowTitle(FromBytes(sheet.GetCaption()));
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget(&window);
    layout->addWidget(tabs);

    // General.
    CGeneralPage& general = sheet.m_GeneralPage;
    auto* generalPage = new QWidget(tabs);
    auto* generalForm = new QFormLayout(generalPage);
    auto* unit = new QComboBox(generalPage);
    for (const char* name : kUnitNames)
        unit->addItem(QString::fromLatin1(name));
    unit->setCurrentIndex(general.m_nMeasureIndex);
    auto* group = new QComboBox(generalPage);
    group->addItem(QStringLiteral("Typed size"), 0);
    group->addItem(QStringLiteral("Inch papers"), 1);
    group->addItem(QStringLiteral("Metric papers"), 2);
    // The rows stand in the order of their data values, so the stored group doubles as the row.
    // Another value, say 5, selects "Typed size", and OK then stores 0.
    group->setCurrentIndex(general.m_nPageSizeIndex == 1 || general.m_nPageSizeIndex == 2
                               ? general.m_nPageSizeIndex
                               : 0);
    auto* paper = new QComboBox(generalPage);
    // Rebuilds the size list for the chosen group; "Typed size" leaves it empty. It captures the
    // two pointers by value because it outlives this statement as a slot.
    const auto fillPapers = [paper, group] {
        paper->clear();
        if (group->currentData().toInt() == 1) {
            for (const char* name : kInchPapers)
                paper->addItem(QString::fromLatin1(name));
        } else if (group->currentData().toInt() == 2) {
            for (const char* name : kMetricPapers)
                paper->addItem(QString::fromLatin1(name));
        }
    };
    // The rows must exist before one can be selected: group 2 with m_nCasePageSize 1 fills in the
    // metric papers and then picks A4. The slot is connected last, so it runs just for later group
    // changes, after which the new list starts at its first row.
    fillPapers();
    paper->setCurrentIndex(general.m_nCasePageSize);
    QObject::connect(group, &QComboBox::currentIndexChanged, paper, fillPapers);
    auto* width = new QLineEdit(FromBytes(general.m_strPageWidth), generalPage);
    auto* height = new QLineEdit(FromBytes(general.m_strPageHeight), generalPage);
    auto* snap = new QLineEdit(FromBytes(general.m_strSnapSensitive), generalPage);
    auto* templates = new QLineEdit(FromBytes(general.m_strPathTemplate), generalPage);
    // For display only: OK does not write this field back. The templates folder is edited on the
    // Folders tab, which has its own member for it.
    templates->setReadOnly(true);
    auto* templateFile = new QLineEdit(FromBytes(general.m_strTemplateFile), generalPage);
    auto* showStart = new QCheckBox(QStringLiteral("Show the start dialog"), generalPage);
    showStart->setChecked(general.m_bShowStartDlg != 0);
    auto* useTemplate =
        new QCheckBox(QStringLiteral("New drawings from the template"), generalPage);
    useTemplate->setChecked(general.m_bStartUsingTemplate != 0);
    generalForm->addRow(QStringLiteral("Measurement unit:"), unit);
    generalForm->addRow(QStringLiteral("Paper:"), group);
    generalForm->addRow(QStringLiteral("Size:"), paper);
    generalForm->addRow(QStringLiteral("Page width:"), width);
    generalForm->addRow(QStringLiteral("Page height:"), height);
    generalForm->addRow(QStringLiteral("Snap tolerance (pixels):"), snap);
    generalForm->addRow(QStringLiteral("Templates folder:"), templates);
    generalForm->addRow(QStringLiteral("Template file:"), templateFile);
    generalForm->addRow(showStart);
    generalForm->addRow(useTemplate);
    tabs->addTab(generalPage, QStringLiteral("General"));

    // Folders.
    CFoldersPage& folders = sheet.m_FoldersPage;
    auto* foldersPage = new QWidget(tabs);
    auto* foldersForm = new QFormLayout(foldersPage);
    auto* draw = new QLineEdit(FromBytes(folders.m_strPathDraw), foldersPage);
    auto* help = new QLineEdit(FromBytes(folders.m_strPathHelp), foldersPage);
    auto* library = new QLineEdit(FromBytes(folders.m_strPathLibrary), foldersPage);
    auto* templateFolder = new QLineEdit(FromBytes(folders.m_strPathTemplate), foldersPage);
    foldersForm->addRow(QStringLiteral("Drawings:"), draw);
    foldersForm->addRow(QStringLiteral("Help:"), help);
    foldersForm->addRow(QStringLiteral("Libraries:"), library);
    foldersForm->addRow(QStringLiteral("Templates:"), templateFolder);
    tabs->addTab(foldersPage, QStringLiteral("Folders"));

    // Internet.
    CInternetPage& internet = sheet.m_InternetPage;
    auto* internetPage = new QWidget(tabs);
    auto* internetForm = new QFormLayout(internetPage);
    auto* browser = new QLineEdit(FromBytes(internet.m_strPathBrowser), internetPage);
    // A placeholder is not part of the text, so a field left empty is written back as an empty
    // string.
    browser->setPlaceholderText(QStringLiteral("the desktop's web browser"));
    auto* searcher = new QLineEdit(FromBytes(internet.m_strInetSearcher), internetPage);
    internetForm->addRow(QStringLiteral("Browser:"), browser);
    internetForm->addRow(QStringLiteral("Search address:"), searcher);
    tabs->addTab(internetPage, QStringLiteral("Internet"));

    // View.
    CViewPage& view = sheet.m_ViewPage;
    auto* viewPage = new QWidget(tabs);
    auto* viewForm = new QFormLayout(viewPage);
    // Any nonzero flag shows as checked. The caller still has to add the returned box to the form.
    const auto box = [viewPage](const char* text, int checked) {
        auto* check = new QCheckBox(QString::fromLatin1(text), viewPage);
        check->setChecked(checked != 0);
        return check;
    };
    auto* docking = box("Library bar may dock", view.m_bLibDocking);
    auto* scrolling = box("Scroll at the window's edge while dragging", view.m_bAutoScrolling);
    auto* zoom = box("Zoom in to edit small text", view.m_bAutoZoomWhenEdit);
    auto* minChar = new QSpinBox(viewPage);
    // The range comes before the value because a spin box clamps to its current range, which by
    // default ends at 99: a stored 150 would be cut. A stored 0 shows as 1, and OK then saves 1.
    minChar->setRange(1, 200);
    minChar->setValue(view.m_nZoomMinCharSize);
    auto* grid = new CColorButton(view.m_GridColor, viewPage);
    auto* background = new CColorButton(view.m_AppColor, viewPage);
    auto* smart = box("Smart selection", view.m_bSmartSelection);
    viewForm->addRow(docking);
    viewForm->addRow(scrolling);
    viewForm->addRow(zoom);
    viewForm->addRow(QStringLiteral("Smallest character size:"), minChar);
    viewForm->addRow(QStringLiteral("Grid colour:"), grid);
    viewForm->addRow(QStringLiteral("Background colour:"), background);
    viewForm->addRow(smart);
    tabs->addTab(viewPage, QStringLiteral("View"));

    // A start page at or past the page count opens the General tab.
    tabs->setCurrentIndex(startPage >= 0 && startPage < CDefaultSheet::kPageCount ? startPage : 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    // Passes a function rather than a fixed id, so the id can follow the tab that is current when
    // it is called. The range check guards the array index, as currentIndex is -1 when there is no
    // tab.
    SetToolkitDialogHelp(&window, [tabs] { // ---- context help: the page shown
        const int page = tabs->currentIndex();
        return page >= 0 && page < CDefaultSheet::kPageCount
                   ? CDefaultSheet::kPageHelpIds[static_cast<std::size_t>(page)]
                   : DWORD{0};
    });
    // Cancelling or closing the window returns before any member is written, so edits on every tab
    // are dropped together, including colours already picked.
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;

    general.m_nMeasureIndex = unit->currentIndex();
    // Takes the group's data value rather than its row, the same number fillPapers tests.
    general.m_nPageSizeIndex = group->currentData().toInt();
    // The size list is empty for "Typed size" and its index is then -1; 0 is stored instead, so
    // the member stays a usable row number.
    general.m_nCasePageSize = paper->currentIndex() < 0 ? 0 : paper->currentIndex();
    // Width, height and snap tolerance go back as the text typed; nothing here turns them into
    // numbers.
    general.m_strPageWidth = ToBytes(width->text());
    general.m_strPageHeight = ToBytes(height->text());
    general.m_strSnapSensitive = ToBytes(snap->text());
    general.m_strTemplateFile = ToBytes(templateFile->text());
    // Check boxes are stored as exactly 1 or 0, so a flag that came in as another nonzero value
    // leaves as 1.
    general.m_bShowStartDlg = showStart->isChecked() ? 1 : 0;
    general.m_bStartUsingTemplate = useTemplate->isChecked() ? 1 : 0;
    folders.m_strPathDraw = ToBytes(draw->text());
    folders.m_strPathHelp = ToBytes(help->text());
    folders.m_strPathLibrary = ToBytes(library->text());
    folders.m_strPathTemplate = ToBytes(templateFolder->text());
    internet.m_strPathBrowser = ToBytes(browser->text());
    internet.m_strInetSearcher = ToBytes(searcher->text());
    view.m_bLibDocking = docking->isChecked() ? 1 : 0;
    view.m_bAutoScrolling = scrolling->isChecked() ? 1 : 0;
    view.m_bAutoZoomWhenEdit = zoom->isChecked() ? 1 : 0;
    view.m_nZoomMinCharSize = minChar->value();
    view.m_GridColor = grid->GetColor();
    view.m_AppColor = background->GetColor();
    view.m_bSmartSelection = smart->isChecked() ? 1 : 0;
    return IDOK;
}

} // namespace

// A negative start page becomes 0 before the cast, since -1 as a UINT would be 4294967295. The
// pages are added in the body because members are constructed after the base class; their order
// here must match the tabs in RunSheet.
CDefaultSheet::CDefaultSheet(std::string caption, CWnd* parent, int startPage)
    : CPropertySheet(caption, parent, startPage < 0 ? 0u : static_cast<UINT>(startPage))
{
    AddPage(&m_GeneralPage);
    AddPage(&m_FoldersPage);
    AddPage(&m_InternetPage);
    AddPage(&m_ViewPage);
}

CDefaultSheet::~CDefaultSheet() = default;

INT_PTR CDefaultSheet::DoModal()
{
    // Tests whether an answer exists, not its value, so an answer of 0 is also returned without
    // showing the window.
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunSheet(*this, static_cast<int>(m_nStartPage));
}

/*
 * Shows the option windows of the EPS and HTML exports and the list of written files as modal Qt
 * dialogs. DoModal first offers the dialog object to the hook; without an answer from there it
 * builds a window from the object's members and runs it. Both option windows get their range, size
 * and page controls from one builder and read the checked pages back through one reader. The
 * windows write to the members only after they were accepted, so cancelling one leaves the
 * caller's values as they were.
 */
#include "platform/dialogs/export_dlgs.h"

#include "platform/dialogs/dialog_window.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QColor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Upper limit in pixels for either side. It bounds the spin boxes and the values put into them, so
// a stored width of 20000 is shown as 16384 and comes back as 16384 after OK.
constexpr int kExportDlgMaxSide = 16384;

/// The controls both option dialogs share: what is drawn, the size and the pages.
struct CExportDlgCommon {
    // The button ids are the range values 0 to 2, so checkedId() can be stored as m_Range without
    // a translation.
    QButtonGroup* ranges = nullptr;
    QCheckBox* useZoom = nullptr;
    QCheckBox* useViewZoom = nullptr;
    QSpinBox* width = nullptr;
    QSpinBox* height = nullptr;
    QListWidget* pages = nullptr;
    // Created and connected by the builder but not placed in a layout: each window puts it where
    // its own arrangement needs it.
    QDialogButtonBox* buttons = nullptr;
};

// Fills the given layout from top to bottom with the range, size and page groups and returns
// pointers to the controls that are read later. The widgets belong to the window through their Qt
// parents, so the pointers hold only as long as the window does and nothing here is deleted by
// hand.
CExportDlgCommon BuildExportDlgCommon(QDialog& window, QVBoxLayout& options, int range,
                                      int useZoom, int useViewZoom, int width, int height,
                                      const std::vector<std::string>& pageNames)
{
    CExportDlgCommon controls;
    auto* rangeBox = new QGroupBox(QStringLiteral("Export"), &window);
    auto* rangeLayout = new QVBoxLayout(rangeBox);
    controls.ranges = new QButtonGroup(&window);
    const char* rangeTexts[] = {"The whole &page", "All &figures", "The &selection"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(rangeTexts[i]), rangeBox);
        button->setChecked(i == range);
        controls.ranges->addButton(button, i);
        rangeLayout->addWidget(button);
    }
    // A range outside 0 to 2 checks none of the buttons, and checkedId() would then give -1.
    // Falling back to button 1, the figures, makes sure that a valid range is read back.
    if (!controls.ranges->checkedButton())
        controls.ranges->button(1)->setChecked(true);
    options.addWidget(rangeBox);

    auto* sizeBox = new QGroupBox(QStringLiteral("Size"), &window);
    auto* sizeLayout = new QFormLayout(sizeBox);
    controls.useZoom = new QCheckBox(QStringLiteral("Size follows the &zoom"), sizeBox);
    controls.useZoom->setChecked(useZoom != 0);
    sizeLayout->addRow(controls.useZoom);
    controls.useViewZoom = new QCheckBox(QStringLiteral("Use the &view's zoom"), sizeBox);
    controls.useViewZoom->setChecked(useViewZoom != 0);
    sizeLayout->addRow(controls.useViewZoom);
    controls.width = new QSpinBox(sizeBox);
    controls.width->setRange(1, kExportDlgMaxSide);
    controls.width->setValue(std::clamp(width, 1, kExportDlgMaxSide));
    sizeLayout->addRow(QStringLiteral("&Width (pixels):"), controls.width);
    controls.height = new QSpinBox(sizeBox);
    controls.height->setRange(1, kExportDlgMaxSide);
    controls.height->setValue(std::clamp(height, 1, kExportDlgMaxSide));
    sizeLayout->addRow(QStringLiteral("&Height (pixels):"), controls.height);
    options.addWidget(sizeBox);

    auto* pageBox = new QGroupBox(QStringLiteral("Pages"), &window);
    auto* pageLayout = new QVBoxLayout(pageBox);
    controls.pages = new QListWidget(pageBox);
    controls.pages->setObjectName(QStringLiteral("pages"));
    for (const std::string& name : pageNames) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), controls.pages);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every page starts unchecked: what the caller's index array holds on entry is not shown.
        item->setCheckState(Qt::Unchecked);
    }
    // With a current row the keyboard can tick a page as soon as the list has the focus.
    if (controls.pages->count() > 0)
        controls.pages->setCurrentRow(0);
    pageLayout->addWidget(controls.pages);
    options.addWidget(pageBox);

    controls.buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(controls.buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(controls.buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);

    // OK needs a page; the size is typed only when it does not follow the zoom.
    const CExportDlgCommon shown = controls;
    // Captured by value because the connections call this after the builder has returned. The copy
    // holds only pointers, and the widgets behind them live as long as the window that the
    // connections are bound to.
    const auto refresh = [shown] {
        bool anyPage = false;
        for (int i = 0; i < shown.pages->count(); ++i)
            anyPage = anyPage || shown.pages->item(i)->checkState() == Qt::Checked;
        shown.buttons->button(QDialogButtonBox::Ok)->setEnabled(anyPage);
        shown.width->setEnabled(!shown.useZoom->isChecked());
        shown.height->setEnabled(!shown.useZoom->isChecked());
        // The view's zoom means something only while the size follows the zoom. A disabled control
        // keeps its state and is still read back after OK.
        shown.useViewZoom->setEnabled(shown.useZoom->isChecked());
    };
    // Connected after the list was filled, so adding the items does not run the refresh once per
    // page.
    QObject::connect(controls.pages, &QListWidget::itemChanged, &window, refresh);
    QObject::connect(controls.useZoom, &QCheckBox::toggled, &window, refresh);
    // Sets the first state by hand, as no signal has fired yet. No page is ticked at this point,
    // so OK starts out disabled.
    refresh();
    return controls;
}

/// The chosen pages into the caller's array, at most one per page; their count.
int ReadExportDlgPages(const CExportDlgCommon& controls, int* pages, int room)
{
    // The count is also the next free slot, so the indices are packed in page order: with pages 0
    // and 2 of three ticked, the array begins 0, 2 and the result is 2. Reaching the room ends the
    // loop before a write past the array. Without an array nothing is stored and the count stays
    // 0.
    int count = 0;
    for (int i = 0; i < controls.pages->count() && count < room; ++i) {
        if (controls.pages->item(i)->checkState() == Qt::Checked && pages)
            pages[count++] = i;
    }
    return count;
}

// Widgets need a QApplication. The cast gives null both when there is no application object and
// when there is one without widget support, and the windows then report IDCANCEL instead of being
// built.
bool ExportDlgHasWidgetApp()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Runs the EPS window: members into controls, the modal loop, then controls back into members. The
// steps after exec() run only on acceptance.
int RunEpsPropWindow(CEPSProp& dialog)
{
    if (!ExportDlgHasWidgetApp())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* options = new QVBoxLayout(&window);
    const CExportDlgCommon controls =
        BuildExportDlgCommon(window, *options, dialog.m_Range, dialog.m_UseZoom,
                             dialog.m_UseViewZoom, dialog.m_Width, dialog.m_Height,
                             dialog.m_PageNames);
    options->addWidget(controls.buttons);
    PrepareDialogWindow(window, "EPS Options", dialog.GetParentWnd());
    controls.pages->setFocus(); // choosing the pages is what OK waits for
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    dialog.m_Range = controls.ranges->checkedId();
    dialog.m_UseZoom = controls.useZoom->isChecked() ? 1 : 0;
    dialog.m_UseViewZoom = controls.useViewZoom->isChecked() ? 1 : 0;
    dialog.m_Width = controls.width->value();
    dialog.m_Height = controls.height->value();
    // The room is the number of page names, the same list the rows were made from, so each ticked
    // row has a slot if the caller sized the array by those names.
    dialog.m_PageCount = ReadExportDlgPages(controls, dialog.m_pPages,
                                            static_cast<int>(dialog.m_PageNames.size()));
    return IDOK;
}

// Works like the EPS window but with two columns: the shared groups on the left, the picture
// options and the buttons on the right.
int RunHtmlPropWindow(CHTMLProp& dialog)
{
    if (!ExportDlgHasWidgetApp())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* columns = new QHBoxLayout(&window);
    auto* options = new QVBoxLayout;
    columns->addLayout(options);
    const CExportDlgCommon controls =
        BuildExportDlgCommon(window, *options, dialog.m_Range, dialog.m_UseZoom,
                             dialog.m_UseViewZoom, dialog.m_Width, dialog.m_Height,
                             dialog.m_PageNames);

    auto* pictureBox = new QGroupBox(QStringLiteral("Pictures"), &window);
    auto* pictureLayout = new QFormLayout(pictureBox);
    auto* format = new QComboBox(pictureBox);
    format->addItems({QStringLiteral("GIF"), QStringLiteral("JPEG"), QStringLiteral("PNG")});
    // The order of the entries is the meaning of m_ImageFormat, as the index is stored directly.
    // The clamp turns a value outside 0 to 2 into the nearest entry, so the box is never left
    // without a choice.
    format->setCurrentIndex(std::clamp(dialog.m_ImageFormat, 0, 2));
    pictureLayout->addRow(QStringLiteral("&Format:"), format);
    auto* quality = new QSpinBox(pictureBox);
    quality->setRange(0, 100);
    quality->setValue(std::clamp(dialog.m_JpegQuality, 0, 100));
    pictureLayout->addRow(QStringLiteral("JPEG &quality:"), quality);
    // Holds the colour while the window is open. The lambdas below refer to this local, which
    // works because exec() returns before the function ends. White, RGB(255, 255, 255), appears on
    // the button as #FFFFFF.
    QColor background(GetRValue(dialog.m_Background), GetGValue(dialog.m_Background),
                      GetBValue(dialog.m_Background));
    auto* colour = new QPushButton(pictureBox);
    const auto showColour = [colour, &background] {
        colour->setText(background.name(QColor::HexRgb).toUpper());
    };
    showColour();
    QObject::connect(colour, &QPushButton::clicked, &window, [&window, &background, showColour] {
        const QColor chosen = QColorDialog::getColor(background, &window);
        // The colour dialog returns an invalid colour when it is cancelled; the earlier choice
        // then stays.
        if (chosen.isValid()) {
            background = chosen;
            showColour();
        }
    });
    pictureLayout->addRow(QStringLiteral("&Background:"), colour);
    auto* imageMap = new QCheckBox(QStringLiteral("Image &map of the figures' links"), pictureBox);
    imageMap->setChecked(dialog.m_ImageMap != 0);
    pictureLayout->addRow(imageMap);
    auto* buttons = new QCheckBox(QStringLiteral("&Back and Next buttons"), pictureBox);
    buttons->setChecked(dialog.m_Buttons != 0);
    pictureLayout->addRow(buttons);
    // Quality applies to JPEG alone, which is index 1. For the other formats the field is greyed
    // but its value is kept and still stored after OK.
    const auto refreshQuality = [quality, format] { quality->setEnabled(format->currentIndex() == 1); };
    QObject::connect(format, &QComboBox::currentIndexChanged, &window, refreshQuality);
    refreshQuality();
    auto* right = new QVBoxLayout;
    right->addWidget(pictureBox);
    // The stretch takes the spare height, which keeps the buttons at the bottom of the column.
    right->addStretch(1);
    right->addWidget(controls.buttons);
    columns->addLayout(right);

    PrepareDialogWindow(window, "HTML Options", dialog.GetParentWnd());
    controls.pages->setFocus(); // choosing the pages is what OK waits for
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    dialog.m_Range = controls.ranges->checkedId();
    dialog.m_UseZoom = controls.useZoom->isChecked() ? 1 : 0;
    dialog.m_UseViewZoom = controls.useViewZoom->isChecked() ? 1 : 0;
    dialog.m_Width = controls.width->value();
    dialog.m_Height = controls.height->value();
    dialog.m_ImageFormat = format->currentIndex();
    dialog.m_JpegQuality = quality->value();
    // Goes through the separate channels because a COLORREF keeps red in its lowest byte, unlike
    // Qt's packed colour value.
    dialog.m_Background = RGB(background.red(), background.green(), background.blue());
    dialog.m_ImageMap = imageMap->isChecked() ? 1 : 0;
    dialog.m_Buttons = buttons->isChecked() ? 1 : 0;
    dialog.m_PageCount = ReadExportDlgPages(controls, dialog.m_pPages,
                                            static_cast<int>(dialog.m_PageNames.size()));
    return IDOK;
}

// Only asks a question: nothing is written to the dialog, and IDOK tells the caller that Open was
// chosen.
int RunHtmlResultWindow(CHTMLResultDlg& dialog)
{
    if (!ExportDlgHasWidgetApp())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("These files were written:"), &window));
    auto* files = new QPlainTextEdit(&window);
    files->setObjectName(QStringLiteral("files"));
    files->setReadOnly(true);
    files->setLineWrapMode(QPlainTextEdit::NoWrap);
    QString text = QString::fromStdString(dialog.m_Text);
    // Changes only the copy that is shown; m_Text keeps its "\r\n" separators.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    files->setPlainText(text);
    files->setMinimumSize(480, 200);
    layout->addWidget(files);
    layout->addWidget(new QLabel(QStringLiteral("Open the first page in the browser?"), &window));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    // The new captions leave the button roles alone, so Open still accepts and Close still
    // rejects.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Open"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Close"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    PrepareDialogWindow(window, "HTML Export", dialog.GetParentWnd());
    return window.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

} // namespace

// An answer from the hook is returned as it is and no window is opened, so this path needs no
// QApplication. The hook receives the object itself along with its class name.
INT_PTR CEPSProp::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunEpsPropWindow(*this);
}

// Asks the hook before the window, in the same order as the EPS dialog.
INT_PTR CHTMLProp::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunHtmlPropWindow(*this);
}

// Here too the hook comes first; without its answer, the result depends on the button pressed.
INT_PTR CHTMLResultDlg::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunHtmlResultWindow(*this);
}

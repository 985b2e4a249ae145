/*
 * Runs two modal windows, one for line properties and one for fill and shadow, and writes the
 * results back into the dialog objects. DoModal asks CDialogHook first and builds a window only
 * when it gives no answer. The Run functions fill the tabs from the dialog's members, run the
 * window through ExecFormatWindow, and on OK pass the fields through TakeFormatValue, which
 * updates a member and its changed flag together. On Cancel the members and flags stay as they
 * were.
 */
#include "platform/dialogs/format_dlgs.h"

#include "platform/dialogs/dialog_window.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <optional>

namespace {

constexpr int kFormatSwatch = 16;
// Highest pattern number taken from the table. Table entry 0 is pattern 2, so at most 38 - 1 = 37
// entries are used, and entry 36 becomes pattern 38.
constexpr int kFormatLastPattern = 38;

QColor FormatColorOf(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

/// A list of the table's colours, each with its swatch and number, at the current index.
QComboBox* MakeFormatColorCombo(QWidget* parent, const COLORREF* colors, int count, int current)
{
    auto* combo = new QComboBox(parent);
    // A null table gives an empty list, which the callers detect with count() > 0. Otherwise each
    // entry's index equals its colour number.
    const int shown = colors ? std::clamp(count, 0, 256) : 0;
    for (int i = 0; i < shown; ++i) {
        QPixmap swatch(kFormatSwatch, kFormatSwatch);
        swatch.fill(FormatColorOf(colors[i]));
        combo->addItem(QIcon(swatch), QString::number(i), i);
    }
    combo->setCurrentIndex(std::clamp(current, 0, std::max(shown - 1, 0)));
    return combo;
}

/// The fill patterns 0 (none), 1 (solid) and those of the table, each with its sample.
QComboBox* MakeFormatPatternCombo(QWidget* parent, const WORD* patterns, int count, int current)
{
    auto* combo = new QComboBox(parent);
    combo->addItem(QStringLiteral("None"), 0);
    QPixmap solid(kFormatSwatch, kFormatSwatch);
    solid.fill(Qt::black);
    combo->addItem(QIcon(solid), QStringLiteral("Solid"), 1);
    const int table = patterns ? std::clamp(count, 0, kFormatLastPattern - 1) : 0;
    for (int p = 0; p < table; ++p) {
        QPixmap sample(kFormatSwatch, kFormatSwatch);
        sample.fill(Qt::white);
        QPainter painter(&sample);
        for (int y = 0; y < kFormatSwatch; ++y) {
            // Each pattern takes eight WORDs, one per row, with the pixels in the low byte. The
            // 16-pixel sample repeats the 8 by 8 cell twice each way: for entry 1, y = 10 reads
            // patterns[1 * 8 + 2], the third row.
            const int row = patterns[p * 8 + y % 8] & 0xFF;
            for (int x = 0; x < kFormatSwatch; ++x) {
                // The top bit is the leftmost pixel. A row of 0x7F has only that bit clear, so it
                // draws points at x = 0 and x = 8.
                if ((row & (0x80 >> (x % 8))) == 0)
                    painter.drawPoint(x, y); // a 0 bit is a foreground pixel
            }
        }
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        combo->addItem(QIcon(sample), QString::number(p + 2), p + 2);
    }
    // A pattern the list does not offer (a shaded one) stays as it is unless the user picks.
    if (combo->findData(current) < 0)
        combo->addItem(QString::number(current), current);
    // Looked up by data, since an added entry's index need not equal its number: 45 after a full
    // list of 0 to 38 sits at index 39.
    combo->setCurrentIndex(combo->findData(current));
    return combo;
}

QSpinBox* MakeFormatSpin(QWidget* parent, int low, int high, int value)
{
    auto* spin = new QSpinBox(parent);
    // The range comes first, because a new spin box stops at 99 and would cut a larger value.
    spin->setRange(low, high);
    spin->setValue(std::clamp(value, low, high));
    return spin;
}

/// A tab with a form of rows.
QFormLayout* AddFormatTab(QTabWidget& tabs, const char* title)
{
    auto* page = new QWidget(&tabs);
    // The callers create their fields with the window as parent; adding them to this form moves
    // them to the page, which the tab widget owns.
    auto* form = new QFormLayout(page);
    tabs.addTab(page, QString::fromLatin1(title));
    return form;
}

bool CanShowFormatDialog()
{
    // The cast gives null both for a missing application object and for a plain QCoreApplication,
    // neither of which can carry widgets.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

/// Runs the window with its tabs and OK and Cancel; TRUE for OK.
bool ExecFormatWindow(QDialog& window, QTabWidget* tabs, int startTab, const char* title,
                      const CWnd* owner)
{
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    // At least one tab must have been added by now, because std::clamp needs an upper bound that
    // is not below 0.
    tabs->setCurrentIndex(std::clamp(startTab, 0, tabs->count() - 1));
    PrepareDialogWindow(window, title, owner);
    return window.exec() == QDialog::Accepted;
}

/// Takes the chosen value; it counts as changed when it differs from the one shown.
void TakeFormatValue(int& member, BOOL& changed, int chosen)
{
    // The comparison has to come before the assignment. With 4 stored, choosing 8 gives TRUE and
    // stores 8; choosing 4 gives FALSE, which also clears a flag left from an earlier run.
    changed = chosen != member ? TRUE : FALSE;
    member = chosen;
}

int RunLinepropDialog(CLinepropDlg& dialog)
{
    if (!CanShowFormatDialog())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* tabs = new QTabWidget(&window);
    QFormLayout* general = AddFormatTab(*tabs, "&Line");
    QSpinBox* width = MakeFormatSpin(&window, 0, 500, dialog.m_LineWidth);
    general->addRow(QStringLiteral("&Width:"), width);
    QComboBox* color =
        MakeFormatColorCombo(&window, dialog.m_pColors, dialog.m_nColors, dialog.m_LineColor);
    general->addRow(QStringLiteral("&Colour:"), color);
    QSpinBox* begin = MakeFormatSpin(&window, 0, 60, dialog.m_BeginArrow);
    general->addRow(QStringLiteral("&Begin:"), begin);
    QSpinBox* end = MakeFormatSpin(&window, 0, 60, dialog.m_EndArrow);
    general->addRow(QStringLiteral("&End:"), end);
    QSpinBox* size = MakeFormatSpin(&window, 0, 4, dialog.m_ArrowSize);
    general->addRow(QStringLiteral("&Size of the ends:"), size);
    QFormLayout* styleTab = AddFormatTab(*tabs, "&Style");
    QSpinBox* style = MakeFormatSpin(&window, 0, 16, dialog.m_LineStyle);
    // The text replaces the number only at the minimum, so style 0 shows it and is still read back
    // as 0.
    style->setSpecialValueText(QStringLiteral("No line"));
    styleTab->addRow(QStringLiteral("S&tyle:"), style);
    // The width tab offers the palette's widths; a choice goes into the width field.
    QFormLayout* widthTab = AddFormatTab(*tabs, "W&idths");
    auto* presets = new QComboBox(&window);
    for (const int preset : {1, 4, 8, 12, 16, 20, 24, 28})
        presets->addItem(QString::number(preset), preset);
    // A width with no preset, such as 5, gives -1 from findData and shows the first preset. The
    // width field still holds 5, and only that field is read after OK.
    presets->setCurrentIndex(std::max(presets->findData(dialog.m_LineWidth), 0));
    // The activated signal comes from a user's pick and not from setCurrentIndex, so opening the
    // window does not overwrite the width. Picking the entry already shown sends it too.
    QObject::connect(presets, &QComboBox::activated, &window, [presets, width](int index) {
        width->setValue(presets->itemData(index).toInt());
    });
    widthTab->addRow(QStringLiteral("&Width:"), presets);
    // The width field takes what the user types first.
    QTimer::singleShot(0, width, [width, tabs] {
        if (tabs->currentIndex() != 0)
            return;
        width->setFocus(Qt::OtherFocusReason);
        width->selectAll();
    });
    if (!ExecFormatWindow(window, tabs, dialog.m_StartTab, "Line", dialog.GetParentWnd()))
        return IDCANCEL;
    TakeFormatValue(dialog.m_LineStyle, dialog.m_bLineStyleChanged, style->value());
    TakeFormatValue(dialog.m_LineWidth, dialog.m_bLineWidthChanged, width->value());
    if (color->count() > 0)
        TakeFormatValue(dialog.m_LineColor, dialog.m_bLineColorChanged, color->currentIndex());
    TakeFormatValue(dialog.m_BeginArrow, dialog.m_bBeginArrowChanged, begin->value());
    TakeFormatValue(dialog.m_EndArrow, dialog.m_bEndArrowChanged, end->value());
    TakeFormatValue(dialog.m_ArrowSize, dialog.m_bArrowSizeChanged, size->value());
    return IDOK;
}

int RunFillShadowDialog(CFillShadowDlg& dialog)
{
    if (!CanShowFormatDialog())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* tabs = new QTabWidget(&window);
    const COLORREF* colors = dialog.m_pColors;
    const int count = dialog.m_nColors;
    QFormLayout* fill = AddFormatTab(*tabs, "&Fill");
    QComboBox* foreground = MakeFormatColorCombo(&window, colors, count, dialog.m_FillForegnd);
    fill->addRow(QStringLiteral("&Foreground:"), foreground);
    QComboBox* background = MakeFormatColorCombo(&window, colors, count, dialog.m_FillBackgnd);
    fill->addRow(QStringLiteral("&Background:"), background);
    QFormLayout* patternTab = AddFormatTab(*tabs, "&Pattern");
    QComboBox* pattern = MakeFormatPatternCombo(&window, dialog.m_pPatterns, dialog.m_nPatterns,
                                                dialog.m_FillPattern);
    patternTab->addRow(QStringLiteral("&Pattern:"), pattern);
    QFormLayout* shadow = AddFormatTab(*tabs, "&Shadow");
    QComboBox* shadowPattern = MakeFormatPatternCombo(&window, dialog.m_pPatterns,
                                                      dialog.m_nPatterns, dialog.m_ShadowPattern);
    shadow->addRow(QStringLiteral("P&attern:"), shadowPattern);
    QComboBox* shadowFore = MakeFormatColorCombo(&window, colors, count, dialog.m_ShadowForegnd);
    shadow->addRow(QStringLiteral("F&oreground:"), shadowFore);
    QComboBox* shadowBack = MakeFormatColorCombo(&window, colors, count, dialog.m_ShadowBackgnd);
    shadow->addRow(QStringLiteral("Bac&kground:"), shadowBack);
    if (!ExecFormatWindow(window, tabs, dialog.m_StartTab, "Fill and Shadow",
                          dialog.GetParentWnd()))
        return IDCANCEL;
    // The four colour lists come from the same table, so one count stands for all. When they are
    // empty, the colour members and their flags are not touched.
    if (foreground->count() > 0) {
        TakeFormatValue(dialog.m_FillForegnd, dialog.m_bFillForegndChanged,
                        foreground->currentIndex());
        TakeFormatValue(dialog.m_FillBackgnd, dialog.m_bFillBackgndChanged,
                        background->currentIndex());
        TakeFormatValue(dialog.m_ShadowForegnd, dialog.m_bShadowForegndChanged,
                        shadowFore->currentIndex());
        TakeFormatValue(dialog.m_ShadowBackgnd, dialog.m_bShadowBackgndChanged,
                        shadowBack->currentIndex());
    }
    // Patterns are read by the entry's data, unlike the colours, because an added entry's index
    // can differ from its number.
    TakeFormatValue(dialog.m_FillPattern, dialog.m_bFillPatternChanged,
                    pattern->currentData().toInt());
    TakeFormatValue(dialog.m_ShadowPattern, dialog.m_bShadowPatternChanged,
                    shadowPattern->currentData().toInt());
    return IDOK;
}

} // namespace

INT_PTR CLinepropDlg::DoModal()
{
    // No QApplication is needed when the hook answers, since the check for one is made only on the
    // way to the window.
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunLinepropDialog(*this);
}

INT_PTR CFillShadowDlg::DoModal()
{
    // The hook must be asked before the window is run, because exec would block until a user
    // closed it.
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunFillShadowDialog(*this);
}

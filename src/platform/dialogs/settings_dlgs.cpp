/*
 * Runs two modal dialogs, one for snap and glue switches and one for a colour table, as Qt widgets
 * built anew on each call. Each DoModal first takes an answer from CDialogHook if there is one,
 * then gives IDCANCEL without a QApplication, and otherwise shows the window. Edits stay in the
 * widgets or a local array until the window is accepted. SetEntry changes the same palette without
 * a window.
 */
#include "platform/dialogs/settings_dlgs.h"

#include "platform/dialogs/dialog_window.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QColor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <array>
#include <utility>
#include <vector>

namespace {

bool CanShowSettingsDialog()
{
    // The cast yields null without an instance and also for a plain QCoreApplication, under which
    // creating a widget would abort the program.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void AddSettingsDialogButtons(QDialog& window, QVBoxLayout& layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout.addWidget(buttons);
}

QColor PaletteCellColor(COLORREF color)
{
    // COLORREF keeps red in its low byte, unlike a QRgb, so the channels are passed one by one:
    // 0x000000FF becomes #ff0000, not blue.
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

void PaintPaletteCell(QPushButton& cell, COLORREF color)
{
    cell.setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #808080;")
                           .arg(PaletteCellColor(color).name()));
}

} // namespace

INT_PTR CSnapDialog::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    if (!CanShowSettingsDialog())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    const auto box = [&window](const char* text, int value, QWidget* parent) {
        auto* check = new QCheckBox(QString::fromLatin1(text), parent ? parent : &window);
        check->setChecked(value != 0);
        return check;
    };
    QCheckBox* snap = box("&Snap", m_bSnap, nullptr);
    QCheckBox* glue = box("&Glue", m_bGlue, nullptr);
    layout->addWidget(snap);
    layout->addWidget(glue);
    auto* targets = new QGroupBox(QStringLiteral("Snap to"), &window);
    auto* grid = new QGridLayout(targets);
    // One table pairs each label with its member, and serves both the filling of the boxes and the
    // writing back after OK.
    const std::array<std::pair<const char*, int*>, 7> options{{
        {"&Ruler subdivisions", &m_bSnapToRuler},
        {"G&rid", &m_bSnapToGrid},
        {"Shape &geometry", &m_bSnapToGeometry},
        {"G&uides", &m_bSnapToGuides},
        {"Selection &handles", &m_bSnapToHandles},
        {"Shape &vertices", &m_bSnapToVertices},
        {"&Connection points", &m_bSnapToConnectionPoints},
    }};
    std::vector<QCheckBox*> checks;
    for (std::size_t i = 0; i < options.size(); ++i) {
        QCheckBox* check = box(options[i].first, *options[i].second, targets);
        // Fills columns of four from the top: i = 5 lands in row 1, column 1.
        grid->addWidget(check, static_cast<int>(i % 4), static_cast<int>(i / 4));
        checks.push_back(check);
    }
    // Index 3 is the guides line of options, so a reordered table needs a new index here. The
    // greyed box keeps its tick, and OK writes it back.
    checks[3]->setEnabled(m_bGuidesAvailable != 0);
    // The targets count only while snapping is on.
    targets->setEnabled(snap->isChecked());
    // toggled fires only on a change, hence the state set by hand above. Enabling the group does
    // not enable a guides box that was disabled by its own call.
    QObject::connect(snap, &QCheckBox::toggled, targets, &QWidget::setEnabled);
    layout->addWidget(targets);
    AddSettingsDialogButtons(window, *layout);
    PrepareDialogWindow(window, "Snap & Glue", GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    m_bSnap = snap->isChecked() ? 1 : 0;
    m_bGlue = glue->isChecked() ? 1 : 0;
    for (std::size_t i = 0; i < options.size(); ++i)
        *options[i].second = checks[i]->isChecked() ? 1 : 0;
    return IDOK;
}

CPaletteDlg::CPaletteDlg(CWnd* parent)
    : CDialog(0, parent), m_pPalette(std::make_unique<CPaletteWeb>())
{
}

CPaletteDlg::~CPaletteDlg() = default;

void CPaletteDlg::SetEntry(int index, COLORREF color)
{
    if (index < 0 || index >= CPaletteWeb::kColorCount)
        return;
    // The palette is set as a whole table, so the other entries are read out first and handed back
    // with the new one.
    std::array<COLORREF, CPaletteWeb::kColorCount> colors{};
    for (int i = 0; i < CPaletteWeb::kColorCount; ++i)
        colors[static_cast<std::size_t>(i)] = m_pPalette->GetColorValue(i);
    colors[static_cast<std::size_t>(index)] = color;
    m_pPalette->SetColors(colors.data(), CPaletteWeb::kColorCount);
}

INT_PTR CPaletteDlg::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    if (!CanShowSettingsDialog())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    // The entries are edited on a copy: Cancel leaves the palette as it came.
    std::array<COLORREF, CPaletteWeb::kColorCount> colors{};
    for (int i = 0; i < CPaletteWeb::kColorCount; ++i)
        colors[static_cast<std::size_t>(i)] = m_pPalette->GetColorValue(i);
    for (int i = 0; i < CPaletteWeb::kColorCount; ++i) {
        auto* cell = new QPushButton(&window);
        cell->setFixedSize(18, 18);
        cell->setToolTip(QString::number(i));
        PaintPaletteCell(*cell, colors[static_cast<std::size_t>(i)]);
        // A disabled button sends no clicks, so with m_bEditColors at 0 the table can only be
        // looked at.
        cell->setEnabled(m_bEditColors != 0);
        // colors and window are captured by reference, which holds because exec returns before
        // they leave scope; cell and i differ on each turn and must be copied.
        QObject::connect(cell, &QPushButton::clicked, &window, [&colors, &window, cell, i] {
            COLORREF& entry = colors[static_cast<std::size_t>(i)];
            const QColor chosen = QColorDialog::getColor(PaletteCellColor(entry), &window);
            // A cancelled colour dialog gives an invalid colour; the entry then stays.
            if (!chosen.isValid())
                return;
            entry = RGB(static_cast<BYTE>(chosen.red()), static_cast<BYTE>(chosen.green()),
                        static_cast<BYTE>(chosen.blue()));
            PaintPaletteCell(*cell, entry);
        });
        // Sixteen to a row: entry 37 sits in row 2, column 5.
        grid->addWidget(cell, i / 16, i % 16);
    }
    layout->addLayout(grid);
    AddSettingsDialogButtons(window, *layout);
    PrepareDialogWindow(window, "Color Palette", GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    m_pPalette->SetColors(colors.data(), CPaletteWeb::kColorCount);
    return IDOK;
}

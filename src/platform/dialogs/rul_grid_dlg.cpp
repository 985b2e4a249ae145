/*
 * Asks for the grid settings of a drawing view in a modal Qt dialog built anew for each run.
 * DoModal first offers the question to the dialog hook and builds widgets only when the hook gives
 * no answer. The widgets are filled from the members of CRulGridDlg, and the members are written
 * back only after OK, so a cancelled run leaves them as they were.
 */
#include "platform/dialogs/rul_grid_dlg.h"

#include "platform/dialogs/dialog_window.h"
#include "platform/framework/program_text.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// The index in the list is the density itself, so the order of the items must stay 0 fine, 1
// normal, 2 coarse. A value outside is brought to the nearest end: 5 selects Coarse, -1 selects
// Fine.
QComboBox* MakeGridDensityBox(QWidget* parent, int density)
{
    auto* box = new QComboBox(parent);
    box->addItems({QStringLiteral("Fine"), QStringLiteral("Normal"), QStringLiteral("Coarse")});
    box->setCurrentIndex(std::clamp(density, 0, 2));
    return box;
}

int RunRulGridDialog(CRulGridDlg& dialog)
{
    // Widgets can't be made without a QApplication, so such a run counts as cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    auto* form = new QFormLayout;
    auto* variable = new QCheckBox(QStringLiteral("&Variable grid"), &window);
    variable->setChecked(dialog.m_bVariableGrid != 0);
    form->addRow(variable);
    QComboBox* densityX = MakeGridDensityBox(&window, dialog.m_nDensityX);
    form->addRow(QStringLiteral("Density &horizontal:"), densityX);
    QComboBox* densityY = MakeGridDensityBox(&window, dialog.m_nDensityY);
    form->addRow(QStringLiteral("Density v&ertical:"), densityY);
    auto* spacingX = new QLineEdit(ProgramText(dialog.m_strSpacingX), &window);
    form->addRow(QStringLiteral("&Spacing horizontal:"), spacingX);
    auto* spacingY = new QLineEdit(ProgramText(dialog.m_strSpacingY), &window);
    form->addRow(QStringLiteral("S&pacing vertical:"), spacingY);
    auto* originX = new QLineEdit(ProgramText(dialog.m_strOriginX), &window);
    form->addRow(QStringLiteral("&Origin X:"), originX);
    auto* originY = new QLineEdit(ProgramText(dialog.m_strOriginY), &window);
    form->addRow(QStringLiteral("O&rigin Y:"), originY);
    auto* print = new QCheckBox(QStringLiteral("Print the &grid"), &window);
    print->setChecked(dialog.m_bPrintGrid != 0);
    form->addRow(print);
    layout->addLayout(form);
    // The fixed spacing serves only without the automatic grid, the densities only with it.
    const auto enableFields = [&] {
        const bool automatic = variable->isChecked();
        densityX->setEnabled(automatic);
        densityY->setEnabled(automatic);
        spacingX->setEnabled(!automatic);
        spacingY->setEnabled(!automatic);
    };
    QObject::connect(variable, &QCheckBox::toggled, &window, enableFields);
    // The check box got its state before the connection was made, so no signal has set the fields
    // yet; this call brings them into line before the window shows.
    enableFields();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    PrepareDialogWindow(window, "Grid", dialog.GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    // Disabled fields are read back as well: with the automatic grid on, the spacing texts return
    // as they last stood in their fields. The texts are taken over as typed, and no number is
    // parsed here.
    dialog.m_bVariableGrid = variable->isChecked() ? 1 : 0;
    dialog.m_bPrintGrid = print->isChecked() ? 1 : 0;
    dialog.m_nDensityX = densityX->currentIndex();
    dialog.m_nDensityY = densityY->currentIndex();
    dialog.m_strSpacingX = FromProgramText(spacingX->text());
    dialog.m_strSpacingY = FromProgramText(spacingY->text());
    dialog.m_strOriginX = FromProgramText(originX->text());
    dialog.m_strOriginY = FromProgramText(originY->text());
    return IDOK;
}

} // namespace

INT_PTR CRulGridDlg::DoModal()
{
    // The hook comes before any widget work, so an answer from it also serves a run without a
    // QApplication. It receives this object and can fill the members itself.
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunRulGridDialog(*this);
}

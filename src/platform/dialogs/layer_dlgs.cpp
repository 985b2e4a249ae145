/*
 * Runs two layer dialogs, one that picks a layer for the selection and one that edits the layer
 * records. Both DoModal methods let the dialog hook answer first, then build a window from the
 * members and write the results back only on OK. The layer choice skips locked layers, so its list
 * rows differ from layer numbers and each row carries its own number. The properties dialog has
 * one grid row for each record added through AddLeyer, and rows and records share the same index.
 */
#include "platform/dialogs/layer_dlgs.h"

#include "platform/dialogs/dialog_window.h"
#include "platform/framework/program_text.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <optional>

namespace {

// Tells whether widgets can be created at all; both dialogs return IDCANCEL when they cannot.
bool CanShowLayerDialog()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Adds OK and Cancel and ties them to the window's result. The buttons go to the end of the
// layout, so this is called after the other contents have been added.
void AddLayerDialogButtons(QDialog& window, QVBoxLayout& layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout.addWidget(buttons);
}

/// Lists the unlocked layers; the choice is returned as a position among them.
int RunSetLayer(CSetLayerDlg& dialog)
{
    if (!CanShowLayerDialog())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("&Layer:"), &window));
    auto* list = new QListWidget(&window);
    for (int i = 0; i < CSetLayerDlg::kLayers; ++i) {
        // Leaving out locked layers shifts the rows: with layers 0 and 2 locked, row 0 is layer 1
        // and row 1 is layer 3.
        if (dialog.m_bLayerLocked[static_cast<std::size_t>(i)])
            continue;
        auto* item = new QListWidgetItem(
            ProgramText(dialog.m_strLayerNames[static_cast<std::size_t>(i)]), list);
        // List items cannot be edited by default; the flag lets the user rename a layer in place.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // Keeps the real layer number with the item, since the row alone no longer gives it.
        item->setData(Qt::UserRole, i);
        if (i == dialog.m_nLayer)
            list->setCurrentItem(item);
    }
    // No item is current yet if the incoming layer is locked or out of range; the first unlocked
    // layer is then preselected.
    if (!list->currentItem() && list->count() > 0)
        list->setCurrentRow(0);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &window, &QDialog::accept);
    layout->addWidget(list);
    AddLayerDialogButtons(window, *layout);
    PrepareDialogWindow(window, "Set Layer", dialog.GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    for (int row = 0; row < list->count(); ++row) {
        // Names go back by the stored layer number, not by row. Names of locked layers are not
        // listed and stay unchanged.
        const int layer = list->item(row)->data(Qt::UserRole).toInt();
        dialog.m_strLayerNames[static_cast<std::size_t>(layer)] =
            FromProgramText(list->item(row)->text());
    }
    // On input m_nLayer was a layer number; from here on it is a row. With layers 0 and 2 locked,
    // choosing layer 3 gives 1.
    dialog.m_nLayer = list->currentRow();
    return IDOK;
}

// Shows one line of controls for each layer record and, on OK, writes them into the records in
// place.
int RunLayerProperties(CLeydlgDlg& dialog)
{
    if (!CanShowLayerDialog())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new QGridLayout;
    const char* headings[] = {"Name", "Current", "Visible", "Locked", "Colour"};
    for (int column = 0; column < 5; ++column)
        grid->addWidget(new QLabel(QString::fromLatin1(headings[column]), &window), 0, column);
    auto* current = new QButtonGroup(&window);
    // Holds the controls of one layer until OK. The window owns them, so the pointers are valid
    // only while it exists.
    struct Row {
        QLineEdit* name;
        QCheckBox* visible;
        QCheckBox* locked;
        QCheckBox* useColor;
    };
    std::vector<Row> rows;
    for (int i = 0; i < dialog.GetLayerCount(); ++i) {
        const tagLayerProperty layer = dialog.GetLayer(i);
        Row row{new QLineEdit(ProgramText(layer.name), &window), new QCheckBox(&window),
                new QCheckBox(&window), new QCheckBox(&window)};
        auto* isCurrent = new QRadioButton(&window);
        isCurrent->setChecked(layer.bCurrent != FALSE);
        // The group makes the current layer a single choice across the rows, and the id ties each
        // button to its layer index.
        current->addButton(isCurrent, i);
        row.visible->setChecked(layer.bVisible != FALSE);
        row.locked->setChecked(layer.bLocked != FALSE);
        row.useColor->setChecked(layer.bUseColor != FALSE);
        // Grid row 0 holds the headings, so layer i stands in row i + 1.
        grid->addWidget(row.name, i + 1, 0);
        grid->addWidget(isCurrent, i + 1, 1);
        grid->addWidget(row.visible, i + 1, 2);
        grid->addWidget(row.locked, i + 1, 3);
        grid->addWidget(row.useColor, i + 1, 4);
        rows.push_back(row);
    }
    layout->addLayout(grid);
    AddLayerDialogButtons(window, *layout);
    PrepareDialogWindow(window, "Layer Properties", dialog.GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        // There is one row for each layer counted above, so the index is in range and the pointer
        // is not null.
        tagLayerProperty* layer = dialog.GetLayerToEdit(i);
        const Row& row = rows[static_cast<std::size_t>(i)];
        layer->name = FromProgramText(row.name->text());
        // Comparing with the one checked id marks at most one layer as current; if no button is
        // checked the id is -1 and no layer is marked.
        layer->bCurrent = current->checkedId() == i ? TRUE : FALSE;
        layer->bVisible = row.visible->isChecked() ? TRUE : FALSE;
        layer->bLocked = row.locked->isChecked() ? TRUE : FALSE;
        layer->bUseColor = row.useColor->isChecked() ? TRUE : FALSE;
    }
    return IDOK;
}

} // namespace

INT_PTR CSetLayerDlg::DoModal()
{
    // Any answer from the hook, 0 included, replaces the window.
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunSetLayer(*this);
}

// The order of the calls gives each layer its index, which GetLayer, GetLayerToEdit and the
// dialog's rows use.
void CLeydlgDlg::AddLeyer(const std::string& name, BOOL current, BOOL visible, BOOL locked,
                          BOOL useColor, COLORREF color)
{
    m_Layers.push_back(tagLayerProperty{name, current, visible, locked, useColor, color});
}

// Returns a copy, so changing the result does not change the dialog's record; GetLayerToEdit
// serves that purpose.
tagLayerProperty CLeydlgDlg::GetLayer(int index) const
{
    if (index < 0 || index >= GetLayerCount())
        return {};
    return m_Layers[static_cast<std::size_t>(index)];
}

// Points into the vector, or is null for an index outside it. A later AddLeyer may move the
// records and make the pointer invalid, so it should not be kept across one.
tagLayerProperty* CLeydlgDlg::GetLayerToEdit(int index)
{
    if (index < 0 || index >= GetLayerCount())
        return nullptr;
    return &m_Layers[static_cast<std::size_t>(index)];
}

INT_PTR CLeydlgDlg::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunLayerProperties(*this);
}

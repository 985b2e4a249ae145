/*
 * Runs four small modal dialogs over the pages of a drawing, all along the same path. Each DoModal
 * first asks CDialogHook and returns its answer as it stands; without one, a Run function builds a
 * Qt window from the dialog object's members and executes it. Members are written back only after
 * the window was accepted, so a cancelled dialog leaves them as the caller set them. The page
 * names and the order array belong to the caller and must stay valid until DoModal returns.
 */
#include "platform/dialogs/page_dlgs.h"

#include "platform/dialogs/dialog_window.h"
#include "platform/framework/program_text.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <optional>

namespace {

// Widgets need a QApplication. With no application object, or only a QCoreApplication, the cast
// gives null and the Run functions cancel before they construct a window.
bool CanShowPageDialog()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

/// OK and Cancel under the layout; OK accepts, Cancel rejects.
void AddPageDialogButtons(QDialog& window, QVBoxLayout& layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout.addWidget(buttons);
}

/// A list of the page names with the row selected.
QListWidget* PageNameList(QWidget& parent, int count, const std::string* names, int selected)
{
    auto* list = new QListWidget(&parent);
    // A null name array gives an empty list, whatever the count says.
    for (int i = 0; i < count && names; ++i)
        list->addItem(ProgramText(names[i]));
    // An index outside the list, such as -1 for no page, is passed over and no row is selected
    // here.
    if (selected >= 0 && selected < list->count())
        list->setCurrentRow(selected);
    return list;
}

int RunDeletePages(CDeletePagesDlg& dialog)
{
    if (!CanShowPageDialog())
        return IDCANCEL;
    // The window lives on the stack and owns the widgets made below as its children, so their
    // values must be copied out before this function returns.
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("&Page to delete:"), &window));
    QListWidget* list = PageNameList(window, dialog.m_nPages, dialog.m_pPageNames, dialog.m_nPage);
    layout->addWidget(list);
    auto* renumber = new QCheckBox(QStringLiteral("&Renumber the pages"), &window);
    renumber->setChecked(dialog.m_bRenumber != FALSE);
    layout->addWidget(renumber);
    AddPageDialogButtons(window, *layout);
    PrepareDialogWindow(window, "Delete Pages", dialog.GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    // Without a current row this is -1, the same value the member uses for no page.
    dialog.m_nPage = list->currentRow();
    dialog.m_bRenumber = renumber->isChecked() ? TRUE : FALSE;
    return IDOK;
}

// Lets the user move rows that each carry a former page index, then reads the indices back in row
// order. Starting from {0, 1, 2}, moving the last row up once gives {0, 2, 1}: the page that was
// third now goes to the second position.
int RunReorderPages(CReorderPageDlg& dialog)
{
    // m_pOrder is both the starting order and the place for the result, so there is nothing to
    // edit without it.
    if (!CanShowPageDialog() || !dialog.m_pOrder)
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    auto* row = new QHBoxLayout;
    auto* list = new QListWidget(&window);
    for (int i = 0; i < dialog.m_nPages && dialog.m_pPageNames; ++i) {
        // The rows follow the order passed in, not the page numbering. An entry out of range gets
        // an empty label but still keeps its value in the item, so it comes back unchanged.
        const int from = dialog.m_pOrder[i];
        auto* item = new QListWidgetItem(
            from >= 0 && from < dialog.m_nPages ? ProgramText(dialog.m_pPageNames[from])
                                                : QString(),
            list);
        item->setData(Qt::UserRole, from);
    }
    list->setCurrentRow(dialog.m_nCurPage);
    row->addWidget(list);
    auto* moves = new QVBoxLayout;
    auto* up = new QPushButton(QStringLiteral("Move &Up"), &window);
    auto* down = new QPushButton(QStringLiteral("Move &Down"), &window);
    moves->addWidget(up);
    moves->addWidget(down);
    moves->addStretch();
    row->addLayout(moves);
    layout->addLayout(row);
    // Moves the current row by one step; at either end of the list, or with no current row,
    // nothing happens.
    const auto move = [list](int step) {
        const int at = list->currentRow();
        const int to = at + step;
        if (at < 0 || to < 0 || to >= list->count())
            return;
        // takeItem shortens the list before the insertion, so `to` is already the final row: row 0
        // of three, moved down, is inserted at 1 between the other two. Selecting it again lets
        // repeated clicks carry the same page further.
        QListWidgetItem* item = list->takeItem(at);
        list->insertItem(to, item);
        list->setCurrentRow(to);
    };
    QObject::connect(up, &QPushButton::clicked, &window, [move] { move(-1); });
    QObject::connect(down, &QPushButton::clicked, &window, [move] { move(1); });
    auto* renumber = new QCheckBox(QStringLiteral("&Renumber the pages"), &window);
    renumber->setChecked(dialog.m_bRenumber != FALSE);
    layout->addWidget(renumber);
    AddPageDialogButtons(window, *layout);
    PrepareDialogWindow(window, "Reorder Pages", dialog.GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    // The second bound keeps the writes within the caller's m_nPages entries. With null page names
    // the list is empty and the order stays as it was.
    for (int i = 0; i < list->count() && i < dialog.m_nPages; ++i)
        dialog.m_pOrder[i] = list->item(i)->data(Qt::UserRole).toInt();
    dialog.m_bRenumber = renumber->isChecked() ? TRUE : FALSE;
    return IDOK;
}

int RunPageProperty(CPagePropertyDlg& dialog)
{
    if (!CanShowPageDialog())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("&Name:"), &window));
    auto* name = new QLineEdit(ProgramText(dialog.m_strName), &window);
    name->setMinimumWidth(name->fontMetrics().averageCharWidth() * 30);
    name->selectAll();
    layout->addWidget(name);
    AddPageDialogButtons(window, *layout);
    PrepareDialogWindow(window, "Page Properties", dialog.GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    // The text is not checked here, so an empty field is accepted like any other.
    dialog.m_strName = FromProgramText(name->text());
    return IDOK;
}

int RunGoToPage(CGoToPage& dialog)
{
    if (!CanShowPageDialog())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("&Go to page:"), &window));
    // The list opens on m_nCurPage but the choice goes into m_nPage, so the caller can still
    // compare the two afterwards.
    QListWidget* list =
        PageNameList(window, dialog.m_nPages, dialog.m_pPageNames, dialog.m_nCurPage);
    // A double click is the same as choosing the row and pressing OK.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &window, &QDialog::accept);
    layout->addWidget(list);
    AddPageDialogButtons(window, *layout);
    PrepareDialogWindow(window, "Go To Page", dialog.GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    dialog.m_nPage = list->currentRow();
    return IDOK;
}

} // namespace

INT_PTR CDeletePagesDlg::DoModal()
{
    // The hook receives the dialog itself, so it can read and set the members as a user would. It
    // is asked before the check for a QApplication, so an answer needs no window system.
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunDeletePages(*this);
}

INT_PTR CReorderPageDlg::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunReorderPages(*this);
}

INT_PTR CPagePropertyDlg::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunPageProperty(*this);
}

INT_PTR CGoToPage::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunGoToPage(*this);
}

/*
 * Runs the modal Qt windows for a figure's behaviour, protection, double-click action and
 * information. Each DoModal asks the dialog hook first and otherwise builds its controls from the
 * members, then hands the window to a shared helper that adds the buttons and waits. After OK the
 * members take the chosen values; the behaviour and protection windows also set a changed flag
 * beside each value. On cancel the members and flags are not touched by the window.
 */
#include "platform/dialogs/figure_dlgs.h"

#include "platform/dialogs/dialog_window.h"
#include "platform/framework/program_text.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// True only for an application object with widget support; without it the dialogs return IDCANCEL
// before any widget is made.
bool CanShowFigureDialog()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Adds the buttons below whatever the layout already holds, so it must be called after the other
// controls were added. It blocks until the window closes. The window belongs to the caller, whose
// controls can therefore still be read afterwards.
bool ExecFigureDialog(QDialog& window, QVBoxLayout& layout, const char* title, const CWnd* owner)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout.addWidget(buttons);
    PrepareDialogWindow(window, title, owner);
    return window.exec() == QDialog::Accepted;
}

// Appends a check box to the layout; the window owns it, and the returned pointer is kept for
// reading the state after OK.
QCheckBox* AddFigureSwitch(QWidget& window, QVBoxLayout& layout, const char* text, BOOL on)
{
    auto* box = new QCheckBox(QString::fromLatin1(text), &window);
    box->setChecked(on != FALSE);
    layout.addWidget(box);
    return box;
}

/// The switch's state; the flag says whether it differs from the value shown.
void TakeFigureSwitch(const QCheckBox* box, BOOL& member, BOOL& changed)
{
    // Both sides are reduced to TRUE or FALSE before they are compared, so a member of 5 whose box
    // stays checked counts as unchanged and becomes TRUE. The flag must be set before the member
    // is overwritten, or it would compare the new value with itself.
    const BOOL chosen = box->isChecked() ? TRUE : FALSE;
    changed = chosen != (member ? TRUE : FALSE) ? TRUE : FALSE;
    member = chosen;
}

// Shows the 1-D or 2-D choice, three switches and the resize rule, and reports each with its own
// changed flag.
int RunBehaviorDialog(CBehaviorDlg& dialog)
{
    if (!CanShowFigureDialog())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    auto* twoD = new QComboBox(&window);
    twoD->addItems({QStringLiteral("Line (1-D)"), QStringLiteral("Box (2-D)")});
    twoD->setCurrentIndex(dialog.m_b2D ? 1 : 0);
    // The choice stays visible when the figure may not switch; being disabled, it reads back as it
    // was shown.
    twoD->setEnabled(dialog.m_bCanSwitch1D != FALSE);
    layout->addWidget(twoD);
    QCheckBox* objHandles =
        AddFigureSwitch(window, *layout, "Figure &handles", dialog.m_ObjHandles);
    QCheckBox* ctrlHandles =
        AddFigureSwitch(window, *layout, "&Control handles", dialog.m_CtrlHandles);
    QCheckBox* alignBox = AddFigureSwitch(window, *layout, "&Alignment box", dialog.m_AlignBox);
    auto* resize = new QComboBox(&window);
    resize->addItems({QStringLiteral("Scale with the group"), QStringLiteral("Keep the size"),
                      QStringLiteral("As the group decides")});
    // The index is the stored value, so the order of the entries must not change. The clamp keeps
    // one of the three selected.
    resize->setCurrentIndex(std::clamp(dialog.m_ResizeBehaviour, 0, 2));
    layout->addWidget(new QLabel(QStringLiteral("When the group is &resized:"), &window));
    layout->addWidget(resize);
    if (!ExecFigureDialog(window, *layout, "Behaviour", dialog.GetParentWnd()))
        return IDCANCEL;
    const BOOL chosen2D = twoD->currentIndex() == 1 ? TRUE : FALSE;
    // Compared before the assignment below, with any non-zero member counting as TRUE.
    dialog.m_b2DChanged = chosen2D != (dialog.m_b2D ? TRUE : FALSE) ? TRUE : FALSE;
    dialog.m_b2D = chosen2D;
    TakeFigureSwitch(objHandles, dialog.m_ObjHandles, dialog.m_bObjHandlesChanged);
    TakeFigureSwitch(ctrlHandles, dialog.m_CtrlHandles, dialog.m_bCtrlHandlesChanged);
    TakeFigureSwitch(alignBox, dialog.m_AlignBox, dialog.m_bAlignBoxChanged);
    dialog.m_bResizeBehaviourChanged =
        resize->currentIndex() != dialog.m_ResizeBehaviour ? TRUE : FALSE;
    dialog.m_ResizeBehaviour = resize->currentIndex();
    return IDOK;
}

int RunProtectDialog(CProtectDlg& dialog)
{
    if (!CanShowFigureDialog())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    // Ties each caption to its value and its changed flag through pointers into the dialog. A new
    // lock needs only a new row, because both the boxes and the reading back follow this table.
    const std::vector<std::pair<const char*, std::pair<BOOL*, BOOL*>>> locks = {
        {"&Width", {&dialog.m_LockWidth, &dialog.m_bLockWidthChanged}},
        {"&Height", {&dialog.m_LockHeight, &dialog.m_bLockHeightChanged}},
        {"&Aspect ratio", {&dialog.m_LockAspect, &dialog.m_bLockAspectChanged}},
        {"&X position", {&dialog.m_LockMoveX, &dialog.m_bLockMoveXChanged}},
        {"&Y position", {&dialog.m_LockMoveY, &dialog.m_bLockMoveYChanged}},
        {"&Rotation", {&dialog.m_LockRotate, &dialog.m_bLockRotateChanged}},
        {"&Begin point", {&dialog.m_LockBegin, &dialog.m_bLockBeginChanged}},
        {"&End point", {&dialog.m_LockEnd, &dialog.m_bLockEndChanged}},
        {"&Deletion", {&dialog.m_LockDelete, &dialog.m_bLockDeleteChanged}},
    };
    std::vector<QCheckBox*> boxes;
    for (const auto& lock : locks)
        boxes.push_back(AddFigureSwitch(window, *layout, lock.first, *lock.second.first));
    if (!ExecFigureDialog(window, *layout, "Protection", dialog.GetParentWnd()))
        return IDCANCEL;
    // Box i was made from row i, so the two lists are walked by the same index.
    for (std::size_t i = 0; i < locks.size(); ++i)
        TakeFigureSwitch(boxes[i], *locks[i].second.first, *locks[i].second.second);
    return IDOK;
}

// Offers only the allowed actions, and a page list that is active for action 9 alone.
int RunDblClickDialog(CDblClickDlg& dialog)
{
    if (!CanShowFigureDialog())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    const char* texts[] = {"Standard action",      "Edit the text",        "Open the group",
                           "Open the shape table", "Follow the hyperlink", "Open the object",
                           "Standard action (7)",  "Standard action (8)",  "Go to a page",
                           "Run the action"};
    auto* actions = new QComboBox(&window);
    for (int action = 1; action <= 10; ++action) {
        // The action number travels as item data because skipped actions shift the indices: with
        // only 2 and 9 allowed, index 1 stands for action 9.
        if (dialog.IsAllowed(action))
            actions->addItem(QString::fromLatin1(texts[action - 1]), action);
    }
    // findData gives -1 when the present action is not among those offered; the maximum turns that
    // into the first entry.
    actions->setCurrentIndex(std::max(actions->findData(dialog.m_Action), 0));
    layout->addWidget(actions);
    auto* pages = new QComboBox(&window);
    // A null name array leaves the list empty whatever the page count says.
    for (int i = 0; i < dialog.m_nPages && dialog.m_pPageNames; ++i)
        pages->addItem(ProgramText(dialog.m_pPageNames[i]));
    if (dialog.m_nPage >= 0 && dialog.m_nPage < pages->count())
        pages->setCurrentIndex(dialog.m_nPage);
    layout->addWidget(pages);
    // On an empty action list the current data is invalid and converts to 0, so the pages are
    // disabled then as well.
    const auto enablePages = [&] { pages->setEnabled(actions->currentData().toInt() == 9); };
    QObject::connect(actions, &QComboBox::currentIndexChanged, &window, enablePages);
    enablePages();
    if (!ExecFigureDialog(window, *layout, "Double-Click", dialog.GetParentWnd()))
        return IDCANCEL;
    // Without any allowed action there is no current data, and the member keeps its value.
    if (actions->count() > 0)
        dialog.m_Action = actions->currentData().toInt();
    // Stored for every action, not just for 9; with no pages listed the old index stays.
    if (pages->count() > 0)
        dialog.m_nPage = pages->currentIndex();
    return IDOK;
}

// The id and position are plain labels and never read back; only the name and the information text
// return to the dialog, converted from Qt's strings.
int RunInformationDialog(CInformationDlg& dialog)
{
    if (!CanShowFigureDialog())
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Id:"), new QLabel(ProgramText(dialog.m_strObjID), &window));
    form->addRow(QStringLiteral("Position:"), new QLabel(ProgramText(dialog.m_strIndex), &window));
    auto* name = new QLineEdit(ProgramText(dialog.m_strName), &window);
    form->addRow(QStringLiteral("&Name:"), name);
    auto* info = new QPlainTextEdit(ProgramText(dialog.m_strInfo), &window);
    form->addRow(QStringLiteral("&Information:"), info);
    layout->addLayout(form);
    if (!ExecFigureDialog(window, *layout, "Information", dialog.GetParentWnd()))
        return IDCANCEL;
    dialog.m_strName = FromProgramText(name->text());
    dialog.m_strInfo = FromProgramText(info->toPlainText());
    return IDOK;
}

} // namespace

// Without an answer from the hook the window decides, and the changed flags are set only by its
// OK.
INT_PTR CBehaviorDlg::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunBehaviorDialog(*this);
}

// A hook that answers is also responsible for the lock values and flags, as the window code is
// then skipped.
INT_PTR CProtectDlg::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunProtectDialog(*this);
}

// Maps the action numbers 1 to 10 onto the ten separate flags; action 9 reads m_bAllow9 at index
// 8. The range check comes before the lookup, so other numbers give FALSE.
BOOL CDblClickDlg::IsAllowed(int action) const
{
    const BOOL allowed[] = {m_bAllow1, m_bAllow2, m_bAllow3, m_bAllow4, m_bAllow5,
                            m_bAllow6, m_bAllow7, m_bAllow8, m_bAllow9, m_bAllow10};
    if (action < 1 || action > 10)
        return FALSE;
    return allowed[action - 1];
}

// The hook's answer bypasses the filter on allowed actions, which is applied only while the window
// fills its list.
INT_PTR CDblClickDlg::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunDblClickDialog(*this);
}

// Follows the same order as the other dialogs: hook first, window second.
INT_PTR CInformationDlg::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunInformationDialog(*this);
}

/*
 * Runs the two section dialogs of the shape table, both as a set of check boxes with one box per
 * section kind. Each DoModal asks the dialog hook first and otherwise hands its flag arrays to
 * RunCheckDialog, which ties names, permissions and ticks together by index alone.
 */
#include "platform/dialogs/section_dlgs.h"

#include "platform/dialogs/dialog_window.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QVBoxLayout>

#include <array>
#include <optional>
#include <string_view>

namespace {

/// Shows one check box per flag, those not allowed disabled, and on OK copies the ticks of the
/// allowed boxes into `result`. Answers IDOK or IDCANCEL.
template <std::size_t N>
int RunCheckDialog(CDialog& dialog, std::string_view title, const std::array<const char*, N>& names,
                   const BOOL (&allowed)[N], const BOOL (&initial)[N], BOOL (&result)[N],
                   int columns)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new QGridLayout;
    std::array<QCheckBox*, N> boxes{};
    // Rounds up so that every box finds a place; columns must be at least 1. For 16 boxes in 2
    // columns this gives (16 + 2 - 1) / 2 = 8 rows, and box 9 lands in row 1 of column 1, both
    // counted from 0.
    const std::size_t perColumn = (N + static_cast<std::size_t>(columns) - 1) /
                                  static_cast<std::size_t>(columns);
    for (std::size_t i = 0; i < N; ++i) {
        boxes[i] = new QCheckBox(QString::fromLatin1(names[i]), &window);
        boxes[i]->setChecked(initial[i] != FALSE);
        boxes[i]->setEnabled(allowed[i] != FALSE);
        grid->addWidget(boxes[i], static_cast<int>(i % perColumn), static_cast<int>(i / perColumn));
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    PrepareDialogWindow(window, title, dialog.GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    // Both callers pass one array as `initial` and `result`. That works because `initial` is read
    // only while the boxes are made and `result` is written only here, after OK.
    for (std::size_t i = 0; i < N; ++i) {
        if (allowed[i])
            result[i] = boxes[i]->isChecked() ? TRUE : FALSE;
    }
    return IDOK;
}

// The order must match the indices of m_bShow and m_bHas. With fewer names than kKinds this would
// still compile and leave null pointers at the end.
constexpr std::array<const char*, CViewSectionDlg::kKinds> kViewKindNames{
    "Transform",        "Geometry",          "Line Properties",  "Fill Format",
    "Protection",       "Miscellaneous",     "Connect",          "Controls",
    "Variables",        "Text Block Format", "Text Transform",   "Character Format",
    "Paragraph Format", "Actions",           "Text Field",       "Endpoints"};

} // namespace

INT_PTR CInsSectionDlg::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    static constexpr std::array<const char*, kKinds> names{"Geometry", "Controls", "Variables",
                                                           "Connection Points", "Actions"};
    // Ticks from an earlier run are cleared, so the boxes start empty, and after Cancel no kind is
    // left chosen.
    for (BOOL& add : m_bAdd)
        add = FALSE;
    return RunCheckDialog(*this, "Insert Section", names, m_bCan, m_bAdd, m_bAdd, 1);
}

const char* CViewSectionDlg::GetKindName(int index)
{
    // An index outside 0 to 15 gives an empty string, not null.
    return index >= 0 && index < kKinds ? kViewKindNames[static_cast<std::size_t>(index)] : "";
}

INT_PTR CViewSectionDlg::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunCheckDialog(*this, "View Sections", kViewKindNames, m_bHas, m_bShow, m_bShow, 2);
}

/*
 * Holds two independent parts: the dialog that edits a figure's hyperlink, and the byte format
 * that stores a linked file's path. DoModal asks CDialogHook first and otherwise runs a Qt window,
 * in which the chosen kind decides whether the target or the page list can be edited; the members
 * change only on OK. CFileAlias writes a tag, a version byte and the path, and ResolveAlias
 * accepts exactly that layout, so the two must be changed together.
 */
#include "platform/dialogs/paint_link_dlg.h"

#include "platform/dialogs/dialog_window.h"
#include "platform/framework/context_help.h"
#include "platform/framework/program_text.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

/// Shows the dialog over its owner's window and copies the choice into the members on OK.
int RunPaintLinkDialog(CPaintLinkDlg& dialog)
{
    // Without a QApplication no widget may be made, so the dialog counts as cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);

    auto* kinds = new QGroupBox(QStringLiteral("Link to"), &window);
    auto* kindLayout = new QVBoxLayout(kinds);
    auto* choices = new QButtonGroup(&window);
    const struct {
        int kind;
        const char* text;
    } lines[] = {
        {-1, "&No link"},
        {1, "A &drawing"},
        {2, "A &file or program"},
        {3, "A &web address"},
        {4, "A &page of this drawing"},
    };
    for (const auto& line : lines) {
        auto* button = new QRadioButton(QString::fromLatin1(line.text), kinds);
        button->setChecked(line.kind == dialog.m_nKind);
        choices->addButton(button, line.kind);
        kindLayout->addWidget(button);
    }
    if (!choices->checkedButton())
        choices->button(-1)->setChecked(true);
    layout->addWidget(kinds);

    auto* fields = new QFormLayout;
    auto* target = new QLineEdit(ProgramText(dialog.m_strTarget), &window);
    target->setMinimumWidth(target->fontMetrics().averageCharWidth() * 40);
    fields->addRow(QStringLiteral("&Target:"), target);
    auto* pages = new QComboBox(&window);
    for (int i = 0; i < dialog.m_nPages && dialog.m_pPageNames; ++i)
        pages->addItem(ProgramText(dialog.m_pPageNames[i]));
    // A page already linked is proposed first, otherwise the page being shown: with m_nPage -1 and
    // m_nCurPage 2 the third entry is preselected. An index past the end is ignored and the combo
    // box stays on its first entry.
    const int page = dialog.m_nPage >= 0 ? dialog.m_nPage : dialog.m_nCurPage;
    if (page >= 0 && page < pages->count())
        pages->setCurrentIndex(page);
    fields->addRow(QStringLiteral("P&age:"), pages);
    layout->addLayout(fields);

    // The target serves the files and addresses, the page list the pages.
    const auto enableFields = [&] {
        const int kind = choices->checkedId();
        // Kinds 1 to 3 use the typed target and kind 4 the page list; other values disable both
        // fields. An empty page list stays disabled even for kind 4.
        target->setEnabled(kind >= 1 && kind <= 3);
        pages->setEnabled(kind == 4 && pages->count() > 0);
    };
    QObject::connect(choices, &QButtonGroup::idClicked, &window, enableFields);
    // idClicked reports the user's clicks, not setChecked, so the fields need this call to match
    // the kind selected at the start.
    enableFields();

    auto* follow = new QCheckBox(QStringLiteral("&Follow the link after OK"), &window);
    layout->addWidget(follow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    SetToolkitDialogHelp(&window, [&dialog] { return dialog.GetWindowContextHelpId(); });
    PrepareDialogWindow(window, "Hyperlink", dialog.GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    dialog.m_nKind = choices->checkedId();
    dialog.m_strTarget = FromProgramText(target->text());
    // Only kind 4 replaces the page; for the others the former index is kept. The target text is
    // copied for every kind, even while its field is disabled, so a reader must look at the kind
    // first.
    dialog.m_nPage = dialog.m_nKind == 4 ? pages->currentIndex() : dialog.m_nPage;
    dialog.m_bFollow = follow->isChecked() && dialog.m_nKind != -1 ? TRUE : FALSE;
    return IDOK;
}

} // namespace

INT_PTR CPaintLinkDlg::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunPaintLinkDialog(*this);
}

namespace {

constexpr BYTE kAliasTag[4] = {'S', 'G', 'F', 'A'};
constexpr BYTE kAliasVersion = 1;
// Four tag bytes and one version byte, so the path starts at offset 5.
constexpr std::size_t kAliasHeader = sizeof(kAliasTag) + 1;

} // namespace

BOOL CFileAlias::MakeAlias(std::string_view path)
{
    // The old bytes go before the checks, so a refused path leaves an empty alias and not the
    // previous one.
    m_Bytes.clear();
    if (path.empty() || path.size() > static_cast<std::size_t>(kMaxPath))
        return FALSE;
    m_Bytes.assign(std::begin(kAliasTag), std::end(kAliasTag));
    m_Bytes.push_back(kAliasVersion);
    // No length or terminator is stored; the path runs to the end of the bytes. "/a" gives 7
    // bytes: 4 of tag, 1 of version and 2 of path.
    m_Bytes.insert(m_Bytes.end(), path.begin(), path.end());
    return TRUE;
}

std::string CFileAlias::ResolveAlias(const std::vector<BYTE>& bytes)
{
    // The size test must come first, since it guarantees that the tag and version can be read. It
    // mirrors MakeAlias: 5 bytes would hold an empty path and are refused, and the longest alias
    // is 5 + 4096 = 4101 bytes.
    if (bytes.size() <= kAliasHeader || bytes.size() > kAliasHeader + kMaxPath ||
        std::memcmp(bytes.data(), kAliasTag, sizeof(kAliasTag)) != 0 ||
        bytes[sizeof(kAliasTag)] != kAliasVersion)
        return {};
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(kAliasHeader), bytes.end());
}

/*
 * Edits the texts of a library item or of a library in a simple form. Both dialogs share one
 * routine that takes pairs of a label and a pointer to a string, and each DoModal passes pointers
 * to its own members after the dialog hook has declined to answer. The strings are changed only on
 * OK, and a further text line needs just one more pair.
 */
#include "platform/dialogs/lib_item_dlg.h"

#include "platform/dialogs/dialog_window.h"
#include "platform/framework/program_text.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <utility>
#include <vector>

namespace {

/// Shows a form of labelled text lines over the owner's window; on OK the lines' texts go back
/// into the strings.
int RunTextLinesDialog(CDialog& dialog, const char* title,
                       const std::vector<std::pair<const char*, std::string*>>& lines)
{
    // Without a QApplication there can be no widgets, so the form counts as cancelled and the
    // strings stay as they are.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    auto* fields = new QFormLayout;
    std::vector<QLineEdit*> edits;
    for (const auto& [label, text] : lines) {
        auto* edit = new QLineEdit(ProgramText(*text), &window);
        // Makes room for about 40 average characters in the field's font; longer texts can still
        // be typed.
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 40);
        // The form layout makes the label the field's buddy, so the letter after & moves the focus
        // to it.
        fields->addRow(QString::fromLatin1(label), edit);
        edits.push_back(edit);
    }
    layout->addLayout(fields);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    PrepareDialogWindow(window, title, dialog.GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    // The fields were added in the order of the lines, one for each, so the same index matches a
    // text to its string.
    for (std::size_t i = 0; i < lines.size(); ++i)
        *lines[i].second = FromProgramText(edits[i]->text());
    return IDOK;
}

} // namespace

INT_PTR CLibItemDlg::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    // The pointers lead into this object, so the typed texts arrive directly in its members.
    return RunTextLinesDialog(*this, "Library Item Properties",
                              {{"&Name:", &m_Name}, {"&Prompt:", &m_Prompt}});
}

INT_PTR CLibProperties::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    // The order of the pairs is the order on screen: the four headers come first and the name
    // last.
    return RunTextLinesDialog(*this, "Library Properties",
                              {{"Header &1:", &m_Header1},
                               {"Header &2:", &m_Header2},
                               {"Header &3:", &m_Header3},
                               {"Header &4:", &m_Header4},
                               {"&Name:", &m_Name}});
}

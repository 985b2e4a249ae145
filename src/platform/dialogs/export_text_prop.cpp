/*
 * Edits the separator record of the text export in a modal Qt window, unless the dialog hook
 * answers first. Characters are turned into short editable texts on the way in and back into
 * single characters on the way out, with a tab written as a backslash and a t. The record is
 * changed only after OK, field by field, and a field left empty keeps its former character.
 */
#include "platform/dialogs/export_text_prop.h"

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

#include <optional>
#include <string>

namespace {

// Makes the field for one separator character; ReadSeparator is its counterpart and must
// understand the same tab notation.
QLineEdit* MakeSeparatorEdit(QWidget* parent, char value)
{
    // A tab shows as "\t" so that it can be seen and typed.
    auto* edit = new QLineEdit(value == '\t' ? QStringLiteral("\\t")
                                             : ProgramText(std::string(1, value)),
                               parent);
    // Two characters are needed for the "\t" notation, although a separator is a single one.
    edit->setMaxLength(2);
    return edit;
}

/// The character typed ("\t" for a tab); the old one when the field was emptied.
char ReadSeparator(const QLineEdit* edit, char old)
{
    // The tab notation is tested first, since otherwise its backslash would be taken as the
    // separator. Of any other text only the first char counts: ";," gives ';'.
    const std::string text = FromProgramText(edit->text());
    if (text == "\\t")
        return '\t';
    return text.empty() ? old : text.front();
}

// Shows any non-zero value as checked; the caller reads the box back as 0 or 1.
QCheckBox* MakeSwitch(QWidget* parent, const char* text, int value)
{
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setChecked(value != 0);
    return box;
}

int RunExportTextProp(CExportTextProp& dialog)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    // A reference into the dialog, not a copy: each assignment below reaches the caller's record
    // at once, so none may come before the check of exec().
    CTextDataSeparators& options = dialog.m_Separators;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    auto* fields = new QFormLayout;
    auto* mode = new QComboBox(&window);
    mode->addItem(QStringLiteral("Text data records"));
    mode->addItem(QStringLiteral("Outline of the selection"));
    // Any non-zero mode selects the outline entry, and the entry's index is what gets stored, so
    // the record holds 0 or 1 afterwards.
    mode->setCurrentIndex(options.m_OutlineMode != 0 ? 1 : 0);
    fields->addRow(QStringLiteral("&Write:"), mode);
    auto* separator = MakeSeparatorEdit(&window, options.m_Separator);
    fields->addRow(QStringLiteral("Field &separator:"), separator);
    auto* quote = MakeSeparatorEdit(&window, options.m_Quote);
    fields->addRow(QStringLiteral("Text &delimiter:"), quote);
    auto* indentChar = MakeSeparatorEdit(&window, options.m_IndentChar);
    fields->addRow(QStringLiteral("&Indent character:"), indentChar);
    auto* indent = MakeSwitch(&window, "Indent outline lines by their &depth", options.m_Indent);
    auto* links = MakeSwitch(&window, "Write &links", options.m_WriteLinks);
    auto* notes = MakeSwitch(&window, "Write &notes", options.m_WriteNotes);
    auto* numbering = MakeSwitch(&window, "N&umber the outline lines", options.m_Numbering);
    layout->addLayout(fields);
    for (QCheckBox* box : {indent, links, notes, numbering})
        layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    PrepareDialogWindow(window, "Export Text Data", dialog.GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    options.m_OutlineMode = static_cast<BYTE>(mode->currentIndex());
    // The present value is passed along as the fallback for an emptied field.
    options.m_Separator = ReadSeparator(separator, options.m_Separator);
    options.m_Quote = ReadSeparator(quote, options.m_Quote);
    options.m_IndentChar = ReadSeparator(indentChar, options.m_IndentChar);
    options.m_Indent = indent->isChecked() ? 1 : 0;
    options.m_WriteLinks = links->isChecked() ? 1 : 0;
    options.m_WriteNotes = notes->isChecked() ? 1 : 0;
    options.m_Numbering = numbering->isChecked() ? 1 : 0;
    return IDOK;
}

} // namespace

// The hook can answer in place of the user, and then no window is made.
INT_PTR CExportTextProp::DoModal()
{
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunExportTextProp(*this);
}

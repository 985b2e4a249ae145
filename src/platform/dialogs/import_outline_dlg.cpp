/*
 * Asks for the options of a text-data or outline import and stores them in the CImportOutline
 * members. DoModal lets the dialog hook answer first; otherwise the window is built from the
 * members through two small helpers for choice boxes and one-character fields. The members are
 * written only after OK, so cancelling the window leaves them as the caller filled them.
 */
#include "platform/dialogs/import_outline_dlg.h"

#include "platform/dialogs/dialog_window.h"
#include "platform/framework/program_text.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <optional>

namespace {

// Makes a box whose entry positions are the stored numbers, so the order of the texts is part of
// the data's meaning. A number outside the list selects entry 0: with two texts, 7 becomes 0, and
// OK then stores 0.
QComboBox* MakeChoice(QWidget* parent, std::initializer_list<const char*> texts, int current)
{
    auto* box = new QComboBox(parent);
    for (const char* text : texts)
        box->addItem(QString::fromLatin1(text));
    box->setCurrentIndex(current >= 0 && current < box->count() ? current : 0);
    return box;
}

// Makes a field for a single character. The length limit means typing cannot add a second one, but
// the field can still be emptied, which ReadChar handles.
QLineEdit* MakeCharEdit(QWidget* parent, char value)
{
    auto* edit = new QLineEdit(ProgramText(std::string(1, value)), parent);
    edit->setMaxLength(1);
    return edit;
}

/// The one character typed; the old one when the field was emptied.
char ReadChar(const QLineEdit* edit, char old)
{
    // The old value is passed in because an empty text has no first character to take; a separator
    // of ',' whose field was cleared stays ','.
    const std::string text = FromProgramText(edit->text());
    return text.empty() ? old : text.front();
}

int RunImportOutline(CImportOutline& dialog)
{
    // Without a QApplication no widget can be created, so the import is reported as cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    auto* fields = new QFormLayout;
    auto* format = MakeChoice(&window, {"Text data", "Indented outline"}, dialog.m_nFormat);
    fields->addRow(QStringLiteral("&Format:"), format);
    auto* separator = MakeCharEdit(&window, dialog.m_cFieldSeparator);
    fields->addRow(QStringLiteral("Field &separator:"), separator);
    auto* delimiter = MakeCharEdit(&window, dialog.m_cTextDelimiter);
    fields->addRow(QStringLiteral("Text &delimiter:"), delimiter);
    auto* comment = MakeCharEdit(&window, dialog.m_cCommentChar);
    fields->addRow(QStringLiteral("&Comment character:"), comment);
    // The distances are edited as plain text, unit included; nothing here parses them, so the
    // caller gets back what was typed.
    auto* distanceX = new QLineEdit(ProgramText(dialog.m_strDistanceX), &window);
    fields->addRow(QStringLiteral("&Horizontal distance:"), distanceX);
    auto* distanceY = new QLineEdit(ProgramText(dialog.m_strDistanceY), &window);
    fields->addRow(QStringLiteral("&Vertical distance:"), distanceY);
    auto* connect = MakeChoice(&window, {"Straight", "Right-angled"}, dialog.m_nConnectType);
    fields->addRow(QStringLiteral("C&onnectors:"), connect);
    // The arrangements in the order of their numbers: rightwards, downwards, leftwards, upwards.
    auto* arrange = MakeChoice(
        &window, {"Left to right", "Top to bottom", "Right to left", "Bottom to top"},
        dialog.m_nArrange);
    fields->addRow(QStringLiteral("&Arrangement:"), arrange);
    layout->addLayout(fields);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    PrepareDialogWindow(window, "Import Text Data", dialog.GetParentWnd());
    if (window.exec() != QDialog::Accepted)
        return IDCANCEL;
    // MakeChoice leaves an entry selected in each box, so the index is not -1 here and fits a
    // BYTE.
    dialog.m_nFormat = static_cast<BYTE>(format->currentIndex());
    dialog.m_cFieldSeparator = ReadChar(separator, dialog.m_cFieldSeparator);
    dialog.m_cTextDelimiter = ReadChar(delimiter, dialog.m_cTextDelimiter);
    dialog.m_cCommentChar = ReadChar(comment, dialog.m_cCommentChar);
    dialog.m_strDistanceX = FromProgramText(distanceX->text());
    dialog.m_strDistanceY = FromProgramText(distanceY->text());
    dialog.m_nConnectType = static_cast<BYTE>(connect->currentIndex());
    dialog.m_nArrange = static_cast<BYTE>(arrange->currentIndex());
    return IDOK;
}

} // namespace

INT_PTR CImportOutline::DoModal()
{
    // An existing answer ends the call before any window is made, even if its value is 0.
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return *answer;
    return RunImportOutline(*this);
}

/*
 * Offers the user those formats that the program can take and the data really holds. Formats are
 * collected in m_Added before DoModal, which filters them into m_Offered on each run and then lets
 * CDialogHook or a Qt window choose. The choice is m_nSelectedIndex, an index into m_Offered and
 * not into m_Added. SelectByName and GetSelectedFormat therefore have entries to work on only
 * after DoModal has built that list.
 */
#include "platform/dialogs/paste_special_dlg.h"

#include "platform/dialogs/dialog_window.h"
#include "platform/framework/program_text.h"
#include "platform/framework/string_table.h"
#include "platform/ole/data_source.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

/// The names the class library gives its own formats.
std::string PasteSpecialOwnName(UINT nameId)
{
    if (nameId == AFX_IDS_TEXT_FORMAT)
        return "Text";
    std::string text = LoadString(nameId);
    // Without a newline find gives npos and substr keeps the whole text; "Bitmap\nmore" becomes
    // "Bitmap".
    return text.substr(0, text.find('\n'));
}

int RunPasteSpecial(COlePasteSpecialDialog& dialog)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    QDialog window(DialogOwnerWidget(dialog.GetParentWnd()));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("&As:"), &window));
    auto* list = new QListWidget(&window);
    for (const COlePasteSpecialDialog::Entry& entry : dialog.GetOfferedEntries())
        list->addItem(ProgramText(entry.name));
    // An index of -1 means no choice yet, so the list opens on its first row.
    list->setCurrentRow(std::max(dialog.m_nSelectedIndex, 0));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &window, &QDialog::accept);
    layout->addWidget(buttons);
    PrepareDialogWindow(window, "Paste Special", dialog.GetParentWnd());
    // OK without a current row counts as a cancel, so IDOK from here means that a row was chosen.
    if (window.exec() != QDialog::Accepted || list->currentRow() < 0)
        return IDCANCEL;
    dialog.m_nSelectedIndex = list->currentRow();
    return IDOK;
}

} // namespace

COlePasteSpecialDialog::COlePasteSpecialDialog(DWORD flags, COleDataObject* data, CWnd* parent)
    : CDialog(0, parent), m_dwFlags(flags), m_pData(data)
{
}

void COlePasteSpecialDialog::AddFormat(UINT format, DWORD tymed, UINT nameId, DWORD flags,
                                       DWORD linkFlags)
{
    AddFormat(format, tymed, PasteSpecialOwnName(nameId), flags, linkFlags);
}

void COlePasteSpecialDialog::AddFormat(UINT format, DWORD /*tymed*/, std::string name,
                                       DWORD /*flags*/, DWORD /*linkFlags*/)
{
    // Duplicates are allowed at this point; DoModal drops them. The order of the calls becomes the
    // order of the list.
    m_Added.push_back(Entry{format, std::move(name)});
}

void COlePasteSpecialDialog::AddStandardFormats(BOOL /*enableLink*/)
{
    AddFormat(CF_ENHMETAFILE, TYMED_HGLOBAL, std::string("Picture (Enhanced Metafile)"));
    AddFormat(CF_METAFILEPICT, TYMED_HGLOBAL, std::string("Picture (Metafile)"));
    AddFormat(CF_DIB, TYMED_HGLOBAL, std::string("Device Independent Bitmap"));
    AddFormat(CF_BITMAP, TYMED_HGLOBAL, std::string("Bitmap"));
}

BOOL COlePasteSpecialDialog::SelectByName(std::string_view name)
{
    // Names must match exactly, case included. When two formats share a name the one added earlier
    // is taken, and a failed search leaves the selection as it was.
    const auto it = std::find_if(m_Offered.begin(), m_Offered.end(),
                                 [name](const Entry& entry) { return entry.name == name; });
    if (it == m_Offered.end())
        return FALSE;
    m_nSelectedIndex = static_cast<int>(it - m_Offered.begin());
    return TRUE;
}

UINT COlePasteSpecialDialog::GetSelectedFormat() const
{
    // The index is a public member that a caller or the hook may set to anything, so it is tested
    // against the list before use.
    if (m_nSelectedIndex < 0 || m_nSelectedIndex >= static_cast<int>(m_Offered.size()))
        return 0;
    return m_Offered[static_cast<std::size_t>(m_nSelectedIndex)].format;
}

INT_PTR COlePasteSpecialDialog::DoModal()
{
    COleDataObject& data = GetDataObject();
    // Only the dialog's own object is attached to the clipboard; an object given by the caller is
    // read as it is. `data` already refers to whichever of the two is used.
    if (!m_pData && !m_OwnData.AttachClipboard())
        return IDCANCEL;
    m_Offered.clear();
    for (const Entry& entry : m_Added) {
        // The first entry for a format wins: if one format is added under two names, only the
        // earlier name is listed.
        const bool listed = std::any_of(m_Offered.begin(), m_Offered.end(),
                                        [&](const Entry& e) { return e.format == entry.format; });
        if (!listed && data.IsDataAvailable(entry.format))
            m_Offered.push_back(entry);
    }
    // With nothing to choose from the dialog cancels before the hook is even asked.
    if (m_Offered.empty())
        return IDCANCEL;
    // Paste is chosen and the first entry, the program's preferred format, selected.
    if (m_dwFlags & PSF_SELECTPASTE)
        m_nSelectedIndex = 0;
    // The hook is asked after the list is built, so it can choose with SelectByName. Its answer
    // counts only if the index then leads to a nonzero format; otherwise even IDOK is turned into
    // IDCANCEL.
    if (std::optional<int> answer = CDialogHook::Get().Answer(GetRuntimeClassName(), *this))
        return GetSelectedFormat() != 0 ? *answer : IDCANCEL;
    return RunPasteSpecial(*this);
}

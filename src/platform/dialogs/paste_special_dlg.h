#pragma once

#include "platform/dialogs/dialog.h"
#include "platform/ole/data_object.h"
#include "platform/ole/data_source.h"

#include <string>
#include <string_view>
#include <vector>

/// Paste Special opens with Paste chosen (not Paste Link).
inline constexpr DWORD PSF_SELECTPASTE = 0x00000002;
/// The class library's name of the text format ("Text").
inline constexpr UINT AFX_IDS_TEXT_FORMAT = 0xF097;

/// Paste Special: the user chooses which of the clipboard's formats to paste. The program adds
/// the formats it can take, in the order it prefers them; the dialog lists those the clipboard
/// offers. No object of another program can be embedded or linked here, so the list holds
/// data formats only. After IDOK, GetSelectedFormat names the chosen one and GetDataObject
/// reads the clipboard.
class COlePasteSpecialDialog : public CDialog {
public:
    struct Entry {
        UINT format = 0;
        std::string name; // as shown in the list
    };

    explicit COlePasteSpecialDialog(DWORD flags = PSF_SELECTPASTE, COleDataObject* data = nullptr,
                                    CWnd* parent = nullptr);
    const char* GetRuntimeClassName() const override { return "COlePasteSpecialDialog"; }

    /// Adds a format under the name of the string (its text up to a newline; the class
    /// library's own ids give its own names). `flags` and `linkFlags` ask for icon and link
    /// options, which nothing offers here.
    void AddFormat(UINT format, DWORD tymed, UINT nameId, DWORD flags = 0, DWORD linkFlags = 0);
    void AddFormat(UINT format, DWORD tymed, std::string name, DWORD flags = 0,
                   DWORD linkFlags = 0);
    /// The pictures: enhanced metafile, metafile, device-independent bitmap and bitmap.
    void AddStandardFormats(BOOL enableLink = TRUE);

    /// Reads the clipboard (or the data object given), lists what it offers and runs the
    /// dialog; IDCANCEL at once when the clipboard is held elsewhere or offers none of the
    /// formats.
    INT_PTR DoModal() override;

    /// The formats offered, in the order added: the list the user chooses from.
    const std::vector<Entry>& GetOfferedEntries() const { return m_Offered; }
    /// Chooses the first offered entry of that name; FALSE when none is offered.
    BOOL SelectByName(std::string_view name);
    /// The clipboard format of the chosen entry; 0 without one.
    UINT GetSelectedFormat() const;
    /// The data the dialog read, for the readers of the chosen format.
    COleDataObject& GetDataObject() { return m_pData ? *m_pData : m_OwnData; }

    /// The index of the chosen entry in the offered list; -1 none.
    int m_nSelectedIndex = -1;

private:
    DWORD m_dwFlags = PSF_SELECTPASTE;
    std::vector<Entry> m_Added;
    std::vector<Entry> m_Offered;
    COleDataObject* m_pData = nullptr;
    COleDataObject m_OwnData;
};

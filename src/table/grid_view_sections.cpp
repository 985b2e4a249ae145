// The shape table's section commands: which sections the table shows.

#include "table/grid_view.h"

#include "figure/figure.h"
#include "figure/figure_types.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/library_dialog.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "platform/dialogs/section_dlgs.h"

#include <array>
#include <filesystem>
#include <fstream>

namespace {

// The section kinds in the order of the View Sections dialog's flags.
constexpr std::array<DWORD, CViewSectionDlg::kKinds> kViewDialogKinds{
    SectionKind::Transform,     SectionKind::Geometry,  SectionKind::Line,
    SectionKind::Fill,          SectionKind::Protection, SectionKind::Misc,
    SectionKind::Connect,       SectionKind::Controls,  SectionKind::Variables,
    SectionKind::TextBlock,     SectionKind::TextTransform, SectionKind::Character,
    SectionKind::Paragraph,     SectionKind::Actions,   SectionKind::TextField,
    SectionKind::Endpoints};

int ViewDialogIndex(DWORD kind)
{
    for (std::size_t i = 0; i < kViewDialogKinds.size(); ++i) {
        if (kViewDialogKinds[i] == kind)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

void CGridView::OnViewSections()
{
    RunLibraryDialogOf<CViewSectionDlg>(
        [this](CViewSectionDlg& dialog) {
            for (const auto& section : m_Sections) {
                const int index = ViewDialogIndex(section->GetKind());
                if (index < 0)
                    continue;
                dialog.m_bShow[index] = section->IsVisible();
                dialog.m_bHas[index] = TRUE;
            }
        },
        [this](CViewSectionDlg& dialog) {
            DWORD shown = 0;
            for (const auto& section : m_Sections) {
                const int index = ViewDialogIndex(section->GetKind());
                if (index < 0)
                    continue;
                section->SetVisible(dialog.m_bShow[index] ? TRUE : FALSE);
                if (section->IsVisible())
                    shown |= section->GetKind();
            }
            // The figure remembers exactly the kinds now shown; a kind it lacks starts hidden
            // when it gains it later.
            if (m_pFigure) {
                m_pFigure->ShowSections(shown);
                m_pFigure->HideSections(~shown);
            }
            BuildSections();
        },
        DialogFailureNotice::NotEnoughMemory);
    LayoutSections();
    RepaintAll();
}

// ---- Save Table

namespace {

constexpr UINT kTextFilesString = 33135;
constexpr UINT kAllFilesString = 33128;
constexpr UINT kTheFileString = 33137;
constexpr UINT kIsReadOnlyString = 33178;
constexpr UINT kCannotOpenString = 33115;

bool IsReadOnlyFile(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return false;
    using std::filesystem::perms;
    return (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) ==
           perms::none;
}

} // namespace

std::string CGridView::GetTableText() const
{
    std::string text;
    for (const auto& section : m_Sections)
        section->WriteText(text);
    return text;
}

BOOL CGridView::WriteTableFile(const std::string& path) const
{
    const std::string text = GetTableText();
    const std::string temporary = path + ".tmp~";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return FALSE;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return FALSE;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return FALSE;
    }
    return TRUE;
}

void CGridView::OnSaveTable()
{
    const std::string filter =
        LoadString(kTextFilesString) + "|*.txt|" + LoadString(kAllFilesString) + "|*.*|";
    std::string path;
    for (;;) {
        CFileDialog dialog(FALSE, "txt", "", filter);
        dialog.SetFlags(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
        if (dialog.DoModal() != IDOK)
            return;
        path = dialog.GetPathName();
        if (!IsReadOnlyFile(path))
            break;
        AfxMessageBox(LoadString(kTheFileString) + " " + path + " " + LoadString(kIsReadOnlyString),
                      MB_ICONEXCLAMATION);
    }
    if (!WriteTableFile(path))
        AfxMessageBox(kCannotOpenString);
}

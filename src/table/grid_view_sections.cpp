// The shape table's section commands: which sections the table shows.

#include "table/grid_view.h"

#include "figure/figure.h"
#include "figure/figure_types.h"
#include "platform/dialogs/library_dialog.h"
#include "platform/dialogs/section_dlgs.h"

#include <array>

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

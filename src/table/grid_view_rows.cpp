// The shape table's commands that change the figure's sections and rows: Insert Section, Add
// Row and Delete Row. The figure changes its own lists and records each change as one undo
// step; the table builds the sections concerned again.

#include "document/edit_record.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/figure_types.h"
#include "geometry/figure/geometry_records.h"
#include "platform/dialogs/library_dialog.h"
#include "platform/dialogs/section_dlgs.h"
#include "table/grid_view.h"
#include "view/draw_context.h"

#include <algorithm>
#include <array>

namespace {

// The Insert Section dialog's flags, in its order.
enum InsertFlag : int { kAddGeometry, kAddControls, kAddVariables, kAddConnect, kAddActions };

// The section kind each of the dialog's flags adds.
constexpr std::array<DWORD, CInsSectionDlg::kKinds> kInsertKinds{
    SectionKind::Geometry, SectionKind::Controls, SectionKind::Variables, SectionKind::Connect,
    SectionKind::Actions};

// The order in which chosen kinds are added.
constexpr std::array<int, CInsSectionDlg::kKinds> kInsertOrder{
    kAddControls, kAddVariables, kAddGeometry, kAddConnect, kAddActions};

// The handle kinds whose marks the drawing views renumber when a row goes.
constexpr int kControlHandles = 9;
constexpr int kConnectionHandles = 8;

// Where each added section goes: right after the last section of these kinds.
constexpr DWORD kAfterControls = SectionKind::Transform | SectionKind::Geometry;
constexpr DWORD kAfterConnect = kAfterControls | SectionKind::Controls;
constexpr DWORD kAfterVariables = kAfterConnect | SectionKind::Connect;

} // namespace

// ---- Insert Section

void CGridView::OnInsertSection()
{
    if (!m_pFigure)
        return;
    RunLibraryDialogOf<CInsSectionDlg>(
        [this](CInsSectionDlg& dialog) {
            CFigure& figure = *m_pFigure;
            dialog.m_bCan[kAddGeometry] = figure.HasGeometrySection();
            dialog.m_bCan[kAddControls] = figure.HasControlsSection();
            dialog.m_bCan[kAddVariables] = figure.HasVariablesSection();
            dialog.m_bCan[kAddConnect] = figure.HasConnectSection();
            dialog.m_bCan[kAddActions] = figure.HasActionsSection();
            // A figure may have several geometry sections, but one of each other kind.
            for (int flag : {kAddControls, kAddVariables, kAddConnect, kAddActions}) {
                if (FindSection(kInsertKinds[static_cast<std::size_t>(flag)]) >= 0)
                    dialog.m_bCan[flag] = FALSE;
            }
        },
        [this](CInsSectionDlg& dialog) {
            bool added = false;
            for (int flag : kInsertOrder) {
                if (!dialog.m_bAdd[flag])
                    continue;
                switch (flag) {
                case kAddControls: AddControlsSection(); break;
                case kAddVariables: AddVariablesSection(); break;
                case kAddGeometry: AddGeometrySection(); break;
                case kAddConnect: AddConnectSection(); break;
                default: AddActionsSection(); break;
                }
                added = true;
                // A kind the user had hidden is shown again once added.
                const DWORD kind = kInsertKinds[static_cast<std::size_t>(flag)];
                const int index = FindSection(kind);
                if (index >= 0 && m_pFigure) {
                    m_Sections[static_cast<std::size_t>(index)]->SetVisible(TRUE);
                    m_pFigure->ShowSections(kind);
                }
            }
            if (added)
                BuildSections();
        },
        DialogFailureNotice::NotEnoughMemory);
}

void CGridView::InsertAddedSection(std::unique_ptr<CShapeSheetSection> section, DWORD kind,
                                   int index)
{
    if (!section)
        return;
    section->SetKind(kind);
    Adopt(*section);
    ApplyFigureBits(*section, true);
    m_Sections.insert(m_Sections.begin() + index, std::move(section));
    if (index <= m_nCurrentSection)
        ++m_nCurrentSection; // the current section stays the same section
}

void CGridView::FinishRowChange()
{
    LayoutSections();
    RepaintAll();
    if (!m_pFigure)
        return;
    m_pFigure->Invalidate();
    if (m_pDoc) {
        CDrawContext* context = m_pFigure->GetContext();
        m_pDoc->UpdateViewsOfFigure(m_pFigure, context ? context->GetChangeRect() : CDRect());
    }
}

void CGridView::AddControlsSection()
{
    if (!m_pFigure || !m_pDoc)
        return;
    m_pDoc->UpdateSelectionFrames();
    m_pDoc->BeginEdit();
    if (m_pFigure->AddControl() >= 0)
        InsertAddedSection(m_pFigure->BuildControlsSection(), SectionKind::Controls,
                           IndexAfterLast(kAfterControls));
    FinishRowChange();
    m_pDoc->EndEdit();
}

void CGridView::AddVariablesSection()
{
    if (!m_pFigure || !m_pDoc)
        return;
    m_pDoc->BeginEdit();
    if (m_pFigure->AddVariable() >= 0)
        InsertAddedSection(m_pFigure->BuildVariablesSection(), SectionKind::Variables,
                           IndexAfterLast(kAfterVariables));
    LayoutSections();
    RepaintAll();
    m_pDoc->EndEdit();
}

void CGridView::AddGeometrySection()
{
    if (!m_pFigure || !m_pDoc)
        return;
    const int index = m_pFigure->AddGeometrySection();
    if (index < 0)
        return;
    m_pDoc->BeginEdit();
    m_pDoc->RecordEdit(
        std::make_unique<CEditRecord>(GeometryEditKind::DetachSection, m_pFigure, index));
    m_pDoc->EndEdit();
    InsertAddedSection(m_pFigure->BuildGeometrySection(index), SectionKind::Geometry,
                       IndexAfterLast(kAfterControls));
    LayoutSections();
    RepaintAll();
}

void CGridView::AddConnectSection()
{
    if (!m_pFigure || !m_pDoc)
        return;
    m_pDoc->UpdateSelectionFrames();
    m_pDoc->BeginEdit();
    if (m_pFigure->AppendConnectionPoint() >= 0)
        InsertAddedSection(m_pFigure->BuildConnectSection(), SectionKind::Connect,
                           IndexAfterLast(kAfterConnect));
    FinishRowChange();
    m_pDoc->EndEdit();
}

void CGridView::AddActionsSection()
{
    if (!m_pFigure || !m_pDoc)
        return;
    m_pDoc->BeginEdit();
    if (m_pFigure->AddAction() >= 0)
        InsertAddedSection(m_pFigure->BuildActionsSection(), SectionKind::Actions,
                           static_cast<int>(m_Sections.size()));
    LayoutSections();
    RepaintAll();
    m_pDoc->EndEdit();
}

// ---- Add Row and Delete Row

namespace {

bool IsListKind(DWORD kind)
{
    return kind == SectionKind::Controls || kind == SectionKind::Connect ||
           kind == SectionKind::Variables || kind == SectionKind::Actions;
}

} // namespace

BOOL CGridView::CanAddRow() const
{
    const CShapeSheetSection* current = GetCurrentSection();
    return current &&
           (IsListKind(current->GetKind()) || current->GetKind() == SectionKind::Geometry);
}

BOOL CGridView::CanDeleteRow() const
{
    const CShapeSheetSection* current = GetCurrentSection();
    if (!current || !IsListKind(current->GetKind()))
        return FALSE;
    int column = -1;
    int row = -1;
    current->GetSelection(column, row);
    return row != -1 && column != -1;
}

std::unique_ptr<CShapeSheetSection> CGridView::BuildListSection(DWORD kind) const
{
    std::unique_ptr<CShapeSheetSection> section;
    switch (kind) {
    case SectionKind::Controls: section = m_pFigure->BuildControlsSection(); break;
    case SectionKind::Connect: section = m_pFigure->BuildConnectSection(); break;
    case SectionKind::Variables: section = m_pFigure->BuildVariablesSection(); break;
    case SectionKind::Actions: section = m_pFigure->BuildActionsSection(); break;
    default: break;
    }
    if (section) {
        section->SetKind(kind);
        Adopt(*section);
    }
    return section;
}

void CGridView::PutRebuiltSection(int index, std::unique_ptr<CShapeSheetSection> section)
{
    const DWORD kind = section->GetKind();
    section->SetCollapsed(FALSE);
    m_pFigure->ExpandSections(kind);
    section->SetVisible(m_Sections[static_cast<std::size_t>(index)]->IsVisible());
    const int last = static_cast<int>(section->GetRowsAdded()) - 1;
    section->SetSelection(1, last);
    m_Sections[static_cast<std::size_t>(index)] = std::move(section);
}

void CGridView::OnAddRow()
{
    CShapeSheetSection* current = GetCurrentSection();
    if (!current || !m_pFigure || !m_pDoc)
        return;
    const DWORD kind = current->GetKind();
    const int index = m_nCurrentSection;
    m_pDoc->UpdateSelectionFrames();
    if (kind == SectionKind::Geometry) {
        const int geometry = GeometryNumber(index) - 1;
        if (m_pFigure->AddGeometryRow(geometry) < 0)
            return;
        std::unique_ptr<CShapeSheetSection> section = m_pFigure->BuildGeometrySection(geometry);
        m_pDoc->BeginEdit();
        m_pDoc->RecordEdit(
            std::make_unique<CEditRecord>(GeometryEditKind::DetachLastRow, m_pFigure, geometry));
        m_pDoc->EndEdit();
        m_pFigure->RecalcGeometry();
        if (section) {
            section->SetKind(SectionKind::Geometry);
            Adopt(*section);
            PutRebuiltSection(index, std::move(section));
        }
        FinishRowChange();
        return;
    }
    if (!IsListKind(kind))
        return;
    m_pDoc->BeginEdit();
    int added = -1;
    switch (kind) {
    case SectionKind::Controls: added = m_pFigure->AddControl(); break;
    case SectionKind::Connect: added = m_pFigure->AppendConnectionPoint(); break;
    case SectionKind::Variables: added = m_pFigure->AddVariable(); break;
    default: added = m_pFigure->AddAction(); break;
    }
    if (added < 0) {
        m_pDoc->EndEdit();
        return;
    }
    if (std::unique_ptr<CShapeSheetSection> section = BuildListSection(kind))
        PutRebuiltSection(index, std::move(section));
    m_pDoc->EndEdit();
    // The new row is selected; the edit box keeps the text it shows.
    FinishRowChange();
}

void CGridView::OnDeleteRow()
{
    CShapeSheetSection* current = GetCurrentSection();
    if (!current || !m_pFigure || !m_pDoc)
        return;
    int column = -1;
    int row = -1;
    current->GetSelection(column, row);
    if (row == -1 && column == -1)
        return;
    const DWORD kind = current->GetKind();
    if (!IsListKind(kind) || row < 0)
        return;
    const int index = m_nCurrentSection;

    // The selection moves to the entry above first, possibly into an earlier section.
    MoveUp();
    int keptColumn = -1;
    int keptRow = -1;
    if (const CShapeSheetSection* moved = GetCurrentSection())
        moved->GetSelection(keptColumn, keptRow);

    m_pDoc->UpdateSelectionFrames();
    if (kind == SectionKind::Controls)
        m_pDoc->ForgetHandleRow(m_pFigure, kControlHandles, row);
    else if (kind == SectionKind::Connect)
        m_pDoc->ForgetHandleRow(m_pFigure, kConnectionHandles, row);
    m_pDoc->BeginEdit();
    switch (kind) {
    case SectionKind::Controls: m_pFigure->RemoveControl(row); break;
    case SectionKind::Connect: m_pFigure->RemoveConnectionPoint(row); break;
    case SectionKind::Variables: m_pFigure->RemoveVariable(row); break;
    default: m_pFigure->RemoveAction(row); break;
    }
    m_pDoc->EndEdit();

    if (std::unique_ptr<CShapeSheetSection> section = BuildListSection(kind)) {
        CShapeSheetSection& old = *m_Sections[static_cast<std::size_t>(index)];
        section->SetVisible(old.IsVisible());
        section->SetCollapsed(old.IsCollapsed());
        m_Sections[static_cast<std::size_t>(index)] = std::move(section);
        if (CShapeSheetSection* selected = GetCurrentSection()) {
            // The kept entry may lie past the rows that are left.
            const int rows = static_cast<int>(selected->GetRowsAdded());
            selected->SetSelection(keptColumn, std::min(keptRow, rows - 1));
        }
    } else {
        m_Sections.erase(m_Sections.begin() + index);
        m_nCurrentSection = 0;
        if (CShapeSheetSection* first = GetCurrentSection()) {
            first->SetSelection(1, 0);
            LoadCellIntoEditBox();
        }
    }
    FinishRowChange();
}

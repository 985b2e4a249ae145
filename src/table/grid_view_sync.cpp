// Keeping the table in step with its figure after changes made anywhere: sections whose row
// count no longer matches are built again, sections of lists that appeared or vanished are
// added or removed, value copies are refreshed and the selection is kept inside the table.

#include "figure/figure.h"
#include "figure/figure_types.h"
#include "table/grid_view.h"

#include <functional>

namespace {

// The sync code compares the figure's container sizes with int row and column numbers that use -1
// for "none", so sizes are brought to int first.
int CountOf(std::size_t count)
{
    return static_cast<int>(count);
}

// The entries that hold copies of the figure's values take the values of a section just
// built; with labels, the row labels too (the runs' character positions).
void CopyValues(const CShapeSheetSection& from, CShapeSheetSection& to, bool labels)
{
    // Only the rows and entries both sections have are touched, so a built section of another
    // shape cannot index past the end of either one.
    const std::size_t rows = std::min(from.GetRowsAdded(), to.GetRowsAdded());
    for (std::size_t r = 0; r < rows; ++r) {
        const CShapeSheetRow& source = *from.GetRow(r);
        CShapeSheetRow& target = *to.GetRow(r);
        const std::size_t entries = std::min(source.GetEntryCount(), target.GetEntryCount());
        for (std::size_t e = 0; e < entries; ++e) {
            const ShapeSheetCell& value = *source.GetEntry(e);
            ShapeSheetCell& copy = *target.GetEntry(e);
            // An entry whose type differs on the two sides keeps what it has. Entries of type Cell
            // are skipped on purpose: they point at the cell, and GetText reads it afresh on every
            // call.
            const int type = copy.GetType();
            if (type != value.GetType())
                continue;
            if (type == ShapeSheetCell::Integer || type == ShapeSheetCell::Boolean)
                copy.value = value.value;
            else if (labels && type == ShapeSheetCell::Label)
                copy.displayText = value.displayText;
        }
    }
}

} // namespace

// Works in a fixed order: sections already in the table are checked against the figure, then
// geometry as a whole, then lists that have no section yet, then values and layout, and last the
// selection. The selection is read at the start because a rebuild destroys the section object that
// holds it.
void CGridView::SyncWithFigure()
{
    if (!GetCurrentSection() || !m_pFigure)
        return;
    CFigure& figure = *m_pFigure;
    int column = -1;
    int row = -1;
    GetCurrentSection()->GetSelection(column, row);
    bool changed = false;
    int geometry = 0;

    // The index is advanced by hand at the bottom, because an erased section pulls the next one
    // into its place.
    for (std::size_t i = 0; i < m_Sections.size();) {
        const std::size_t before = m_Sections.size();
        CShapeSheetSection& section = *m_Sections[i];
        // Row count and index are taken before the switch, since a rebuild may destroy the object
        // behind the section reference.
        const int rows = section.GetRowCount();
        const int index = static_cast<int>(i);
        switch (section.GetKind()) {
        case SectionKind::Character:
            if (rows != figure.GetCharRunCount()) {
                RebuildCharacterSection(index);
                changed = true;
            }
            break;
        case SectionKind::Paragraph:
            if (rows != figure.GetParaRunCount()) {
                RebuildParagraphSection(index);
                changed = true;
            }
            break;
        case SectionKind::Actions:
            if (rows != CountOf(figure.GetActions().size())) {
                RebuildActionsSection();
                changed = true;
            }
            break;
        case SectionKind::Variables:
            if (rows != CountOf(figure.GetUserCells().size())) {
                RebuildVariablesSection();
                changed = true;
            }
            break;
        case SectionKind::Controls:
            if (rows != CountOf(figure.GetControls().size())) {
                RebuildControlsSection();
                changed = true;
            }
            break;
        case SectionKind::Connect:
            if (rows != CountOf(figure.GetConnectionPoints().size())) {
                RebuildConnectSection();
                changed = true;
            }
            break;
        case SectionKind::Geometry: {
            // The figure counts geometries from 0 while GeometryNumber is one higher: number 1
            // asks the figure for geometry 0. The count of -1 tested below means the figure has no
            // such geometry, as opposed to one with no rows.
            const int number = GeometryNumber(index) - 1;
            const int count = figure.GetGeometryRowCount(number);
            if (count == -1) {
                m_Sections.erase(m_Sections.begin() + index);
                changed = true;
                continue; // the section now at this index is tested next
            }
            // A geometry section has one row more than the figure counts, so a geometry with 4
            // rows matches a section with 5. Comparing without the extra one would rebuild each
            // geometry section on every sync.
            if (rows != count + 1) {
                RebuildGeometrySection(index, number);
                changed = true;
            }
            ++geometry;
            break;
        }
        default: break;
        }
        // A rebuild that removed its section leaves the next one at this index.
        if (m_Sections.size() >= before)
            ++i;
    }

    // The loop above can only drop or rebuild geometry sections it meets, so a geometry added to
    // the figure shows up here as a differing count. All geometry sections are then replaced
    // together.
    if (figure.GetGeometrySectionCount() != geometry) {
        changed = true;
        // Becomes the index of the first geometry section, where the new ones go. With Transform,
        // Geometry, Geometry, Line it ends as 1, and the new sections land between Transform and
        // Line. If there was none it stays at the list's end.
        std::size_t place = m_Sections.size();
        for (std::size_t i = 0; i < m_Sections.size();) {
            if (m_Sections[i]->GetKind() != SectionKind::Geometry) {
                ++i;
                continue;
            }
            place = std::min(place, i);
            m_Sections.erase(m_Sections.begin() + static_cast<std::ptrdiff_t>(i));
        }
        std::vector<std::unique_ptr<CShapeSheetSection>> sections;
        figure.BuildGeometrySections(sections);
        for (auto& section : sections) {
            section->SetKind(SectionKind::Geometry);
            Adopt(*section);
            ApplyFigureBits(*section, true);
        }
        // The list owns its sections through unique_ptr, which cannot be copied, hence the move
        // iterators.
        m_Sections.insert(m_Sections.begin() + static_cast<std::ptrdiff_t>(place),
                          std::make_move_iterator(sections.begin()),
                          std::make_move_iterator(sections.end()));
    }

    // These lists may have no section in the table, so the loop over existing sections never
    // reaches them. Order matters little for the result, because each rebuild finds its own place:
    // with Transform, Geometry, Misc, Connect goes in at 2, then Controls also at 2, which leaves
    // Controls ahead of Connect.
    const struct {
        DWORD kind;
        std::size_t count;
        void (CGridView::*rebuild)();
    } lists[] = {
        {SectionKind::Connect, figure.GetConnectionPoints().size(),
         &CGridView::RebuildConnectSection},
        {SectionKind::Controls, figure.GetControls().size(), &CGridView::RebuildControlsSection},
        {SectionKind::Variables, figure.GetUserCells().size(),
         &CGridView::RebuildVariablesSection},
        {SectionKind::Actions, figure.GetActions().size(), &CGridView::RebuildActionsSection},
    };
    for (const auto& list : lists) {
        if (FindSection(list.kind) < 0 && list.count != 0) {
            (this->*list.rebuild)();
            changed = true;
        }
    }

    // Comes before the layout because it also sets the visible and collapsed flags, and SetOrigin
    // sizes a section by the latter.
    RefreshSectionValues();
    if (changed)
        LayoutSections();
    Invalidate();

    // Sections may have gone: the current index stays inside the list, on a visible section.
    KeepCurrentSectionVisible();
    CShapeSheetSection* current = GetCurrentSection();
    if (!current)
        return;
    // The current section may be a new object or another section altogether, so the remembered row
    // is tested against the rows it really has. This also keeps the GetRow call below from
    // returning null.
    if (row >= CountOf(current->GetRowsAdded()))
        row = -1;
    // A column means nothing without a row, so both are cleared together. A row that is still
    // there but has become shorter keeps its selection with column -1: column 3 in a row of 2
    // entries is dropped.
    if (row == -1)
        column = -1;
    else if (column >= CountOf(current->GetRow(static_cast<std::size_t>(row))->GetEntryCount()))
        column = -1;
    current->SetSelection(column, row);
}

// Builds a throwaway section for the kinds listed and copies its values into the one on screen,
// instead of swapping the objects, so selection and position in the existing section survive.
// Other kinds only have their flags refreshed.
void CGridView::RefreshSectionValues()
{
    if (!m_pFigure)
        return;
    CFigure& figure = *m_pFigure;
    for (auto& section : m_Sections) {
        std::unique_ptr<CShapeSheetSection> fresh;
        bool labels = false;
        switch (section->GetKind()) {
        case SectionKind::Line: fresh = figure.BuildLineSection(); break;
        case SectionKind::Fill: fresh = figure.BuildFillSection(); break;
        case SectionKind::Protection: fresh = figure.BuildProtectionSection(); break;
        case SectionKind::Misc: fresh = figure.BuildMiscSection(); break;
        case SectionKind::Character:
            fresh = figure.BuildCharacterSection();
            labels = true;
            break;
        case SectionKind::Paragraph:
            fresh = figure.BuildParagraphSection();
            labels = true;
            break;
        default: break;
        }
        if (fresh)
            CopyValues(*fresh, *section, labels);
        section->SetVisible(figure.IsSectionShown(section->GetKind()));
        // The figure is asked by kind, and several geometry sections share one kind, so a single
        // answer would collapse or open them all together.
        if (section->GetKind() != SectionKind::Geometry)
            section->SetCollapsed(figure.IsSectionCollapsed(section->GetKind()));
    }
}

// ---- Rebuilds

int CGridView::FindSection(DWORD kind) const
{
    for (std::size_t i = 0; i < m_Sections.size(); ++i) {
        if (m_Sections[i]->GetKind() == kind)
            return static_cast<int>(i);
    }
    return -1;
}

// Takes several kinds joined with |, so each kind has to be a bit of its own. For Transform,
// Geometry, Line and the mask Transform | Geometry the answer is 2, the place just behind
// Geometry; with no match it is 0, the front of the list.
int CGridView::IndexAfterLast(DWORD kinds) const
{
    for (std::size_t i = m_Sections.size(); i > 0; --i) {
        if (m_Sections[i - 1]->GetKind() & kinds)
            return static_cast<int>(i);
    }
    return 0;
}

namespace {

// A null section means the figure has nothing to show any more, and the old one is erased. That
// shortening is what SyncWithFigure looks for before it advances. An index outside the list
// changes nothing, and the section passed in is destroyed.
void ReplaceAt(std::vector<std::unique_ptr<CShapeSheetSection>>& sections, int index,
               std::unique_ptr<CShapeSheetSection> section)
{
    if (index < 0 || static_cast<std::size_t>(index) >= sections.size())
        return;
    if (section)
        sections[static_cast<std::size_t>(index)] = std::move(section);
    else
        sections.erase(sections.begin() + index);
}

} // namespace

void CGridView::RebuildCharacterSection(int index)
{
    std::unique_ptr<CShapeSheetSection> section = m_pFigure->BuildCharacterSection();
    // Adopt has to come before ReplaceAt, because the pointer is empty once it has been moved.
    if (section)
        Adopt(*section);
    ReplaceAt(m_Sections, index, std::move(section));
}

void CGridView::RebuildParagraphSection(int index)
{
    std::unique_ptr<CShapeSheetSection> section = m_pFigure->BuildParagraphSection();
    if (section)
        Adopt(*section);
    ReplaceAt(m_Sections, index, std::move(section));
}

// The first index is the section's place in the table, the second the figure's own geometry index
// counted from 0; the two differ as soon as other sections come first.
void CGridView::RebuildGeometrySection(int index, int geometryIndex)
{
    std::unique_ptr<CShapeSheetSection> section = m_pFigure->BuildGeometrySection(geometryIndex);
    if (section)
        Adopt(*section);
    ReplaceAt(m_Sections, index, std::move(section));
}

// Covers four cases: a built section replaces the one of its kind or is inserted behind the last
// section of the "after" kinds; a null one removes the existing section or does nothing.
void CGridView::ReplaceOrInsert(DWORD kind, std::unique_ptr<CShapeSheetSection> section,
                                DWORD after)
{
    if (section) {
        section->SetKind(kind);
        Adopt(*section);
    }
    const int index = FindSection(kind);
    if (index >= 0) {
        ReplaceAt(m_Sections, index, std::move(section));
        return;
    }
    if (section)
        m_Sections.insert(m_Sections.begin() + IndexAfterLast(after), std::move(section));
}

void CGridView::RebuildConnectSection()
{
    ReplaceOrInsert(SectionKind::Connect, m_pFigure->BuildConnectSection(),
                    SectionKind::Transform | SectionKind::Geometry | SectionKind::Controls);
}

// The masks of these rebuilds together define the table order Transform and Geometry, Controls,
// Connect, Variables. A kind put between them has to be added to the masks of those that follow
// it.
void CGridView::RebuildControlsSection()
{
    ReplaceOrInsert(SectionKind::Controls, m_pFigure->BuildControlsSection(),
                    SectionKind::Transform | SectionKind::Geometry);
}

void CGridView::RebuildVariablesSection()
{
    ReplaceOrInsert(SectionKind::Variables, m_pFigure->BuildVariablesSection(),
                    SectionKind::Transform | SectionKind::Geometry | SectionKind::Controls |
                        SectionKind::Connect);
}

void CGridView::RebuildActionsSection()
{
    std::unique_ptr<CShapeSheetSection> section = m_pFigure->BuildActionsSection();
    if (section) {
        section->SetKind(SectionKind::Actions);
        Adopt(*section);
    }
    // Actions belongs at the very end, so only the last section is looked at and a new one is
    // simply appended. A null result removes that last section.
    const bool lastIsActions =
        !m_Sections.empty() && m_Sections.back()->GetKind() == SectionKind::Actions;
    if (lastIsActions)
        ReplaceAt(m_Sections, static_cast<int>(m_Sections.size()) - 1, std::move(section));
    else if (section)
        m_Sections.push_back(std::move(section));
}

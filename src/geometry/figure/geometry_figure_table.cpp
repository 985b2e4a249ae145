// The shape-table sections of a geometry figure: one "Geometry<n>" section per geometry
// section, the Miscellaneous section with ShowText, and the text sections of its text block.

#include "figure/figure_types.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "platform/text/win_format.h"
#include "table/shape_sheet_section.h"
#include "text/text_block.h"

// Builds the shape-table view of a figure: a table section for each geometry section, an extra
// entry in the Miscellaneous section, and the sections of the text block. The geometry path walks
// the sections by index and skips one that yields nothing, and each result is handed over through
// unique_ptr. The text builders first ask whether their section applies and only then turn to the
// text block, so a null result means there is nothing to show.
int CFigure::BuildGeometrySections(std::vector<std::unique_ptr<CShapeSheetSection>>& sections)
{
    if (!HasGeometrySection())
        return 0;
    const int count = GetGeometrySectionCount();
    for (int i = 0; i < count; ++i) {
        if (auto section = BuildGeometrySection(i))
            sections.push_back(std::move(section));
    }
    return count;
}

std::unique_ptr<CShapeSheetSection> CGeometryFigure::BuildGeometrySection(int index)
{
    CGeometrySection* geometry = GetGeometrySection(index);
    if (!geometry)
        return nullptr;
    // Seven columns hold the section title and the headings X to D, and one row more than the
    // geometry has makes room for Properties: 5 geometry rows need 6.
    auto section = std::make_unique<CShapeSheetSection>(7, geometry->GetRowCount() + 1);
    section->SetKind(SectionKind::Geometry);
    // Counts from 1 like the names in WriteClosingFormulas, so index 0 is titled Geometry1.
    section->AddColumnTitle(FormatWin("Geometry%d", index + 1));
    for (const char* heading : {"X", "Y", "A", "B", "C", "D"})
        section->AddColumnTitle(heading);
    CShapeSheetRow& properties = section->AddRow(std::make_unique<CShapeSheetRow>());
    properties.AddLabel("Properties");
    properties.AddCell(&geometry->m_Visible);
    properties.AddCell(&geometry->m_Filled);
    // Geometry row 0 lands in table row 1, after Properties, and the order of m_Rows is kept.
    for (const auto& row : geometry->m_Rows) {
        auto entries = std::make_unique<CShapeSheetRow>();
        row->BuildShapeSheetRow(*entries);
        section->AddRow(std::move(entries));
    }
    return section;
}

std::unique_ptr<CShapeSheetSection> CGeometryFigure::BuildMiscSection()
{
    auto section = CFigure::BuildMiscSection();
    // With fewer than three rows there is no third row to extend, so the base section is returned
    // as it is.
    if (!section || section->GetRowsAdded() < 3)
        return section;
    // The base's third row ends with NonPrinting; ShowText follows it.
    CShapeSheetRow* third = section->GetRow(2);
    third->AddLabel("ShowText");
    third->AddCell(&m_ShowText);
    return section;
}

std::unique_ptr<CShapeSheetSection> CGeometryFigure::BuildTextTransformSection()
{
    if (!HasTextTransformSection())
        return nullptr;
    return OwnText().BuildTextTransformSection();
}

std::unique_ptr<CShapeSheetSection> CGeometryFigure::BuildCharacterSection()
{
    if (!HasCharacterSection())
        return nullptr;
    return OwnText().BuildCharacterSection();
}

std::unique_ptr<CShapeSheetSection> CGeometryFigure::BuildParagraphSection()
{
    if (!HasParagraphSection())
        return nullptr;
    return OwnText().BuildParagraphSection();
}

std::unique_ptr<CShapeSheetSection> CGeometryFigure::BuildTextBlockSection()
{
    if (!HasTextBlockSection())
        return nullptr;
    return OwnText().BuildTextBlockSection();
}

std::unique_ptr<CShapeSheetSection> CGeometryFigure::BuildTextFieldSection()
{
    if (!HasTextFieldSection())
        return nullptr;
    return OwnText().BuildTextFieldSection();
}

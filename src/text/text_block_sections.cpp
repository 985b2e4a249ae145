// The shape-table sections of a text block: Text Transform, Character Format, Paragraph
// Format, Text Block Format and Text Field, whose entries are the block's own cells.

#include "figure/figure_types.h"
#include "platform/text/win_format.h"
#include "table/shape_sheet_section.h"
#include "text/text_block.h"

namespace {

// Builds five sections that lay out a text block's cells as tables. Each builder gets a section
// from NewSection, fills its rows left to right with labels and cell addresses, and hands
// ownership to the caller. The transform, block format and field sections have a fixed layout. The
// character and paragraph sections take one row per non-null run, labelled with the text position
// where the run begins, which RunStart reads from the run before it.
std::unique_ptr<CShapeSheetSection> NewSection(int columns, int rows, DWORD kind,
                                               const char* caption)
{
    auto section = std::make_unique<CShapeSheetSection>(columns, rows);
    section->SetKind(kind);
    // The caption is itself the first column title: the run sections add four more to reach their
    // 5 columns.
    section->AddColumnTitle(caption);
    return section;
}

CShapeSheetRow& NewRow(CShapeSheetSection& section)
{
    // The section takes ownership of the row; the reference returned is only for filling it.
    return section.AddRow(std::make_unique<CShapeSheetRow>());
}

int RowCount(std::size_t count)
{
    return static_cast<int>(count);
}

} // namespace

std::unique_ptr<CShapeSheetSection> CTextBlock::BuildTextTransformSection()
{
    // Four columns hold two label and cell pairs per row, so the seven entries need four rows and
    // the last is half filled.
    auto section = NewSection(4, 4, SectionKind::TextTransform, "Text Transform");
    CShapeSheetRow& first = NewRow(*section);
    first.AddLabel("TextWidth");
    first.AddCellWithRef(&TextWidth, "Width*");
    first.AddLabel("TextAngle");
    first.AddCell(&TextAngle);
    CShapeSheetRow& second = NewRow(*section);
    second.AddLabel("TextHeight");
    second.AddCellWithRef(&TextHeight, "Height*");
    second.AddLabel("TextPinX");
    second.AddCellWithRef(&TextPinX, "TextWidth*");
    CShapeSheetRow& third = NewRow(*section);
    third.AddLabel("TextOriginX");
    third.AddCellWithRef(&TextOriginX, "Width*");
    third.AddLabel("TextPinY");
    third.AddCellWithRef(&TextPinY, "TextHeight*");
    CShapeSheetRow& fourth = NewRow(*section);
    fourth.AddLabel("TextOriginY");
    fourth.AddCellWithRef(&TextOriginY, "Height*");
    return section;
}

namespace {

// Where run i begins: where the run before it ends.
template <class Run>
int RunStart(const RunList<Run>& runs, int index)
{
    // An index equal to the size is accepted and gives the last run's end. With ends 5 and 12,
    // indexes 0, 1 and 2 give 0, 5 and 12, while 3 gives 0.
    if (index <= 0 || static_cast<std::size_t>(index) > runs.size())
        return 0;
    const auto& before = runs[static_cast<std::size_t>(index) - 1];
    return before ? before->End : 0;
}

} // namespace

int CTextBlock::GetCharRunStart(int index) const
{
    return RunStart(m_Character, index);
}

int CTextBlock::GetParaRunStart(int index) const
{
    return RunStart(m_Paragraf, index);
}

std::unique_ptr<CShapeSheetSection> CTextBlock::BuildCharacterSection()
{
    auto section =
        NewSection(5, RowCount(m_Character.size()), SectionKind::Character, "Character Format");
    for (const char* title : {"Font", "Size", "Color", "Style"})
        section->AddColumnTitle(title);
    for (std::size_t i = 0; i < m_Character.size(); ++i) {
        const auto& run = m_Character[i];
        if (!run)
            continue;
        CShapeSheetRow& row = NewRow(*section);
        // The label needs the run's index in the list, not the row's number, as the two differ
        // once a null run has been skipped.
        row.AddLabel(FormatWin("%d", GetCharRunStart(static_cast<int>(i))));
        // These addresses point into the run object that the list entry owns, not into the list's
        // storage, so they hold until that run is destroyed.
        row.AddCell(&run->Font);
        row.AddCell(&run->Size);
        row.AddCell(&run->Color);
        row.AddCell(&run->Style);
    }
    return section;
}

std::unique_ptr<CShapeSheetSection> CTextBlock::BuildParagraphSection()
{
    auto section =
        NewSection(5, RowCount(m_Paragraf.size()), SectionKind::Paragraph, "Paragraph Format");
    for (const char* title : {"FirstInd", "LeftInd", "RightInd", "HAlign"})
        section->AddColumnTitle(title);
    for (std::size_t i = 0; i < m_Paragraf.size(); ++i) {
        const auto& run = m_Paragraf[i];
        // A null run gets no row, and a run right after it is labelled 0 because RunStart has no
        // end to read.
        if (!run)
            continue;
        CShapeSheetRow& row = NewRow(*section);
        row.AddLabel(FormatWin("%d", GetParaRunStart(static_cast<int>(i))));
        row.AddCell(&run->FirstInd);
        row.AddCell(&run->LeftInd);
        row.AddCell(&run->RightInd);
        row.AddCell(&run->HAlign);
    }
    return section;
}

std::unique_ptr<CShapeSheetSection> CTextBlock::BuildTextBlockSection()
{
    auto section = NewSection(4, 3, SectionKind::TextBlock, "Text Block Format");
    const struct {
        const char* name;
        CCell* cell;
    } entries[] = {
        {"VAlign", &VerticalAlign},  {"TextBkgnd", &TextBkgnd},       {"TopMargin", &TopMargin},
        {"LeftMargin", &LeftMargin}, {"BottomMargin", &BottomMargin}, {"RightMargin", &RightMargin},
    };
    CShapeSheetRow* row = nullptr;
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        // Even entries open a row, so row is set at i = 0 before its first use. Six entries fill
        // the 3 rows requested above; a seventh would need a fourth.
        if (i % 2 == 0)
            row = &NewRow(*section);
        row->AddLabel(entries[i].name);
        row->AddCell(entries[i].cell);
    }
    return section;
}

std::unique_ptr<CShapeSheetSection> CTextBlock::BuildTextFieldSection()
{
    auto section = NewSection(2, 1, SectionKind::TextField, "Text Field");
    CShapeSheetRow& row = NewRow(*section);
    row.AddLabel("TheText");
    row.AddCell(&TheText);
    return section;
}

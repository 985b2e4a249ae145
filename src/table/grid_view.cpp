// The shape table's model: the figure's sections in their fixed order, the current section,
// the stacking of the visible sections, and the texts of the entries by the keys held.

#include "table/grid_view.h"

#include "app/app_settings.h"
#include "document/schemat_doc.h"
#include "figure/figure.h"
#include "figure/figure_types.h"
#include "platform/framework/mdi.h"
#include "platform/framework/wnd.h"
#include "platform/gdi/rect_functions.h"
#include "platform/text/win_format.h"
#include "table/cell_text_forms.h"

#include <array>

CGridView::CGridView() : m_bShowFormulas(GetAppSettings().m_nValueOrFormula != 0 ? TRUE : FALSE)
{
    m_Font.CreatePointFont(80, "MS Sans Serif");
}

CGridView::~CGridView()
{
    if (m_pDoc)
        m_pDoc->RemoveTableView(this);
}

void CGridView::AttachDocument(CSchematDoc* document)
{
    if (m_pDoc == document)
        return;
    if (m_pDoc)
        m_pDoc->RemoveTableView(this);
    m_pDoc = document;
    SetDocument(document);
    if (m_pDoc)
        m_pDoc->AddTableView(this);
}

CShapeSheetSection* CGridView::GetSection(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_Sections.size())
        return nullptr;
    return m_Sections[static_cast<std::size_t>(index)].get();
}

void CGridView::SetFigure(CFigure* figure)
{
    m_pFigure = figure;
    BuildSections();
}

void CGridView::Adopt(CShapeSheetSection& section) const
{
    section.SetDrawing(m_pDoc ? &m_pDoc->GetDrawing() : nullptr);
    section.SetShowFormulas(m_bShowFormulas);
}

void CGridView::ApplyFigureBits(CShapeSheetSection& section, bool collapsed) const
{
    section.SetVisible(m_pFigure->IsSectionShown(section.GetKind()));
    if (collapsed)
        section.SetCollapsed(m_pFigure->IsSectionCollapsed(section.GetKind()));
}

void CGridView::BuildSections()
{
    m_Sections.clear();
    if (m_pFigure) {
        CFigure& figure = *m_pFigure;
        auto append = [this](std::unique_ptr<CShapeSheetSection> section, DWORD kind) {
            if (!section)
                return;
            section->SetKind(kind);
            m_Sections.push_back(std::move(section));
        };
        append(figure.BuildEndpointsSection(), SectionKind::Endpoints);
        append(figure.BuildTransformSection(), SectionKind::Transform);
        std::vector<std::unique_ptr<CShapeSheetSection>> geometry;
        figure.BuildGeometrySections(geometry);
        for (auto& section : geometry)
            append(std::move(section), SectionKind::Geometry);
        append(figure.BuildControlsSection(), SectionKind::Controls);
        append(figure.BuildConnectSection(), SectionKind::Connect);
        append(figure.BuildVariablesSection(), SectionKind::Variables);
        append(figure.BuildLineSection(), SectionKind::Line);
        append(figure.BuildFillSection(), SectionKind::Fill);
        append(figure.BuildProtectionSection(), SectionKind::Protection);
        append(figure.BuildTextTransformSection(), SectionKind::TextTransform);
        append(figure.BuildCharacterSection(), SectionKind::Character);
        append(figure.BuildParagraphSection(), SectionKind::Paragraph);
        append(figure.BuildTextBlockSection(), SectionKind::TextBlock);
        append(figure.BuildTextFieldSection(), SectionKind::TextField);
        append(figure.BuildMiscSection(), SectionKind::Misc);
        append(figure.BuildActionsSection(), SectionKind::Actions);
        for (auto& section : m_Sections) {
            Adopt(*section);
            ApplyFigureBits(*section, true);
        }
    }
    KeepCurrentSectionVisible();
    LayoutSections();
    if (CShapeSheetSection* current = GetCurrentSection()) {
        int column = 0;
        int row = 0;
        current->GetSelection(column, row);
        if (column == -1 || row == -1) {
            current->SetSelection(1, 0);
            LoadCellIntoEditBox();
        }
    }
}

void CGridView::KeepCurrentSectionVisible()
{
    const int count = static_cast<int>(m_Sections.size());
    auto visible = [this](int i) { return m_Sections[static_cast<std::size_t>(i)]->IsVisible(); };
    const int current = m_nCurrentSection;
    if (current >= 0 && current < count && visible(current))
        return;
    // A current index past the end of the list counts as standing after every section.
    const int from = current < 0 ? 0 : current + 1;
    for (int i = from; i < count; ++i) {
        if (visible(i)) {
            m_nCurrentSection = i;
            return;
        }
    }
    for (int i = std::min(current, count) - 1; i >= 0; --i) {
        if (visible(i)) {
            m_nCurrentSection = i;
            return;
        }
    }
    m_nCurrentSection = -1;
}

void CGridView::LayoutSections()
{
    RECT running{kMargin, 0, kMargin, 0};
    int bottom = 0;
    for (auto& section : m_Sections) {
        if (!section->IsVisible())
            continue;
        section->SetOrigin(kMargin, bottom + kMargin);
        const RECT bounds = section->GetBounds();
        if (!IsRectEmpty(&bounds)) {
            // The running rectangle starts empty in width: its first section sets it.
            if (running.left == running.right && running.top == running.bottom)
                running = bounds;
            else
                UnionRect(&running, &running, &bounds);
        }
        bottom = running.bottom;
    }
    const SIZE size{running.right + kMargin, bottom + kMargin};
    if (size.cx != m_TotalSize.cx || size.cy != m_TotalSize.cy)
        m_TotalSize = size;
}

void CGridView::SelectEntry(int column, int row)
{
    if (CShapeSheetSection* current = GetCurrentSection()) {
        current->SetSelection(column, row);
        LoadCellIntoEditBox();
    }
}

void CGridView::SetShowFormulas(BOOL formulas)
{
    m_bShowFormulas = formulas;
    for (auto& section : m_Sections)
        section->SetShowFormulas(formulas);
}

int CGridView::GeometryNumber(int index) const
{
    int number = 1;
    for (int i = 0; i < index && i < static_cast<int>(m_Sections.size()); ++i) {
        if (m_Sections[static_cast<std::size_t>(i)]->GetKind() == SectionKind::Geometry)
            ++number;
    }
    return number;
}

// ---- Texts

int CGridView::GetModifierFlags()
{
    int flags = 0;
    if (GetKeyState(VK_CONTROL) < 0)
        flags |= 1;
    if (GetKeyState(VK_SHIFT) < 0)
        flags |= 2;
    if (GetKeyState(VK_MENU) < 0)
        flags |= 4;
    return flags;
}

std::string CGridView::GetCellText(int section, int row, int column) const
{
    const int flags = GetModifierFlags();
    int mode = CellTextEdit;
    if (flags & 4)
        mode = CellTextName;
    else if (flags & 1)
        mode = m_bShowFormulas ? CellTextNumber : CellTextValue;
    return GetCellText(section, row, column, mode);
}

namespace {

// The label's text that each kind gives in every mode.
std::string LabelText(DWORD kind, ShapeSheetCell& entry, int row, int column)
{
    switch (kind) {
    case SectionKind::Transform:
    case SectionKind::TextBlock:
    case SectionKind::TextTransform:
    case SectionKind::Endpoints: return cell_text::Formula(entry);
    case SectionKind::Fill: return row == 1 && column == 0 ? "FillForegnd" : "";
    case SectionKind::Misc: return row == 2 && column == 2 ? "ShowText" : "";
    case SectionKind::TextField: return "TheText";
    default: return {};
    }
}

// A name from a list by index; empty outside it.
template <std::size_t N>
std::string Pick(const std::array<const char*, N>& names, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < N ? names[static_cast<std::size_t>(index)]
                                                                : "";
}

// A row name "<section><suffix><row>" with the suffix picked by column from 1.
template <std::size_t N>
std::string RowCellName(const char* section, const std::array<const char*, N>& suffixes,
                        int column, int row)
{
    const std::string suffix = Pick(suffixes, column - 1);
    if (suffix.empty())
        return {};
    return FormatWin("%s%s%d", section, suffix.c_str(), row + 1);
}

std::string CellName(DWORD kind, ShapeSheetCell& entry, int row, int column, int geometryNumber)
{
    switch (kind) {
    case SectionKind::Transform:
        if (column == 1)
            return Pick(std::array{"Width", "Height", "Angle", "OriginX", "OriginY"}, row);
        if (column == 3)
            return Pick(std::array{"FlipX", "FlipY", "LocPinX", "LocPinY"}, row);
        return {};
    case SectionKind::Fill: return row == 1 && column == 1 ? "FillForegnd" : "";
    case SectionKind::Misc: return row == 2 && column == 3 ? "ShowText" : "";
    case SectionKind::Controls:
        if (column == 7)
            return cell_text::Value(entry);
        return RowCellName("Controls",
                           std::array{".X", ".Y", ".XDyn", ".YDyn", ".XBehaviour", ".YBehaviour"},
                           column, row);
    case SectionKind::Geometry:
        if (row == 0) {
            const std::string suffix = Pick(std::array{".Visible", ".Filled"}, column - 1);
            return suffix.empty() ? ""
                                  : FormatWin("Geometry%d%s", geometryNumber, suffix.c_str());
        }
        {
            const std::string suffix =
                Pick(std::array{".X", ".Y", ".A", ".B", ".C", ".D"}, column - 1);
            return suffix.empty() ? ""
                                  : FormatWin("Geometry%d%s%d", geometryNumber, suffix.c_str(),
                                              row);
        }
    case SectionKind::Connect: return RowCellName("Connect", std::array{".X", ".Y"}, column, row);
    case SectionKind::Variables:
        return RowCellName("Variables", std::array{".X", ".Y"}, column, row);
    case SectionKind::Character:
        return RowCellName("Char", std::array{".Font", ".Size", ".Color", ".Style"}, column, row);
    case SectionKind::Paragraph:
        return RowCellName("Para", std::array{".FirstInd", ".LeftInd", ".RightInd", ".HAlign"},
                           column, row);
    case SectionKind::TextBlock:
        if (column == 1)
            return Pick(std::array{"VAlign", "TopMargin", "BottomMargin"}, row);
        if (column == 3)
            return Pick(std::array{"TextBkgnd", "LeftMargin", "RightMargin"}, row);
        return {};
    case SectionKind::TextTransform:
        if (column == 1)
            return Pick(std::array{"TextWidth", "TextHeight", "TextOriginX", "TextOriginY"}, row);
        if (column == 3)
            return Pick(std::array{"TextAngle", "TextPinX", "TextPinY"}, row);
        return {};
    case SectionKind::Endpoints:
        if (column == 1)
            return Pick(std::array{"BeginX", "BeginY"}, row);
        if (column == 3)
            return Pick(std::array{"EndX", "EndY"}, row);
        return {};
    case SectionKind::Actions:
        return RowCellName("Actions", std::array{".Action", ".Menu", ".Prompt", ".Checked", ".Disabled"},
                           column, row);
    case SectionKind::TextField: return "TheText";
    default: return {};
    }
}

std::string EditText(DWORD kind, ShapeSheetCell& entry, int row, int column, int unit, bool plain)
{
    auto length = [&] { return cell_text::Length(entry, unit, false); };
    switch (kind) {
    case SectionKind::Transform:
        if (!plain)
            return cell_text::Formula(entry);
        if (column == 1 && row == 2)
            return cell_text::Angle(entry, " deg", false);
        if (column == 3 && (row == 0 || row == 1))
            return cell_text::Value(entry);
        return length();
    case SectionKind::Controls:
        if (column >= 1 && column <= 4)
            return plain ? length() : cell_text::Formula(entry);
        return column == 7 ? cell_text::Value(entry) : cell_text::Formula(entry);
    case SectionKind::Geometry:
        if (row == 0 || column == 5 || !plain)
            return cell_text::Formula(entry);
        return column == 6 ? cell_text::Angle(entry, " deg", false) : length();
    case SectionKind::Connect:
    case SectionKind::Variables: return plain ? length() : cell_text::Formula(entry);
    case SectionKind::TextTransform:
        if (!plain)
            return cell_text::Formula(entry);
        return row == 0 && column == 3 ? cell_text::Angle(entry, " deg", false) : length();
    default: return cell_text::Formula(entry);
    }
}

std::string ValueModeText(DWORD kind, ShapeSheetCell& entry, int row, int column, int unit)
{
    auto length = [&] { return cell_text::Length(entry, unit, false); };
    switch (kind) {
    case SectionKind::Transform:
        if (column == 1)
            return row == 2 ? cell_text::Angle(entry, " deg", false) : length();
        if (column == 3 && (row == 2 || row == 3))
            return length();
        return cell_text::Value(entry);
    case SectionKind::Controls:
        return column >= 1 && column <= 4 ? length() : cell_text::Value(entry);
    case SectionKind::Geometry:
        if (row == 0 || column == 5)
            return cell_text::Value(entry);
        return column == 6 ? cell_text::Angle(entry, " deg", false) : length();
    case SectionKind::Connect:
    case SectionKind::Variables: return length();
    case SectionKind::TextTransform:
        return row == 0 && column == 3 ? cell_text::Angle(entry, " deg", false) : length();
    case SectionKind::Endpoints: return length();
    default: return cell_text::Value(entry);
    }
}

std::string NumberModeText(DWORD kind, ShapeSheetCell& entry, int column)
{
    switch (kind) {
    case SectionKind::Controls:
        return column >= 1 && column <= 4 ? cell_text::Number(entry) : cell_text::Value(entry);
    case SectionKind::Geometry:
    case SectionKind::Connect:
    case SectionKind::Variables:
    case SectionKind::TextTransform: return cell_text::Number(entry);
    default: return cell_text::Value(entry);
    }
}

} // namespace

std::string CGridView::GetCellText(int section, int row, int column, int mode) const
{
    const CShapeSheetSection* table = GetSection(section);
    ShapeSheetCell* entry = table ? table->GetEntry(row, column) : nullptr;
    if (!entry)
        return {};
    const DWORD kind = table->GetKind();
    if (entry->GetType() == ShapeSheetCell::Label)
        return LabelText(kind, *entry, row, column);
    const int unit = cell_text::DisplayUnit(m_pDoc ? &m_pDoc->GetDrawing() : nullptr);
    switch (mode) {
    case CellTextValue: return ValueModeText(kind, *entry, row, column, unit);
    case CellTextNumber: return NumberModeText(kind, *entry, column);
    case CellTextName: return CellName(kind, *entry, row, column, GeometryNumber(section));
    default: {
        // The "if plain" forms: a plain cell while the table shows values.
        const bool plain = cell_text::IsPlain(*entry) && !m_bShowFormulas;
        return EditText(kind, *entry, row, column, unit, plain);
    }
    }
}

BOOL CGridView::ShowsFigure(const CFigure* figure) const
{
    if (!figure || !m_pFigure)
        return FALSE;
    return figure == m_pFigure || const_cast<CFigure*>(figure)->Contains(m_pFigure);
}

void CGridView::CloseFrame()
{
    SetFigure(nullptr);
    // The edit box belongs to the main frame and may already show another table's entry.
    m_bEditPending = FALSE;
    if (auto* frame = dynamic_cast<CMDIChildWnd*>(GetParentFrame()))
        frame->SendMessage(WM_CLOSE);
}

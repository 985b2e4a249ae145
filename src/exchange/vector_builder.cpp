// CVectorImporter::BuildFigures: the one place where imported vector items become figures of a
// group: one geometry figure per path, one text figure per text item, one picture per bitmap.

#include "exchange/vector_importer.h"

#include "core/font_table.h"
#include "core/numeric_functions.h"
#include "document/drawing.h"
#include "figures/group_figure.h"
#include "figures/picture_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
#include "platform/dialogs/progress_dlg.h"
#include "platform/framework/string_table.h"
#include "platform/framework/wnd.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr UINT IDS_TRANSFORMING_VECTORS = 33289;
// Compared on each axis separately: in item units for the gap between two drawing items, and in
// CloseSections for the end points of rows.
constexpr double kJoinTolerance = 0.00001;
// Ten decimals only, so a text angle of 90 degrees becomes 1.57079632675 radians in the figure.
constexpr double kStoredPi = 3.1415926535;
constexpr int kTrackNone = -1;
constexpr int kTrackPath = 8;
/// The largest text size the program offers, in points: the fit of a text to a wanted height
/// stops there.
constexpr int kMaxFittedTextSize = 1638;

// A difference of exactly the tolerance still counts as joined. A NaN coordinate compares false
// and so counts as joined too.
bool Differs(CDPoint a, CDPoint b)
{
    return std::fabs(a.x - b.x) > kJoinTolerance || std::fabs(a.y - b.y) > kJoinTolerance;
}

// The angle is the ellipse's parameter, not the direction seen from the centre: with rx 2, ry 1
// and angle pi/4 the point is (1.414, 0.707) from the centre, which lies at about 26.6 degrees. As
// y points down, growing angles run clockwise on the page.
CDPoint EllipsePoint(CDPoint centre, double rx, double ry, double angle)
{
    return {centre.x + rx * std::cos(angle), centre.y + ry * std::sin(angle)};
}

/// The drawing's colour nearest to each colour asked for, kept: finding one searches the whole
/// palette, and a drawing's outlines and texts mostly repeat a few colours. The palette does not
/// change while the figures of one list are built.
class CNearestColors {
public:
    explicit CNearestColors(const CDrawing* drawing) : m_Drawing(drawing) {}

    BYTE Find(COLORREF color)
    {
        if (!m_Drawing)
            return 0;
        // The 32-bit product wraps and its top six bits choose one of the 64 slots: colour 1 gives
        // slot 39. This needs COLORREF to be 32 bits wide. Two colours that share a slot overwrite
        // each other, which costs a new palette search but never gives a wrong index.
        Slot& slot = m_Slots[(color * 2654435761u) >> (32 - kSlotBits)];
        if (!slot.used || slot.color != color) {
            slot.color = color;
            slot.index = static_cast<BYTE>(m_Drawing->FindColor(color));
            slot.used = true;
        }
        return slot.index;
    }

private:
    static constexpr int kSlotBits = 6;
    struct Slot {
        COLORREF color = 0;
        BYTE index = 0;
        // Tells an empty slot from one that holds black: both have colour 0, so without the flag
        // the first search for black would be skipped.
        bool used = false;
    };
    const CDrawing* m_Drawing;
    std::array<Slot, std::size_t{1} << kSlotBits> m_Slots{};
};

/// The screen device context the texts are measured on, in MM_TEXT.
class CMeasuringDevice {
public:
    CMeasuringDevice()
    {
        m_Dc.CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        m_Dc.SetMapMode(MM_TEXT);
    }

    int GetDpi() const
    {
        // The fallback keeps the result above zero, because the text code divides by it.
        const int dpi = m_Dc.GetDeviceCaps(LOGPIXELSY);
        return dpi > 0 ? dpi : 96;
    }
    /// The metrics of the run's font at the size in points.
    TEXTMETRIC Measure(const CTextBlock& block, const CharRun& format, int size)
    {
        LOGFONT logFont;
        CTextBlock::InitLogFont(logFont);
        block.FillLogFont(logFont, format);
        // A negative height asks GDI for the character height without internal leading: 12 points
        // at 96 dpi give -16.
        logFont.lfHeight = -MulDiv(size, GetDpi(), 72);
        CFont font;
        TEXTMETRIC metrics{};
        // Without a font the metrics stay zero. The fitting loop in AddText reads that as a height
        // of 0 and goes on to the next size.
        if (!font.CreateFontIndirect(&logFont))
            return metrics;
        CFont* previous = m_Dc.SelectObject(&font);
        m_Dc.GetTextMetrics(&metrics);
        // The font must leave the device context before its object goes out of scope, since GDI
        // does not delete a font that is still selected.
        if (previous)
            m_Dc.SelectObject(previous);
        return metrics;
    }

private:
    CDC m_Dc;
};

} // namespace

/// The working state of one run of BuildFigures.
class CVectorFigureBuilder {
public:
    CVectorFigureBuilder(CVectorImporter& importer, CGroupFigure& group)
        : m_Importer(importer), m_Group(group), m_Context(group.GetContext()),
          m_Drawing(m_Context ? m_Context->GetDrawing() : nullptr)
    {
    }

    void Take(CVectorItem& item);

    /// The figure under construction, which never reached the group, goes.
    void DropCurrent() { m_Current.reset(); }

private:
    CDPoint ToPage(CDPoint point) const { return m_Group.LocalToPage(point); }
    /// Whether a drawing item has a figure to go to, making one at p when one is pending.
    bool BeginDrawing(CDPoint p);
    void StartSegment(CDPoint p);
    CGeometrySection& CurrentSection();
    CGeometryRow& AppendRow(std::unique_ptr<CGeometryRow> row);
    void AddLine(const CVectorLine& line);
    void AddArc(const CVectorArc& arc);
    void AddBezier(const CVectorBezier& bezier);
    void EndPath(const CVectorPathEnd& end);
    void Attach(std::unique_ptr<CGeometryFigure> figure);
    void CloseSections(CGeometryFigure& figure, int closed);
    void ApplyStyle(CGeometryFigure& figure, const CVectorPathEnd& end);
    void AddText(CVectorText& text);
    void AddBitmap(CVectorBitmap& bitmap);

    CVectorImporter& m_Importer;
    CGroupFigure& m_Group;
    CDrawContext* m_Context;
    // Members are initialised in declaration order: this one reads m_Context and m_Colors takes
    // this one, so the three must keep their order.
    CDrawing* m_Drawing;
    std::unique_ptr<CGeometryFigure> m_Current;
    // True from the start, so drawing items ahead of the first path begin also make a figure. It
    // becomes false once a figure is started; with m_Current empty after the path end,
    // BeginDrawing then refuses further items until the next path begin.
    bool m_Pending = true;
    // End of the latest drawing item in item units, before ToPage, so that it compares directly
    // with the next item's start.
    CDPoint m_Last;
    int m_Section = 0;
    // Kept across paths until another style item replaces it. It is read only at the path end, so
    // a style that stands between the drawing items and their path end still applies.
    CVectorStyle m_Style;
    CMeasuringDevice m_Device;
    CNearestColors m_Colors{m_Drawing};
    CharRun m_Measured;
    // The shift that AddText applies to bring a text onto its baseline, kept together with the
    // format in m_Measured for which it was computed.
    double m_Descent = 0.0;
};

// The kind alone chooses the cast, so m_kind must match the item's real class. Unknown kinds are
// skipped.
void CVectorFigureBuilder::Take(CVectorItem& item)
{
    switch (item.m_kind) {
    case VectorItemKind::Line: AddLine(static_cast<CVectorLine&>(item)); return;
    case VectorItemKind::Arc: AddArc(static_cast<CVectorArc&>(item)); return;
    case VectorItemKind::Bezier: AddBezier(static_cast<CVectorBezier&>(item)); return;
    case VectorItemKind::PathBegin:
        // A figure still open never reaches the group.
        m_Current.reset();
        // Only a flag is set here: the figure is made by the first drawing item, whose start point
        // becomes the figure's position.
        m_Pending = true;
        m_Section = 0;
        return;
    case VectorItemKind::PathEnd: EndPath(static_cast<CVectorPathEnd&>(item)); return;
    case VectorItemKind::Style: m_Style = static_cast<CVectorStyle&>(item); return;
    case VectorItemKind::Text: AddText(static_cast<CVectorText&>(item)); return;
    case VectorItemKind::Bitmap: AddBitmap(static_cast<CVectorBitmap&>(item)); return;
    default: return;
    }
}

bool CVectorFigureBuilder::BeginDrawing(CDPoint p)
{
    if (m_Pending) {
        m_Current = std::make_unique<CGeometryFigure>(&m_Group, ToPage(p));
        m_Current->SetTrackMode(kTrackPath);
        m_Current->CFigure::SetLayer(m_Group.GetLayer());
        m_Section = 0;
        // With the last end set to the start point, the StartSegment call that follows finds no
        // gap and the first item stays in section 0.
        m_Last = p;
        m_Pending = false;
    }
    return m_Current != nullptr;
}

// With the last end at (10, 10), a start at (10, 10.000005) continues the section, while one at
// (10, 10.00002) opens a new one. Later rows go to the section whose index StartPath answers.
void CVectorFigureBuilder::StartSegment(CDPoint p)
{
    if (!Differs(m_Last, p))
        return;
    m_Section = m_Current->StartPath(ToPage(p));
}

CGeometrySection& CVectorFigureBuilder::CurrentSection()
{
    CGeometrySection* section = m_Current->GetGeometrySection(m_Section);
    // The exception ends the whole run: BuildFigures catches it, drops the open figure and reports
    // failure.
    if (!section)
        throw std::bad_alloc();
    return *section;
}

CGeometryRow& CVectorFigureBuilder::AppendRow(std::unique_ptr<CGeometryRow> row)
{
    return CurrentSection().AppendRow(std::move(row));
}

void CVectorFigureBuilder::AddLine(const CVectorLine& line)
{
    if (!BeginDrawing(line.m_start))
        return;
    StartSegment(line.m_start);
    CGeometrySection& section = CurrentSection();
    // The row takes the present row count as its index, so it has to be built before it is
    // appended and appended before another row is built.
    auto made = std::make_unique<CPathRow>(m_Current.get(), section.GetRowCount(), &section,
                                           m_Section, RowKind::LineTo);
    // Item points are local to the group. They go through the page to the coordinates of the
    // figure under construction, which has its own origin.
    const CDPoint end = m_Current->PageToLocal(ToPage(line.m_end));
    made->X.SetDouble(end.x);
    made->Y.SetDouble(end.y);
    CGeometryRow& row = AppendRow(std::move(made));
    row.UpdateFactors();
    m_Last = line.m_end;
}

void CVectorFigureBuilder::AddArc(const CVectorArc& arc)
{
    const CDPoint c1 = arc.m_corner1;
    const CDPoint c2 = arc.m_corner2;
    const double width = std::fabs(c1.x - c2.x);
    const double height = std::fabs(c1.y - c2.y);
    const CDPoint centre((c1.x + c2.x) / 2, (c1.y + c2.y) / 2);
    const CDPoint start = EllipsePoint(centre, width / 2, height / 2, arc.m_startAngle);
    const CDPoint end = EllipsePoint(centre, width / 2, height / 2, arc.m_endAngle);
    // The point halfway settles which way round the arc runs: from 0 to 3 pi/2 it lies at 3 pi/4,
    // on the long way. For a full turn, where start and end coincide, it lies on the opposite
    // side.
    const CDPoint middle =
        EllipsePoint(centre, width / 2, height / 2, (arc.m_startAngle + arc.m_endAngle) / 2);
    if (!BeginDrawing(start))
        return;
    // The path mode set by BeginDrawing is suspended while the arc row is added and its factors
    // are updated. It is restored at the end, as later items of the same path go into the same
    // figure.
    m_Current->SetTrackMode(kTrackNone);
    StartSegment(start);
    m_Last = end;
    CGeometrySection& section = CurrentSection();
    auto made = std::make_unique<CPathRow>(m_Current.get(), section.GetRowCount(), &section,
                                           m_Section, RowKind::EllipseTo);
    // C is the ratio of the long axis to the short one, D the long axis's angle.
    const double ratio = height > 0 ? width / height : 1.0;
    // The stored ratio never falls below 1. Width 40 and height 20 give C = 2 and D = 0; width 20
    // and height 40 give ratio 0.5, so C = 2 and D = pi/2. A zero height or width gives C = 1
    // instead of a division by zero.
    if (ratio < 1) {
        made->C().SetDouble(ratio > 0 ? 1 / ratio : 1.0);
        made->D().SetDouble(kStoredPi / 2);
    } else {
        made->C().SetDouble(ratio);
        made->D().SetDouble(0.0);
    }
    const CDPoint localEnd = m_Current->PageToLocal(ToPage(end));
    const CDPoint localMiddle = m_Current->PageToLocal(ToPage(middle));
    made->X.SetDouble(localEnd.x);
    made->Y.SetDouble(localEnd.y);
    made->A.SetDouble(localMiddle.x);
    made->B.SetDouble(localMiddle.y);
    CGeometryRow& row = AppendRow(std::move(made));
    m_Current->SetTrackMode(kTrackNone);
    row.UpdateFactors();
    m_Current->SetTrackMode(kTrackPath);
}

// One segment becomes two rows: the start row holds the first point with the first control point
// in A and B, and the knot row holds the end point with the second control point.
void CVectorFigureBuilder::AddBezier(const CVectorBezier& bezier)
{
    const std::array<CDPoint, 4>& p = bezier.m_points;
    if (!BeginDrawing(p[0]))
        return;
    StartSegment(p[0]);
    CGeometrySection& section = CurrentSection();
    // Read once before either row is appended, so the start row gets n and the knot row n + 1.
    const int n = section.GetRowCount();
    auto local = [this](CDPoint point) { return m_Current->PageToLocal(ToPage(point)); };
    auto start = std::make_unique<CSplineStartRow>(m_Current.get(), n, &section, m_Section);
    start->X.SetDouble(local(p[0]).x);
    start->Y.SetDouble(local(p[0]).y);
    start->A.SetDouble(local(p[1]).x);
    start->B.SetDouble(local(p[1]).y);
    AppendRow(std::move(start)).UpdateFactors();
    auto knot = std::make_unique<CSplineKnotRow>(m_Current.get(), n + 1, &section, m_Section);
    knot->X.SetDouble(local(p[3]).x);
    knot->Y.SetDouble(local(p[3]).y);
    knot->A.SetDouble(local(p[2]).x);
    knot->B.SetDouble(local(p[2]).y);
    AppendRow(std::move(knot)).UpdateFactors();
    m_Last = p[3];
}

// Gives the finished figure to the group. The reference is taken first because ownership passes on
// in AddChild, and the remaining steps work on the figure as a child of the group.
void CVectorFigureBuilder::Attach(std::unique_ptr<CGeometryFigure> figure)
{
    CGeometryFigure& added = *figure;
    added.SetParent(&m_Group);
    m_Group.AddChild(std::move(figure));
    if (m_Context)
        added.SetContext(m_Context);
    // Replaces the group's layer that BeginDrawing set with the drawing's current one. The
    // qualified call runs the base class's version even where a derived class overrides it.
    added.CFigure::SetLayer(m_Drawing ? m_Drawing->GetCurrentLayer() : 0);
    if (added.GetId() == 0)
        added.AssignNewId();
    added.SetTrackMode(kTrackNone);
}

// With a fill pattern, a closed path marks its sections closed and filled whether or not their
// ends meet. Without one, only sections whose first and last points meet get the marks. A path
// that is not closed gets neither, but coinciding ends are still made equal.
void CVectorFigureBuilder::CloseSections(CGeometryFigure& figure, int closed)
{
    for (int s = figure.GetGeometrySectionCount() - 1; s >= 0; --s) {
        CGeometrySection& section = *figure.GetGeometrySection(s);
        const BYTE filled = m_Style.m_fillPattern != 0 && closed != 0 ? 1 : 0;
        section.m_Filled.SetValue(filled);
        section.m_Closed = filled;
        if (section.m_Rows.size() < 2)
            continue;
        CGeometryRow& first = *section.m_Rows.front();
        CGeometryRow& last = *section.m_Rows.back();
        if (Differs(first.GetEndPoint(), last.GetEndPoint()))
            continue;
        // The ends may differ by up to the join tolerance, so the last point is set to exactly the
        // first. The row's factors depend on the new values and are updated after that.
        last.X.SetDouble(first.X.GetValue());
        last.Y.SetDouble(first.Y.GetValue());
        last.UpdateFactors();
        figure.WriteClosingFormulas(s, last);
        if (m_Style.m_fillPattern == 0) {
            section.m_Filled.SetValue(closed != 0 ? 1 : 0);
            section.m_Closed = closed != 0 ? 1 : 0;
        }
    }
}

void CVectorFigureBuilder::ApplyStyle(CGeometryFigure& figure, const CVectorPathEnd& end)
{
    int pattern = m_Style.m_fillPattern;
    COLORREF foreground = m_Style.m_fillColor;
    COLORREF background = m_Style.m_fillBackColor;
    // Pattern -3 becomes pattern 3 with the two colours exchanged, so the figure itself never
    // receives a negative number.
    if (pattern < 0) {
        pattern = -pattern;
        std::swap(foreground, background);
    }
    figure.SetFillForegnd(m_Colors.Find(foreground));
    figure.SetFillBackgnd(m_Colors.Find(background));
    figure.SetFillPattern(pattern);
    figure.SetShadowPattern(0);
    figure.SetBeginArrow(0);
    figure.SetEndArrow(0);
    // A turn about a point other than the figure's origin takes two parts: the origin moves round
    // the centre, then the figure gets the same angle.
    if (end.m_angle != 0) {
        const CDPoint origin(figure.OriginX.GetValue(), figure.OriginY.GetValue());
        const CDPoint turned = RotatePointAbout(end.m_centre, origin, end.m_angle);
        figure.OriginX.SetDouble(turned.x);
        figure.OriginY.SetDouble(turned.y);
        figure.Angle.SetDouble(end.m_angle);
    }
    figure.SetLineColor(m_Colors.Find(m_Style.m_lineColor));
    // No line is expressed by line style 0, with a width of 1 left in the figure. A line of true
    // width 0 arrives as -1 and keeps its style.
    if (m_Style.m_lineWidth == 0) {
        figure.SetLineWidth(1);
        figure.SetLineStyle(0);
    } else {
        figure.SetLineWidth(m_Style.m_lineWidth == -1 ? 0 : m_Style.m_lineWidth);
        figure.SetLineStyle(m_Style.m_lineStyle);
    }
}

/// A single section of a Start row and one row at the same point outlines nothing.
static bool IsDegenerateOutline(CGeometryFigure& figure)
{
    if (figure.GetGeometrySectionCount() != 1)
        return false;
    const CGeometrySection& section = *figure.GetGeometrySection(0);
    if (section.m_Rows.size() != 2)
        return false;
    const CGeometryRow& first = *section.m_Rows[0];
    const CGeometryRow& second = *section.m_Rows[1];
    // Compared exactly, without the join tolerance, so a tiny but real line is kept.
    return first.X.GetValue() == second.X.GetValue() && first.Y.GetValue() == second.Y.GetValue();
}

// Finishes the open figure: it joins the group first, then its geometry is recalculated, its
// sections are closed and the current style is applied, all as one change of the context. A path
// end without an open figure does nothing.
void CVectorFigureBuilder::EndPath(const CVectorPathEnd& end)
{
    if (!m_Current)
        return;
    // Moving the figure out leaves m_Current empty, which makes BeginDrawing refuse items that
    // follow the path end.
    std::unique_ptr<CGeometryFigure> figure = std::move(m_Current);
    m_Pending = false;
    if (IsDegenerateOutline(*figure)) {
        // The figure is destroyed on return without ever joining the group, so its id is given
        // back first.
        figure->ReleaseId();
        return;
    }
    CGeometryFigure& added = *figure;
    Attach(std::move(figure));
    if (m_Context)
        m_Context->BeginChange();
    added.RederiveRows();
    added.RecalcGeometry();
    added.FitToContents();
    CloseSections(added, end.m_bClosed);
    for (const auto& section : added.GetSections()) {
        for (const auto& row : section->m_Rows) {
            row->WriteDefaultFormulas();
            row->UpdateFactors();
        }
    }
    ApplyStyle(added, end);
    added.SetCurRow(nullptr);
    added.SetCurSection(-1);
    added.ResetHandleRecords();
    // Repeated because closing the sections may have moved end points and the style may have
    // turned the figure since the first calculation.
    added.RecalcGeometry();
    added.UpdateBounds();
    if (m_Context) {
        m_Context->EndChange();
        m_Context->SetDragAction(0);
    }
}

namespace {

/// The drawing's font of the name with character set 1, added when the list lacks it.
int FindOrAddFont(CDrawing* drawing, const char* faceName)
{
    if (!drawing)
        return 0;
    const int found = drawing->FindFont(faceName, 1);
    if (found >= 0)
        return found;
    FontDescription font;
    font.Set(faceName, 1, 0);
    // The new font goes to the end, so its id is the new size less one: the sixth font gets id 5.
    // Existing ids do not shift.
    drawing->GetFonts().push_back(font);
    return static_cast<int>(drawing->GetFonts().size()) - 1;
}

/// The height of the font's letters above the baseline in millimetres.
double MeasuredHeight(const TEXTMETRIC& metrics, int dpi)
{
    // An ascent of 15 pixels with 3 of internal and 0 of external leading at 96 dpi gives 12 / 96
    // * 25.4 = 3.175 mm.
    return static_cast<double>(metrics.tmAscent - metrics.tmExternalLeading -
                               metrics.tmInternalLeading) /
           dpi * 25.4;
}

} // namespace

// Measures the text in a temporary figure, places its box by the alignment code, builds a
// rectangle figure there, fills in the text, then shifts it to the baseline and turns it. An item
// without text still makes a figure, with empty content.
void CVectorFigureBuilder::AddText(CVectorText& text)
{
    const std::string content = text.GetText() ? text.GetText() : "";
    CharRun format;
    format.Font.SetInt(FindOrAddFont(m_Drawing, text.m_faceName.data()));
    format.Style.SetByte(text.m_style);
    format.Size.SetInt(text.m_size);
    format.Color.SetByte(m_Colors.Find(text.m_color));
    const CDPoint p = text.m_position;

    // The size of the text, measured in a figure of its own.
    CDPoint size;
    {
        // Names the group as parent but is never added as its child. It exists only for its text
        // block, and its id is released before it goes.
        CGeometryFigure probe(&m_Group, ToPage(p));
        CTextBlock* block = probe.GetTextBlock();
        block->ResetFormat();
        if (text.m_height > 0) {
            const int dpi = m_Device.GetDpi();
            // The search only grows: it starts at the item's own size, at least 1, and stops at
            // the first size that reaches the wanted height. A wanted height below that of the
            // starting size changes nothing.
            int points = std::max(text.m_size, 1);
            while (points < kMaxFittedTextSize &&
                   text.m_height > MeasuredHeight(m_Device.Measure(*block, format, points), dpi))
                ++points;
            format.Size.SetInt(points);
        }
        block->SetPlainText(content, nullptr, &format);
        size = block->MeasureText(FALSE);
        probe.ReleaseId();
    }
    const CDRect box = TextBoxForAlignment(p, size.x, size.y, text.m_align);
    const CDPoint a(box.left, box.top);
    const CDPoint b(box.right, box.bottom);

    auto made = std::make_unique<CGeometryFigure>(&m_Group, ToPage(a));
    CGeometryFigure& figure = *made;
    Attach(std::move(made));
    if (m_Context)
        m_Context->BeginChange();
    figure.SetTrackMode(kTrackPath);
    // The figure starts at corner a, so these four rows go round the rectangle and return to a.
    for (const CDPoint corner : {CDPoint(a.x, b.y), b, CDPoint(b.x, a.y), a})
        figure.AddDrawnRow(ToPage(corner), RowKind::LineTo, CDPoint());
    // Only a text without alignment takes its angle as the figure's own; the others are
    // turned about their position afterwards.
    const bool unaligned = text.m_align == -1;
    if (unaligned)
        figure.Angle.SetDouble(text.m_angle * kStoredPi / 180);
    figure.FitToContents();
    figure.SetTrackMode(kTrackNone);
    if (CGeometrySection* section = figure.GetGeometrySection(0); section && !section->m_Rows.empty())
        figure.CloseSection(0, *section->m_Rows.back());
    // The rectangle only carries the text: it has neither line nor fill.
    figure.SetLineStyle(0);
    figure.SetFillPattern(0);
    figure.SetCurRow(nullptr);
    figure.ResetHandleRecords();
    figure.RecalcGeometry();
    figure.UpdateBounds();

    CTextBlock* block = figure.GetTextBlock();
    block->ResetFormat();
    block->SetPlainText(content, nullptr, &format);
    if (m_Context) {
        m_Context->EndChange();
        m_Context->SetDragAction(0);
    }

    // The descent moves the text onto its baseline; it is measured again only when the format
    // changes from one text to the next.
    CharRun original;
    original.CopyFormat(format);
    // The descent is measured at the item's own size, whereas format may carry the fitted one.
    original.Size.SetInt(text.m_size);
    if (!format.IsSameFormat(m_Measured)) {
        const TEXTMETRIC metrics = m_Device.Measure(*block, original, text.m_size);
        const int dpi = m_Device.GetDpi();
        const double perUnit = m_Context ? m_Context->GetPixelsPerUnitX() : 0.0;
        // An unaligned text takes the ascent divided by the context's pixels per unit, or 0
        // without a context. The others convert pixels to tenths of a millimetre: at 12 points, a
        // descent of 4 pixels at 96 dpi gives 4 / 96 * 254 = 10.58. At 7 points or less, 3 pixels
        // stand in for the external leading.
        if (unaligned)
            m_Descent = perUnit > 0 ? metrics.tmAscent / perUnit : 0.0;
        else if (format.Size.GetInt() > 7)
            m_Descent =
                static_cast<double>(metrics.tmDescent + metrics.tmExternalLeading) / dpi * 254;
        else
            m_Descent = static_cast<double>(metrics.tmDescent + 3) / dpi * 254;
        m_Measured.CopyFormat(format);
    }
    if (unaligned) {
        // The box of an unaligned text hangs down from its position, so moving it up by the ascent
        // brings the baseline to that position.
        figure.MoveBy(CDPoint(0, -m_Descent * m_Importer.m_scale));
    } else {
        // These boxes stand on the position with their lower edge, and moving down by the descent
        // puts the baseline there. Code 4 and the codes from 6 up keep the box as placed.
        if (text.m_align >= 0 && text.m_align <= 5 && text.m_align != 4)
            figure.MoveBy(CDPoint(0, m_Descent * m_Importer.m_scale));
        const CFigureList only{&figure};
        figure.RotateAbout(text.m_angle * kStoredPi / 180, ToPage(p), &only);
    }
    // The text block was filled from a copy, so the item's text can go now instead of staying
    // until the importer is destroyed.
    text.FreeData();
}

void CVectorFigureBuilder::AddBitmap(CVectorBitmap& bitmap)
{
    auto made = std::make_unique<CPictureFigure>();
    CPictureFigure& picture = *made;
    picture.SetParent(&m_Group);
    m_Group.AddChild(std::move(made));
    if (m_Context)
        picture.SetContext(m_Context);
    picture.CFigure::SetLayer(m_Drawing ? m_Drawing->GetCurrentLayer() : 0);
    picture.AssignNewId();
    CPixelMapItem item;
    // The corners may come in any order: (50, 80) and (10, 20) give left 10, top 20, right 50,
    // bottom 80.
    item.left = std::min(bitmap.m_corner1.x, bitmap.m_corner2.x);
    item.right = std::max(bitmap.m_corner1.x, bitmap.m_corner2.x);
    item.top = std::min(bitmap.m_corner1.y, bitmap.m_corner2.y);
    item.bottom = std::max(bitmap.m_corner1.y, bitmap.m_corner2.y);
    item.rows = std::move(bitmap.m_pBits);
    item.colorTable = std::move(bitmap.m_pColorTable);
    // A vector that was moved from has unspecified content, so both are emptied explicitly.
    bitmap.m_pBits.clear();
    bitmap.m_pColorTable.clear();
    item.bytesPerRow = bitmap.m_rowBytes;
    item.width = bitmap.m_width;
    item.height = bitmap.m_height;
    item.bitsPerPixel = bitmap.m_bitsPerPixel;
    picture.SetFromPixelMap(item);
}

int CVectorImporter::BuildFigures(CGroupFigure* group, CWnd* parent)
{
    // Without a group the answer is 1, but m_bFailed keeps its value, as no item was tried.
    if (!group)
        return 1;
    auto progress = std::make_unique<CProgressDlg>(parent);
    progress->Create();
    progress->ShowWindow(SW_SHOWNORMAL);
    const std::size_t count = m_items.size();
    progress->SetRange(0, static_cast<int>(std::min<std::size_t>(count, INT_MAX)));
    progress->SetText(LoadString(IDS_TRANSFORMING_VECTORS));
    CVectorFigureBuilder builder(*this, *group);
    try {
        // The bar moves when the percentage it shows changes: a repaint per item would cost
        // more than most items do.
        std::size_t shownPercent = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // With 1000 items the value changes at every tenth, so the bar is set 100 times. The
            // position itself counts items, not percent.
            const std::size_t percent = (i + 1) * 100 / count;
            if (percent != shownPercent) {
                shownPercent = percent;
                progress->SetPos(static_cast<int>(std::min<std::size_t>(i + 1, INT_MAX)));
            }
            builder.Take(*m_items[i]);
        }
    } catch (...) {
        builder.DropCurrent();
        m_bFailed = 1;
        progress->DestroyWindow();
        return 1;
    }
    // A figure still open at the end of the list never reaches the group.
    builder.DropCurrent();
    progress->DestroyWindow();
    return 0;
}

#pragma once

// What the drawing view's benchmarks share: the size of the view, a filled rectangle made the
// way the tools make one, its rows and cached points ready, and a document of N such rectangles
// shown in a drawing view.

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure_rows.h"
#include "figures/group_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/start_row.h"
#include "platform/framework/view.h"
#include "platform/framework/wnd.h"
#include "resources/bitmap_resources.h"
#include "resources/string_table.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace bench_scene {

/// The main function of a benchmark of the view: no display, the resource tables, then the
/// benchmarks named on the command line.
inline int RunViewBenchmarks(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // no display needed
    RegisterResourceStrings();
    RegisterResourceBitmaps();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

constexpr int kClientWidth = 1600;
constexpr int kClientHeight = 1000;
constexpr double kUnitsPerPixel = 2.5; // 0.4 pixels per unit at 100 %
constexpr double kFigureWidth = 40;
constexpr double kFigureHeight = 30;

/// A geometry figure of the given size at the page point, pinned at its corner, with an empty
/// first section for the caller's rows.
inline CGeometryFigure& AddEmptyFigure(CGroupFigure& root, CDPoint at, double width = kFigureWidth,
                                       double height = kFigureHeight)
{
    auto created = std::make_unique<CGeometryFigure>(&root, at);
    CGeometryFigure& figure = *created;
    root.AddChild(std::move(created));
    figure.Width.SetValue(width);
    figure.Height.SetValue(height);
    figure.LocPinX.ClearFormula();
    figure.LocPinY.ClearFormula();
    figure.LocPinX.SetValue(0);
    figure.LocPinY.SetValue(0);
    figure.UpdateNegLocPin();
    figure.SetParentTransform(root.GetChildTransform());
    figure.SetTrackMode(-1);
    figure.ClearStateFlags(~DWORD{0});

    CGeometrySection& section = *figure.GetGeometrySection(0);
    section.m_Rows.clear();
    figure.SetCurRow(nullptr);
    return figure;
}

/// Brings the rows' factors, the geometry, the bounds and the display rectangle up to date.
inline void FinishFigure(CGeometryFigure& figure)
{
    for (const auto& each : figure.GetGeometrySection(0)->m_Rows) {
        each->UpdateFactors();
        each->UpdateAuxCells();
    }
    figure.RecalcGeometry();
    figure.UpdateBounds();
    figure.GetDisplayRect();
}

/// A rectangle path filled with a solid colour, placed at the page point.
inline CGeometryFigure& AddRectangle(CGroupFigure& root, CDPoint at)
{
    CGeometryFigure& figure = AddEmptyFigure(root, at);
    CGeometrySection& section = *figure.GetGeometrySection(0);
    auto start = std::make_unique<CStartRow>(&figure, &section, 0);
    start->X.SetDouble(0);
    start->Y.SetDouble(0);
    section.AppendRow(std::move(start));
    for (const CDPoint corner : {CDPoint(kFigureWidth, 0), CDPoint(kFigureWidth, kFigureHeight),
                                 CDPoint(0, kFigureHeight), CDPoint(0, 0)}) {
        auto row = std::make_unique<CPathRow>(&figure, section.GetRowCount(), &section, 0,
                                              RowKind::LineTo);
        row->X.SetDouble(corner.x);
        row->Y.SetDouble(corner.y);
        section.AppendRow(std::move(row));
    }
    section.m_Filled.SetValue(1);
    figure.SetFillPattern(1);
    figure.SetFillForegnd(2);
    FinishFigure(figure);
    return figure;
}

/// Gives the figure a connection point at the middle of each side of its box.
inline void AddSideConnectionPoints(CGeometryFigure& figure)
{
    for (const CDPoint at :
         {CDPoint(kFigureWidth / 2, 0), CDPoint(kFigureWidth, kFigureHeight / 2),
          CDPoint(kFigureWidth / 2, kFigureHeight), CDPoint(0, kFigureHeight / 2)}) {
        auto row = std::make_unique<CConnectRow>();
        row->X.SetValue(at.x);
        row->Y.SetValue(at.y);
        figure.AppendConnectionPoint(std::move(row));
    }
    FinishFigure(figure);
}

/// A document whose one page holds N rectangles at pseudo-random places, shown at 100 % in a
/// 1600 x 1000 drawing view. The page is the view's size, or `pageWidths` times its width with
/// the rectangles in the first view width only (the rest is empty paper). The figures drawn
/// later lie on top; with `connectionPoints` each has one in the middle of each side.
class PageScene {
public:
    explicit PageScene(int count, std::uint32_t seed = 12345, double pageWidths = 1,
                       bool connectionPoints = false)
    {
        m_Document.OnNewDocument();
        CDrawing& drawing = m_Document.GetDrawing();
        drawing.SetPageWidth(pageWidths * kClientWidth * kUnitsPerPixel);
        drawing.SetPageHeight(kClientHeight * kUnitsPerPixel);
        const int bar = CFrameWnd::kScrollBarSize;
        m_Frame.CreateFrame(RECT{0, 0, kClientWidth + bar, kClientHeight + bar}, nullptr, true);
        m_View.Create(0, RECT{0, 0, kClientWidth, kClientHeight}, &m_Frame, 1, &m_Document);
        m_View.OnInitialUpdate();

        CGroupFigure& root = Root();
        auto next = [&seed](double range) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) / 16777216.0 * range;
        };
        m_Figures.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const double x = next(kClientWidth * kUnitsPerPixel - kFigureWidth);
            const double y = next(kClientHeight * kUnitsPerPixel - kFigureHeight);
            m_Figures.push_back(&AddRectangle(root, {x, y}));
            if (connectionPoints)
                AddSideConnectionPoints(*m_Figures.back());
        }
        root.SetContext(m_View.GetContext()); // the page and every figure, as an opened document
        root.UpdateBounds();
    }

    PageScene(const PageScene&) = delete;
    PageScene& operator=(const PageScene&) = delete;

    CSchematDoc& Document() { return m_Document; }
    CSchematView& View() { return m_View; }
    CGroupFigure& Root() { return *m_Document.GetDrawing().GetPage(0)->GetRoot(); }
    const std::vector<CGeometryFigure*>& Figures() const { return m_Figures; }

    /// The figures as the list the view's selection commands take.
    std::vector<CFigure*> FigureList() const { return {m_Figures.begin(), m_Figures.end()}; }

    /// Selects the `count` topmost figures (none before), the topmost first.
    void SelectTopmost(std::size_t count)
    {
        m_View.DeselectByLayer(-1);
        for (std::size_t i = 0; i < count && i < m_Figures.size(); ++i)
            m_View.SelectFigure(m_Figures[m_Figures.size() - 1 - i], FALSE);
    }

    /// The device point of a figure's centre, where a press picks it.
    CPoint CentreOf(const CGeometryFigure& figure)
    {
        const CDPoint inside(figure.OriginX.GetValue() + kFigureWidth / 2,
                             figure.OriginY.GetValue() + kFigureHeight / 2);
        const POINT device = m_View.GetContext()->DocToDevicePoint(inside);
        return CPoint(device.x, device.y);
    }

private:
    CSchematDoc m_Document;
    CFrameWnd m_Frame;
    CSchematView m_View;
    std::vector<CGeometryFigure*> m_Figures;
};

} // namespace bench_scene

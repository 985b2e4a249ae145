// Building a diagram from parsed text data: figures cloned from library masters or made by
// default, placed, sized, named, texted and glued; a column layout when positions are missing.

#include "app/app_settings.h"
#include "core/font_table.h"
#include "core/kept_formulas.h"
#include "core/length_text.h"
#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "export/figure_placement.h"
#include "export/id_tree.h"
#include "export/text_data.h"
#include "figure/figure.h"
#include "figures/connector_figure.h"
#include "figures/group_figure.h"
#include "interaction/text_measure_scope.h"
#include "platform/text/locale_table.h"
#include "text/text_block.h"
#include "view/draw_context.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

constexpr double kBuiltTextMargin = 10.0;
constexpr int kBuiltGlueToFigure = 1;
constexpr DWORD kBuiltEndStateBits = 0x400000 | 0x800000;

void ReportBuiltCell(CDrawContext& context, CFigure& figure, CCell& cell)
{
    context.CellChanged(&cell, &figure);
    figure.OnCellChanged(&cell);
}

/// Sets the distance between a 1-D figure's ends along one axis to the length, about their
/// centre, each end keeping its side.
void SetEndsExtent(CDoubleCell& begin, CDoubleCell& end, double length)
{
    const double centre = (begin.GetValue() + end.GetValue()) / 2;
    const double direction = end.GetValue() < begin.GetValue() ? -1.0 : 1.0;
    begin.SetDouble(centre - direction * length / 2);
    end.SetDouble(centre + direction * length / 2);
}

/// Restores the arrangement setting when the column layout is done.
class ForcedArrangement {
public:
    explicit ForcedArrangement(BYTE arrangement)
        : m_Kept(GetAppSettings().m_OutlineImport.arrange)
    {
        GetAppSettings().m_OutlineImport.arrange = arrangement;
    }
    ~ForcedArrangement() { GetAppSettings().m_OutlineImport.arrange = m_Kept; }
    ForcedArrangement(const ForcedArrangement&) = delete;
    ForcedArrangement& operator=(const ForcedArrangement&) = delete;

private:
    BYTE m_Kept;
};

/// Grows the tree along glue from the node (figures joined by a connector glued to both, not
/// yet seen), without recursion; with stack each new child is placed below its parent.
void GrowGlueTree(CDrawContext& context, CIdTree::Node& node, std::vector<CFigure*>& visited,
                  std::unordered_set<const CFigure*>& seen, bool stack)
{
    const double dY = GetAppSettings().m_OutlineImport.distanceY;
    std::vector<CIdTree::Node*> pending{&node};
    std::vector<CFigure*> linked;
    while (!pending.empty()) {
        CIdTree::Node* current = pending.back();
        pending.pop_back();
        linked.clear();
        CFigure& parent = *current->GetFigure();
        CollectGlueTargets(context, &parent, linked);
        const std::size_t first = current->GetChildCount();
        for (CFigure* figure : linked) {
            if (!figure || !seen.insert(figure).second)
                continue;
            visited.push_back(figure);
            current->AddChild(figure);
            if (stack) {
                context.BeginChange();
                figure->OffsetY(parent.OriginY.GetValue() + parent.Height.GetValue() / 2 + dY +
                                figure->Height.GetValue() / 2);
                context.EndChange();
            }
        }
        for (std::size_t i = current->GetChildCount(); i > first; --i)
            pending.push_back(current->GetChild(i - 1));
    }
}

/// The largest y of the figure's bounds on the page.
double BuiltBoundsMaxY(CFigure& figure)
{
    figure.UpdateBounds();
    return figure.GetBoundsMax().y;
}

} // namespace

void CSchematView::StackGlueTree(CIdTree::Node& node, std::vector<CFigure*>& visited)
{
    if (!m_pContext)
        return;
    std::unordered_set<const CFigure*> seen(visited.begin(), visited.end());
    GrowGlueTree(*m_pContext, node, visited, seen, true);
}

BOOL CSchematView::BuildFromTextData(CTextDataParser& parser)
{
    if (!m_pShownFigure || !m_pContext || !m_pDoc)
        return FALSE;
    CDrawContext& context = *m_pContext;
    CGroupFigure& root = *m_pShownFigure;
    BOOL allMasters = TRUE;

    // What the template's page held goes (locked figures stay).
    {
        std::vector<CFigure*> present;
        for (const auto& child : root.GetChildren())
            present.push_back(child.get());
        for (auto figure = present.rbegin(); figure != present.rend(); ++figure)
            DeleteFigure(*figure, FALSE);
    }
    // Every figure is made in a change batch of its own; the page measures itself once.
    CHeldImportUpdates held(context);
    BYTE charset = 0;
    GetLocaleCharset(GetUserDefaultLCID(), &charset);
    const CDPoint centre = context.GetPageCenter();
    const FigureTransform transform = root.GetChildTransform();
    CDrawing* drawing = context.GetDrawing();
    const double scale = context.GetDrawingScale();
    const int unit = DecimalUnitOf(m_pDoc->GetUnits());

    CTextBlock format;
    if (drawing)
        format.GetBlockFormat() = drawing->GetDefaultTextBlock();
    for (CDoubleCell* margin : {&format.TopMargin, &format.BottomMargin, &format.LeftMargin,
                                &format.RightMargin})
        margin->SetDouble(kBuiltTextMargin);

    // A clone of the master, or a default figure (a text figure for shapes, a connector for
    // links) when the master is unknown or cannot be copied. A default text figure whose size
    // the record gives is made at that size: measuring its text would only size a frame the
    // record's width and height replace at once.
    const auto makeFigure =
        [&](const std::string& master, const std::string& text, bool link,
            std::optional<CDPoint> size) -> std::pair<std::unique_ptr<CFigure>, bool> {
        if (CFigure* model = parser.FindMasterFigure(master)) {
            if (std::unique_ptr<CFigure> copy = model->Clone())
                return {std::move(copy), true};
            parser.m_HasErrors = true;
        }
        allMasters = FALSE;
        if (link)
            return {CConnectorFigure::CreateOrthogonal(&root, CDPoint()), false};
        std::unique_ptr<CFigure> figure;
        if (size) {
            const CDPoint p1(centre.x - size->x / 2, centre.y - size->y / 2);
            figure = CreateTextFrame(p1, CDPoint(p1.x + size->x, p1.y + size->y));
            if (CTextBlock* block = figure ? figure->GetTextBlock(0) : nullptr) {
                block->ResetFormat();
                GiveNewText(*block, context, text, {}, &format);
            }
        } else {
            figure = CreateTextFigureAt(centre, text, {}, 0, &format);
        }
        if (figure) {
            figure->SetLineStyle(1);
            figure->SetFillPattern(1);
        }
        return {std::move(figure), false};
    };
    // Adds the figure to the shown group and binds it; a master copy follows the drawing's
    // scale and the document's fonts.
    const auto addFigure = [&](std::unique_ptr<CFigure> made, bool fromMaster,
                               const std::string& master) -> CFigure* {
        CFigure* figure = made.get();
        // A default figure was made under the page's group in this context: binding it keeps
        // the formulas its constructor compiled (a master's copy compiles them for itself).
        std::optional<CKeptFigureFormulas> kept;
        if (!fromMaster)
            kept.emplace(*figure, context);
        root.AddChild(std::move(made));
        figure->SetParent(&root);
        figure->SetContext(&context);
        figure->AssignNewId();
        if (drawing)
            figure->SetLayer(drawing->GetCurrentLayer());
        figure->SetParentTransform(transform);
        std::vector<CFigure*> only{figure};
        figure->AttachToContext(&context, &only);
        if (fromMaster) {
            if (scale != 1.0 && drawing) {
                context.BeginChange();
                ApplyFigureAutoSize(*figure);
                context.CellChanged(&drawing->GetScaleFactorCell(), nullptr);
                context.EndChange();
            }
            m_pDoc->RemapFonts(only, parser.FindMasterFontTable(master));
        }
        return figure;
    };
    const auto setText = [&](CFigure& figure, const std::string& text) {
        if (text.empty())
            return;
        if (CTextBlock* block = figure.GetTextBlock(0)) {
            block->SetPlainText(text, &charset, nullptr);
            ReportBuiltCell(context, figure, block->GetTheTextCell());
        }
    };

    bool allPlaced = true;
    const CTextMeasureScope measuring(&root, &context);
    // A length field read once: none when the field is empty.
    const auto readLength = [unit](const std::string& value) -> std::optional<double> {
        if (value.empty())
            return std::nullopt;
        return ParseLength(value, unit);
    };
    // The size a shape record gives, when it gives both sides and neither is below the least
    // side of a new frame (one drawing-scale unit, which a smaller frame is widened to: its
    // rows would then not scale with the record's size as a frame sized to a text does).
    const auto givenSize = [scale](std::optional<double> width,
                                   std::optional<double> height) -> std::optional<CDPoint> {
        if (!width || !height)
            return std::nullopt;
        const CDPoint size(*width, *height);
        if (!(size.x >= scale && size.y >= scale && std::isfinite(size.x) &&
              std::isfinite(size.y)))
            return std::nullopt;
        return size;
    };
    for (const TextDataShape& record : parser.m_Shapes) {
        const auto& fields = record.fields;
        const std::optional<double> width = readLength(fields[TextDataShape::Width]);
        const std::optional<double> height = readLength(fields[TextDataShape::Height]);
        auto [made, fromMaster] = makeFigure(fields[TextDataShape::Master],
                                             fields[TextDataShape::Text], false,
                                             givenSize(width, height));
        if (!made)
            continue;
        CFigure& figure = *addFigure(std::move(made), fromMaster, fields[TextDataShape::Master]);
        context.BeginChange();
        // A 1-D figure's end cells along x (horizontal) or y; a 2-D figure is not asked for
        // them, so that it makes none.
        const auto ends = [&figure](bool horizontal) {
            return horizontal
                       ? std::pair<CDoubleCell&, CDoubleCell&>(figure.BeginX(), figure.EndX())
                       : std::pair<CDoubleCell&, CDoubleCell&>(figure.BeginY(), figure.EndY());
        };
        const auto place = [&](const std::string& value, double fallback, CDoubleCell& origin,
                               bool horizontal) {
            double at = fallback;
            if (value.empty())
                allPlaced = false;
            else
                at = ParseLength(value, unit);
            if (figure.Is2D()) {
                origin.SetDouble(at);
                ReportBuiltCell(context, figure, origin);
            } else {
                const auto [begin, end] = ends(horizontal);
                begin.SetDouble(begin.GetValue() + at);
                end.SetDouble(end.GetValue() + at);
                ReportBuiltCell(context, figure, begin);
                ReportBuiltCell(context, figure, end);
            }
        };
        place(fields[TextDataShape::X], centre.x, figure.OriginX, true);
        place(fields[TextDataShape::Y], centre.y, figure.OriginY, false);
        const auto size = [&](std::optional<double> value, CDoubleCell& extent, bool horizontal) {
            if (!value)
                return;
            const double length = *value;
            if (figure.Is2D()) {
                extent.SetDouble(length);
                ReportBuiltCell(context, figure, extent);
            } else {
                const auto [begin, end] = ends(horizontal);
                SetEndsExtent(begin, end, length);
                ReportBuiltCell(context, figure, begin);
                ReportBuiltCell(context, figure, end);
            }
        };
        size(width, figure.Width, true);
        size(height, figure.Height, false);
        if (fromMaster)
            setText(figure, fields[TextDataShape::Text]);
        figure.SetName(fields[TextDataShape::Name]);
        context.EndChange();
    }
    const std::size_t shapeCount = root.GetChildCount();

    // The figures by name in the group's order, for the links' ends (routed ones never match).
    std::unordered_map<std::string, std::vector<std::pair<std::size_t, CFigure*>>> named;
    std::size_t position = 0;
    const auto noteName = [&](CFigure* figure) {
        if (!figure->IsRouted() && !figure->GetName().empty())
            named[figure->GetName()].push_back({position, figure});
        ++position;
    };
    for (const auto& child : root.GetChildren())
        noteName(child.get());
    // The walk over the group stops once both ends are found; until then a later figure of a
    // name replaces an earlier one.
    const auto lastUpTo = [](const std::vector<std::pair<std::size_t, CFigure*>>& list,
                             std::size_t limit) -> CFigure* {
        CFigure* found = nullptr;
        for (const auto& [at, figure] : list) {
            if (at > limit)
                break;
            found = figure;
        }
        return found;
    };

    std::vector<std::pair<CFigure*, bool>> lines; // each with whether it copies a master
    context.BeginChange();
    for (const TextDataLink& record : parser.m_Links) {
        const auto& fields = record.fields;
        auto [made, fromMaster] =
            makeFigure(fields[TextDataLink::Master], fields[TextDataLink::Text], true, {});
        if (!made)
            continue;
        CFigure& figure = *addFigure(std::move(made), fromMaster, fields[TextDataLink::Master]);
        setText(figure, fields[TextDataLink::Text]);
        figure.SetName(fields[TextDataLink::Name]);
        noteName(&figure);
        if (figure.Is2D())
            continue;
        const auto findList = [&](const std::string& name) {
            const auto it = named.find(name);
            return it == named.end() || name.empty() ? nullptr : &it->second;
        };
        const auto* beginList = findList(fields[TextDataLink::Begin]);
        const auto* endList = findList(fields[TextDataLink::End]);
        CFigure* begin = nullptr;
        CFigure* end = nullptr;
        if (beginList && endList) {
            const std::size_t limit = std::max(beginList->front().first, endList->front().first);
            begin = lastUpTo(*beginList, limit);
            end = lastUpTo(*endList, limit);
        } else {
            begin = beginList ? beginList->back().second : nullptr;
            end = endList ? endList->back().second : nullptr;
        }
        // An end named but not found is an error; an empty name is an end left free.
        if ((!begin && !fields[TextDataLink::Begin].empty()) ||
            (!end && !fields[TextDataLink::End].empty()))
            parser.m_HasErrors = true;
        if (begin) {
            figure.SetBeginConnect(begin);
            figure.SetBeginConnectKind(kBuiltGlueToFigure);
            context.AddGlue(&figure, begin);
        }
        if (end) {
            figure.SetEndConnect(end);
            figure.SetEndConnectKind(kBuiltGlueToFigure);
            context.AddGlue(&figure, end);
        }
        for (CCell* cell :
             {static_cast<CCell*>(&figure.BeginX()), static_cast<CCell*>(&figure.BeginY()),
              static_cast<CCell*>(&figure.EndX()), static_cast<CCell*>(&figure.EndY())})
            ReportBuiltCell(context, figure, *cell);
        figure.SetTrackMode(-1);
        figure.ClearStateFlags(kBuiltEndStateBits);
        lines.push_back({&figure, fromMaster});
    }
    // The end of the batch routes every connector whose ends were reported moved, as all of
    // these were; routing a default connector here as well would be thrown away. A master's
    // copy may bring pinned segments, which routing here adjusts: it is routed as before.
    for (const auto& [line, fromMaster] : lines) {
        line->MakeRelativeToParent();
        if (fromMaster)
            line->RecalcRoute();
    }
    context.EndChange();

    if (!allPlaced) {
        // One column at the page centre; the figures reachable through connectors hang below
        // each, level by level, and are not placed again.
        ForcedArrangement downwards(1);
        const double dY = GetAppSettings().m_OutlineImport.distanceY;
        std::vector<CFigure*> placed;
        std::unordered_set<const CFigure*> seen;
        std::size_t measured = 0;
        double y0 = scale * dY;
        std::vector<CFigure*> column;
        for (std::size_t i = 0; i < shapeCount && i < root.GetChildCount(); ++i)
            column.push_back(root.GetChild(i));
        for (CFigure* figure : column) {
            if (seen.count(figure))
                continue;
            for (; measured < placed.size(); ++measured)
                y0 = std::max(y0, BuiltBoundsMaxY(*placed[measured]));
            context.BeginChange();
            figure->OffsetX(centre.x);
            figure->OffsetY(scale * dY + y0 + figure->Height.GetValue());
            context.EndChange();
            placed.push_back(figure);
            seen.insert(figure);
            CIdTree tree(figure);
            GrowGlueTree(context, tree.GetRoot(), placed, seen, true);
            ArrangeSubtree(tree.GetRoot());
        }
    }

    held.Release();
    context.SetPageModified(TRUE);
    if (CPage* page = context.GetPage())
        page->FlushUpdates();
    m_pDoc->UpdateScrollRanges();
    OnZoomAllObjects();
    return allMasters;
}

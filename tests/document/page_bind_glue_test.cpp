// Binding a page that was read from a file glues the 1-D figures' ends by position. The page
// bind searches through an index of the page's glue points; these tests bind the same file
// twice, through the index and by the plain search of every figure, and compare every end.
// The page mixes lines and routed connectors, boxes and text boxes, plain and nested groups.

#include "core/formula_engine.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/figure_fixtures.h"
#include "figure/glue_point_index.h"
#include "figures/connector_figure.h"
#include "figures/group_figure.h"
#include "figures/guide_figure.h"
#include "figures/ole_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "storage/api/compound_storage_provider.h"
#include "support/scratch_folder.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double kWidth = 40;
constexpr double kHeight = 20;

/// A small deterministic generator, so the drawing is the same on every machine.
class CSequence {
public:
    explicit CSequence(std::uint32_t seed) : m_State(seed) {}
    std::uint32_t Next(std::uint32_t range)
    {
        m_State = m_State * 1664525u + 1013904223u;
        return (m_State >> 8) % range;
    }

private:
    std::uint32_t m_State;
};

/// A page of boxes with connection points, some of them inside turned and mirrored groups
/// nested two deep, 1-D figures with connection points of their own, an OLE object in a turned
/// group, a guide, and lines whose ends lie on connection points, on side middles (glued
/// dynamically), just beside a point, or nowhere.
class CGluePageBuilder {
public:
    explicit CGluePageBuilder(CSchematDoc& document)
    {
        document.GetDrawing().SetDefaultColors();
        FontDescription font;
        document.GetDrawing().GetFonts().push_back(font.Set("Arial", 0, 0));
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        m_Root = document.GetDrawing().AddPage(std::move(page)).GetRoot();
    }

    void Build()
    {
        CSequence random(20240611);
        CGroupFigure& turned = AddGroup(*m_Root, {300, 200}, 30, false);
        CGroupFigure& mirrored = AddGroup(turned, {40, 60}, 90, true);
        CGroupFigure& plain = AddGroup(*m_Root, {600, 100}, 0, false);
        CGroupFigure* parents[] = {m_Root, m_Root, m_Root, &turned, &mirrored, &plain};
        for (int i = 0; i < 40; ++i) {
            CGroupFigure& parent = *parents[random.Next(6)];
            const CDPoint at(20.0 * random.Next(40), 20.0 * random.Next(20));
            AddBox(parent, at, 15.0 * random.Next(4), random.Next(3) == 0, random);
        }
        // Two boxes with a connection point at the same place: the first in order wins.
        AddBox(*m_Root, {900, 500}, 0, false, random);
        AddBox(*m_Root, {900, 500}, 0, false, random);
        for (int i = 0; i < 6; ++i) {
            CGeometryFigure& carrier = AddLine(*parents[random.Next(6)]);
            Place(carrier, {.width = 60,
                            .height = 4,
                            .originX = 30.0 * i,
                            .originY = 500,
                            .angleDegrees = 10.0 * i,
                            .pinX = 30,
                            .pinY = 2});
            AddPoint(carrier, {10, 2});
            AddPoint(carrier, {60, 0});
            m_Targets.push_back({&carrier, 0});
            m_Targets.push_back({&carrier, 1});
        }
        auto ole = std::make_unique<COleFigure>();
        Place(*ole, {.width = kWidth,
                     .height = kHeight,
                     .originX = 10,
                     .originY = 10,
                     .pinX = kWidth / 2,
                     .pinY = kHeight / 2});
        ole->SetId(m_NextId++);
        AddPoint(*ole, {kWidth, kHeight / 2});
        m_Targets.push_back({ole.get(), 0});
        turned.AddChild(std::move(ole));
        auto guide = std::make_unique<CGuideFigure>();
        guide->SetId(m_NextId++);
        guide->OriginY.SetValue(40);
        m_Root->AddChild(std::move(guide));
        for (int i = 0; i < 120; ++i)
            AddGluedLine(*parents[random.Next(6)], random);
        // Text boxes, one of them nested, and routed connectors glued between the boxes.
        CSequence more(20261216);
        for (int i = 0; i < 8; ++i)
            AddTextBox(*parents[more.Next(6)], {25.0 * more.Next(30), 15.0 * more.Next(25)}, i);
        for (int i = 0; i < 30; ++i)
            AddGluedConnector(*parents[more.Next(6)], more);
        // An OLE object in an unturned group, whose point the index does not place by position
        // (the object is asked for every end), ends a line and a connector.
        auto plainOle = std::make_unique<COleFigure>();
        Place(*plainOle, {.width = kWidth,
                          .height = kHeight,
                          .originX = 150,
                          .originY = 30,
                          .pinX = kWidth / 2,
                          .pinY = kHeight / 2});
        plainOle->SetId(m_NextId++);
        AddPoint(*plainOle, {kWidth, kHeight / 2});
        const Target oleTarget{plainOle.get(), 0};
        plain.AddChild(std::move(plainOle));
        AddGluedConnector(*m_Root, more, oleTarget);
        CGeometryFigure& oleLine = AddLine(plain);
        Place(oleLine, {.width = 50, .height = 1, .pinX = 25, .pinY = 0.5});
        m_Ends.push_back({&oleLine, false, oleTarget, {}});
        UpdatePlacement(*m_Root);
        PlaceLineEnds();
    }

    /// A page of hubs: a box joined by `spokes` lines glued dynamically at both ends to boxes
    /// all around it (above, below, beside, in the corners, near and far), one of them a hub
    /// of its own, some boxes in a turned group, some lines listed before the boxes, lines
    /// whose free end lies on the hub's side, and routed connectors between the boxes.
    void BuildHubs(int spokes)
    {
        CSequence random(20261217);
        // A third of the lines come before every box in the page's order.
        std::vector<CGeometryFigure*> early;
        for (int i = 0; i < spokes / 3; ++i)
            early.push_back(&AddLine(*m_Root));
        CGroupFigure& turned = AddGroup(*m_Root, {1400, 900}, 30, false);
        CGeometryFigure& hub = AddPlainBox(*m_Root, {600, 400});
        std::vector<CGeometryFigure*> boxes;
        for (int i = 0; i < spokes; ++i) {
            const double turn = 6.283185307179586 * i / spokes;
            const double reach = 150.0 + 40.0 * random.Next(8);
            CGroupFigure& parent = i % 7 == 3 ? turned : *m_Root;
            CDPoint at{600 + reach * std::cos(turn), 400 + 0.8 * reach * std::sin(turn)};
            if (&parent == &turned)
                at = {40.0 * random.Next(5), 20.0 * random.Next(5)};
            boxes.push_back(&AddPlainBox(parent, at));
        }
        CGeometryFigure& subHub = *boxes[1];
        const auto side = [](int i) { return -(1 + 2 * (i % 4)); };
        for (int i = 0; i < spokes; ++i) {
            CGeometryFigure& line =
                i < static_cast<int>(early.size()) ? *early[static_cast<std::size_t>(i)]
                                                   : AddLine(*m_Root);
            Link(line, {&hub, side(i)}, {boxes[static_cast<std::size_t>(i)], side(i + 1)});
        }
        for (int i = 0; i < spokes / 4; ++i) {
            Link(AddLine(*m_Root), {&subHub, side(i + 2)},
                 {boxes[static_cast<std::size_t>(5 + 3 * i) % boxes.size()], side(i)});
        }
        // Free ends on the hub's sides, and on nothing.
        for (int i = 0; i < 6; ++i) {
            CGeometryFigure& line = AddLine(*m_Root);
            Place(line, {.width = 50, .height = 1, .pinX = 25, .pinY = 0.5});
            line.SetBeginConnectKind(GlueMode::Dynamic);
            line.SetEndConnectKind(GlueMode::Dynamic);
            m_Ends.push_back({&line, true, {&hub, side(i)}, {}});
            m_Ends.push_back({&line, false, {&hub, side(i)}, {3.0 + i, 900.0}});
        }
        for (int i = 0; i < spokes / 5; ++i) {
            auto created = CConnectorFigure::CreateOrthogonal(m_Root, {0, 0});
            CConnectorFigure& connector = *created;
            connector.SetId(m_NextId++);
            m_Root->AddChild(std::move(created));
            connector.SetBeginConnectKind(GlueMode::Dynamic);
            connector.SetEndConnectKind(GlueMode::Dynamic);
            m_Ends.push_back({&connector, true, {&hub, side(i + 1)}, {}});
            m_Ends.push_back(
                {&connector, false, {boxes[static_cast<std::size_t>(2 + 4 * i) % boxes.size()],
                                     side(i + 3)}, {}});
        }
        UpdatePlacement(*m_Root);
        PlaceLineEnds();
    }

private:
    struct Target {
        CFigure* figure;
        int point; // a connection point, or -1 - the side middle record for dynamic glue
    };
    struct PendingEnd {
        CFigure* line;
        bool begin;
        Target target;
        CDPoint offset;
    };

    CGroupFigure& AddGroup(CGroupFigure& parent, CDPoint at, double degrees, bool flip)
    {
        auto group = std::make_unique<CGroupFigure>();
        CGroupFigure& added = *group;
        Place(added, {.width = 200,
                      .height = 100,
                      .originX = at.x,
                      .originY = at.y,
                      .angleDegrees = degrees,
                      .flipX = flip,
                      .pinX = 100,
                      .pinY = 50});
        added.SetId(m_NextId++);
        parent.AddChild(std::move(group));
        return added;
    }

    static void AddPoint(CFigure& figure, CDPoint local)
    {
        auto row = std::make_unique<CConnectRow>();
        row->X.SetValue(local.x);
        row->Y.SetValue(local.y);
        figure.AppendConnectionPoint(std::move(row));
    }

    void AddBox(CGroupFigure& parent, CDPoint at, double degrees, bool flip, CSequence& random)
    {
        auto box = std::make_unique<CGeometryFigure>();
        CGeometryFigure& added = *box;
        Place(added, {.width = kWidth,
                      .height = kHeight,
                      .originX = at.x,
                      .originY = at.y,
                      .angleDegrees = degrees,
                      .flipX = flip,
                      .pinX = kWidth / 2,
                      .pinY = kHeight / 2});
        added.SetId(m_NextId++);
        const int points = 1 + static_cast<int>(random.Next(4));
        for (int i = 0; i < points; ++i) {
            AddPoint(added, {kWidth * random.Next(5) / 4, kHeight * random.Next(3) / 2});
            m_Targets.push_back({&added, i});
        }
        for (const int side : {1, 3, 5, 7})
            m_Targets.push_back({&added, -side});
        parent.AddChild(std::move(box));
    }

    // A box without a line that shows a text, with a connection point at its middle left.
    void AddTextBox(CGroupFigure& parent, CDPoint at, int number)
    {
        auto box = std::make_unique<CGeometryFigure>();
        CGeometryFigure& added = *box;
        Place(added, {.width = 2 * kWidth,
                      .height = kHeight,
                      .originX = at.x,
                      .originY = at.y,
                      .pinX = kWidth,
                      .pinY = kHeight / 2});
        added.SetId(m_NextId++);
        added.SetLineStyle(0);
        CTextBlock& block = *added.GetTextBlock();
        block.SetText("Text " + std::to_string(number));
        auto run = std::make_unique<CharRun>();
        run->End = static_cast<int>(block.GetText().size());
        block.GetCharRuns().push_back(std::move(run));
        block.GetParaRuns().push_back(std::make_unique<ParaRun>());
        AddPoint(added, {0, kHeight / 2});
        m_Targets.push_back({&added, 0});
        for (const int side : {1, 5})
            m_Targets.push_back({&added, -side});
        parent.AddChild(std::move(box));
    }

    // A routed connector whose ends lie on two targets, most of them connection points.
    void AddGluedConnector(CGroupFigure& parent, CSequence& random,
                           std::optional<Target> endTarget = std::nullopt)
    {
        auto created = CConnectorFigure::CreateOrthogonal(&parent, {0, 0});
        CConnectorFigure& connector = *created;
        connector.SetId(m_NextId++);
        parent.AddChild(std::move(created));
        for (const bool begin : {true, false}) {
            const Target target =
                !begin && endTarget
                    ? *endTarget
                    : m_Targets[random.Next(static_cast<std::uint32_t>(m_Targets.size()))];
            const int mode = target.point < 0 ? GlueMode::Dynamic : GlueMode::Point;
            if (begin)
                connector.SetBeginConnectKind(mode);
            else
                connector.SetEndConnectKind(mode);
            m_Ends.push_back({&connector, begin, target, {}});
        }
    }

    CGeometryFigure& AddPlainBox(CGroupFigure& parent, CDPoint at)
    {
        auto box = std::make_unique<CGeometryFigure>();
        CGeometryFigure& added = *box;
        Place(added, {.width = kWidth,
                      .height = kHeight,
                      .originX = at.x,
                      .originY = at.y,
                      .pinX = kWidth / 2,
                      .pinY = kHeight / 2});
        added.SetId(m_NextId++);
        parent.AddChild(std::move(box));
        return added;
    }

    // A line whose ends lie on the side middles of the two targets, glued dynamically.
    void Link(CGeometryFigure& line, Target begin, Target end)
    {
        Place(line, {.width = 50, .height = 1, .pinX = 25, .pinY = 0.5});
        line.SetBeginConnectKind(GlueMode::Dynamic);
        line.SetEndConnectKind(GlueMode::Dynamic);
        m_Ends.push_back({&line, true, begin, {}});
        m_Ends.push_back({&line, false, end, {}});
    }

    CGeometryFigure& AddLine(CGroupFigure& parent)
    {
        auto line = std::make_unique<CGeometryFigure>();
        CGeometryFigure& added = *line;
        added.SetId(m_NextId++);
        added.Set2DFlag(FALSE);
        parent.AddChild(std::move(line));
        return added;
    }

    // Each end: on a connection point, on a side middle, beside a point, or free.
    void AddGluedLine(CGroupFigure& parent, CSequence& random)
    {
        CGeometryFigure& line = AddLine(parent);
        Place(line, {.width = 50, .height = 1, .pinX = 25, .pinY = 0.5});
        for (const bool begin : {true, false}) {
            const Target target =
                m_Targets[random.Next(static_cast<std::uint32_t>(m_Targets.size()))];
            const std::uint32_t kind = random.Next(10);
            CDPoint offset;
            if (kind == 0)
                offset = {5e-5, -5e-5}; // within the tolerance of the members' search only
            else if (kind == 1)
                offset = {2e-4, 0}; // beside the point
            else if (kind == 2)
                offset = {17.0 + random.Next(50), 3.0 + random.Next(50)}; // nowhere
            const int mode = target.point < 0 ? GlueMode::Dynamic : GlueMode::Point;
            if (begin)
                line.SetBeginConnectKind(mode);
            else
                line.SetEndConnectKind(mode);
            m_Ends.push_back({&line, begin, target, offset});
        }
    }

    // The frames as a read page has them, so that the points' page positions can be known.
    static void UpdatePlacement(CGroupFigure& root)
    {
        std::vector<CFigure*> figures{&root};
        while (!figures.empty()) {
            CFigure* figure = figures.back();
            figures.pop_back();
            figure->UpdateNegLocPin();
            figure->ResetHandleRecords();
            if (auto* group = dynamic_cast<CGroupFigure*>(figure)) {
                for (const auto& child : group->GetChildren())
                    figures.push_back(child.get());
            }
        }
        root.SetParentTransform(FigureTransform{});
    }

    // Where handle record 1, 3, 5 or 7 lies once the figure is attached.
    static CDPoint SideMiddle(CFigure& figure, int record)
    {
        const double w = figure.Width.GetValue();
        const double h = figure.Height.GetValue();
        switch (record) {
        case 1: return {0, h / 2};
        case 3: return {w / 2, h};
        case 5: return {w, h / 2};
        default: return {w / 2, 0};
        }
    }

    void PlaceLineEnds()
    {
        for (const PendingEnd& end : m_Ends) {
            CFigure& target = *end.target.figure;
            const CDPoint local =
                end.target.point >= 0
                    ? CDPoint(target.GetConnectionPoint(end.target.point)->X.GetValue(),
                              target.GetConnectionPoint(end.target.point)->Y.GetValue())
                    : SideMiddle(target, -end.target.point);
            const CDPoint page = target.LocalToPage(local) + end.offset;
            const CDPoint inParent = end.line->GetParent()->PageToLocal(page);
            (end.begin ? end.line->BeginX() : end.line->EndX()).SetValue(inParent.x);
            (end.begin ? end.line->BeginY() : end.line->EndY()).SetValue(inParent.y);
        }
    }

    CGroupFigure* m_Root = nullptr;
    int m_NextId = 1;
    std::vector<Target> m_Targets;
    std::vector<PendingEnd> m_Ends;
};

/// The glue of every 1-D figure of a bound page, with figures named by their place in the tree
/// and reference cells by figure, connection point and axis, so two documents compare.
struct GlueSnapshot {
    struct EndState {
        int target = -1;
        int mode = 0;
        std::string xRef;
        std::string yRef;
        double x = 0;
        double y = 0;
        friend bool operator==(const EndState&, const EndState&) = default;
    };
    std::map<int, std::pair<EndState, EndState>> ends; // by the line's place
    std::map<int, std::vector<int>> glued;             // connectors glued to each figure

    friend bool operator==(const GlueSnapshot&, const GlueSnapshot&) = default;
};

std::vector<CFigure*> PreOrder(CGroupFigure& root)
{
    std::vector<CFigure*> order;
    std::vector<CFigure*> pending{&root};
    while (!pending.empty()) {
        CFigure* figure = pending.back();
        pending.pop_back();
        order.push_back(figure);
        if (auto* group = dynamic_cast<CGroupFigure*>(figure)) {
            const auto& children = group->GetChildren();
            for (auto child = children.rbegin(); child != children.rend(); ++child)
                pending.push_back(child->get());
        }
    }
    return order;
}

GlueSnapshot TakeBindSnapshot(CPage& page)
{
    const std::vector<CFigure*> order = PreOrder(*page.GetRoot());
    std::map<const CFigure*, int> place;
    for (std::size_t i = 0; i < order.size(); ++i)
        place[order[i]] = static_cast<int>(i);
    auto cellName = [&](const CCell* cell) -> std::string {
        if (!cell)
            return "none";
        for (const CFigure* figure : order) {
            const auto points = figure->GetConnectionPoints();
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (cell == &points[i]->X || cell == &points[i]->Y)
                    return std::to_string(place[figure]) + "." + std::to_string(i) +
                           (cell == &points[i]->X ? "x" : "y");
            }
        }
        return "elsewhere";
    };
    auto placeOf = [&](const CFigure* figure) { return figure ? place.at(figure) : -1; };
    GlueSnapshot snapshot;
    for (CFigure* figure : order) {
        CFigureList glued;
        page.GetLinkRegistry().GetGluedConnectors(figure, glued);
        for (const CFigure* connector : glued)
            snapshot.glued[placeOf(figure)].push_back(placeOf(connector));
        if (figure->Is2D() || figure == page.GetRoot())
            continue;
        snapshot.ends[placeOf(figure)] = {
            {placeOf(figure->GetBeginConnect()), figure->GetBeginConnectKind(),
             cellName(figure->BeginXRef().GetTarget()), cellName(figure->BeginYRef().GetTarget()),
             figure->BeginX().GetValue(), figure->BeginY().GetValue()},
            {placeOf(figure->GetEndConnect()), figure->GetEndConnectKind(),
             cellName(figure->EndXRef().GetTarget()), cellName(figure->EndYRef().GetTarget()),
             figure->EndX().GetValue(), figure->EndY().GetValue()}};
    }
    return snapshot;
}

/// Every end of every 1-D figure, and every figure's glued list, alike.
void ExpectSameGlue(const GlueSnapshot& actual, const GlueSnapshot& expected)
{
    ASSERT_EQ(actual.ends.size(), expected.ends.size());
    for (const auto& [line, ends] : expected.ends) {
        SCOPED_TRACE("line at " + std::to_string(line));
        EXPECT_TRUE(actual.ends.at(line).first == ends.first);
        EXPECT_TRUE(actual.ends.at(line).second == ends.second);
    }
    EXPECT_TRUE(actual.glued == expected.glued);
}

/// How a test binds the opened page: the plain search of every figure for each end, the index
/// of the page's glue points, or the page bind of the document.
enum class BindRoad { Plain, Index, PageBind };

/// Opens the file and binds its page to the context by the road.
void OpenAndBind(const std::string& path, CSchematDoc& document, CDrawContext& context,
                 BindRoad road)
{
    ASSERT_TRUE(document.OnOpenDocument(path.c_str()));
    CPage& page = *document.GetDrawing().GetPage(0);
    context.SetDrawing(&document.GetDrawing());
    if (road == BindRoad::PageBind) {
        document.BindPageToContext(page, context);
        return;
    }
    context.SetPage(&page);
    g_pEvalContext = &context;
    g_bRemoveOldLinks = FALSE;
    page.GetRoot()->PlaceMembersForBind();
    if (road == BindRoad::Index) {
        CGluePointIndex index(*page.GetRoot());
        context.SetBindGlueIndex(&index);
        page.GetRoot()->AttachToContext(&context, nullptr);
        context.SetBindGlueIndex(nullptr);
    } else {
        page.GetRoot()->AttachToContext(&context, nullptr);
    }
    g_bRemoveOldLinks = TRUE;
}

class PageBindGlueTest : public ::testing::Test {
protected:
    PageBindGlueTest()
    {
        RegisterCompoundStorageProvider();
        CSchematDoc built;
        CGluePageBuilder(built).Build();
        EXPECT_TRUE(built.WriteDocumentFile(m_Path.c_str()));
    }

    CScratchFolder m_Folder;
    std::string m_Path = m_Folder.File("glue.sgd");
};

TEST_F(PageBindGlueTest, IndexedBindGluesEveryEndAsThePlainSearch)
{
    CSchematDoc plain;
    CDrawContext plainContext;
    OpenAndBind(m_Path, plain, plainContext, BindRoad::Plain);
    CSchematDoc indexed;
    CDrawContext indexedContext;
    OpenAndBind(m_Path, indexed, indexedContext, BindRoad::Index);

    const GlueSnapshot expected = TakeBindSnapshot(*plain.GetDrawing().GetPage(0));
    const GlueSnapshot actual = TakeBindSnapshot(*indexed.GetDrawing().GetPage(0));
    // The page must exercise every kind of find: point glue among the members and deep in the
    // groups, dynamic glue, and free ends.
    int pointEnds = 0;
    int dynamicEnds = 0;
    int freeEnds = 0;
    for (const auto& [line, ends] : expected.ends) {
        for (const GlueSnapshot::EndState& end : {ends.first, ends.second}) {
            if (end.target < 0)
                ++freeEnds;
            else if (end.mode == GlueMode::Dynamic)
                ++dynamicEnds;
            else
                ++pointEnds;
        }
    }
    EXPECT_GT(pointEnds, 60);
    EXPECT_GT(dynamicEnds, 20);
    EXPECT_GT(freeEnds, 20);
    // Connectors glued at both ends, and ends glued to text boxes and to the OLE object.
    int gluedConnectors = 0;
    int textBoxEnds = 0;
    int oleEnds = 0;
    for (CFigure* figure : PreOrder(*plain.GetDrawing().GetPage(0)->GetRoot())) {
        if (figure->Is2D() || figure == plain.GetDrawing().GetPage(0)->GetRoot())
            continue;
        if (figure->GetType() == FigureType::Connector && figure->GetBeginConnect() &&
            figure->GetEndConnect())
            ++gluedConnectors;
        for (CFigure* target : {figure->GetBeginConnect(), figure->GetEndConnect()}) {
            if (target && !target->GetText().empty())
                ++textBoxEnds;
            if (target && target->GetType() == FigureType::OleObject)
                ++oleEnds;
        }
    }
    EXPECT_GT(gluedConnectors, 10);
    EXPECT_GT(textBoxEnds, 3);
    EXPECT_GE(oleEnds, 2);
    ExpectSameGlue(actual, expected);
}

TEST_F(PageBindGlueTest, PageBindGluesAsThePlainSearch)
{
    CSchematDoc plain;
    CDrawContext plainContext;
    OpenAndBind(m_Path, plain, plainContext, BindRoad::Plain);
    CSchematDoc bound;
    CDrawContext context;
    OpenAndBind(m_Path, bound, context, BindRoad::PageBind);
    EXPECT_EQ(context.GetBindGlueIndex(), nullptr); // held only while the page is bound

    const GlueSnapshot expected = TakeBindSnapshot(*plain.GetDrawing().GetPage(0));
    const GlueSnapshot actual = TakeBindSnapshot(*bound.GetDrawing().GetPage(0));
    ASSERT_EQ(actual.ends.size(), expected.ends.size());
    for (const auto& [line, ends] : expected.ends) {
        SCOPED_TRACE("line at " + std::to_string(line));
        EXPECT_EQ(actual.ends.at(line).first.target, ends.first.target);
        EXPECT_EQ(actual.ends.at(line).first.xRef, ends.first.xRef);
        EXPECT_EQ(actual.ends.at(line).second.target, ends.second.target);
        EXPECT_EQ(actual.ends.at(line).second.yRef, ends.second.yRef);
    }
}

/// Every figure's bounds, in walk order: the answer and the corners, bit for bit.
std::vector<std::array<std::uint64_t, 5>> TakeBounds(CGroupFigure& root)
{
    std::vector<std::array<std::uint64_t, 5>> bounds;
    for (CFigure* figure : PreOrder(root)) {
        const CDPoint lower = figure->GetBoundsMin();
        const CDPoint upper = figure->GetBoundsMax();
        bounds.push_back(
            {static_cast<std::uint64_t>(figure->GetBoundsAnswer()),
             std::bit_cast<std::uint64_t>(lower.x), std::bit_cast<std::uint64_t>(lower.y),
             std::bit_cast<std::uint64_t>(upper.x), std::bit_cast<std::uint64_t>(upper.y)});
    }
    return bounds;
}

// The page bind measures each figure as it recomputes its geometry and lets the groups keep
// those bounds; every figure's bounds, the nested groups' and the root's too, are those that
// a fresh walk of every figure then measures.
TEST_F(PageBindGlueTest, PageBindBoundsAsAFreshMeasure)
{
    CSchematDoc bound;
    CDrawContext context;
    OpenAndBind(m_Path, bound, context, BindRoad::PageBind);
    CGroupFigure& root = *bound.GetDrawing().GetPage(0)->GetRoot();
    const auto kept = TakeBounds(root);
    // The bounds are kept, not measured again, only for figures left unchanged by the bind.
    int unchanged = 0;
    for (CFigure* figure : PreOrder(root))
        unchanged += figure->GetChangeFlags() == 0 && figure->GetType() != FigureType::Group;
    EXPECT_GT(unchanged, 100);

    root.UpdateChildrenRecursive();
    root.UpdateBounds();
    const auto measured = TakeBounds(root);
    ASSERT_EQ(kept.size(), measured.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE("figure " + std::to_string(i));
        EXPECT_EQ(kept[i], measured[i]);
    }
}

/// Binds the opened page as the page bind did with the figures measured in three walks: the
/// geometry and bounds of every figure, the groups' bounds, then every display rectangle.
void BindMeasuringInThreeWalks(CSchematDoc& document, CDrawContext& context)
{
    CPage& page = *document.GetDrawing().GetPage(0);
    CGroupFigure& root = *page.GetRoot();
    context.SetDrawing(&document.GetDrawing());
    context.SetPage(&page);
    g_pEvalContext = &context;
    g_bRemoveOldLinks = FALSE;
    root.PlaceMembersForBind();
    {
        const CPartnerCacheScope partners(&page.GetLinkRegistry());
        CGluePointIndex index(root, &page.GetLinkRegistry());
        context.SetBindGlueIndex(&index);
        root.AttachToContext(&context, nullptr);
        context.SetBindGlueIndex(nullptr);
    }
    g_bRemoveOldLinks = TRUE;
    page.SetLaidOut(TRUE);
    root.UpdateChildrenRecursive(true);
    root.UpdateBoundsKeepingMeasured();
    root.GetDisplayRect();
    CDRect rect = root.GetDisplayRectValue();
    constexpr double kRootMargin = 2.0;
    rect.left += kRootMargin;
    rect.top += kRootMargin;
    rect.right -= kRootMargin;
    rect.bottom -= kRootMargin;
    root.SetDisplayRectValue(rect);
    for (const auto& child : root.GetChildren())
        child->BuildGlueFormulas();
    page.UpdatePageExtent(&document);
    context.SetPage(nullptr);
}

/// Every figure's display rectangle and handle records, in walk order, bit for bit.
std::vector<std::vector<std::uint64_t>> TakeDisplay(CGroupFigure& root)
{
    std::vector<std::vector<std::uint64_t>> taken;
    for (CFigure* figure : PreOrder(root)) {
        const CDRect& rect = figure->GetDisplayRectValue();
        std::vector<std::uint64_t> bits{
            std::bit_cast<std::uint64_t>(rect.left), std::bit_cast<std::uint64_t>(rect.top),
            std::bit_cast<std::uint64_t>(rect.right), std::bit_cast<std::uint64_t>(rect.bottom)};
        for (const HandlePoint& handle : figure->GetHandles()) {
            bits.push_back(std::bit_cast<std::uint64_t>(handle.x));
            bits.push_back(std::bit_cast<std::uint64_t>(handle.y));
            bits.push_back(static_cast<std::uint64_t>(handle.InUse) << 32 |
                           static_cast<std::uint32_t>(handle.Glued));
        }
        taken.push_back(std::move(bits));
    }
    return taken;
}

// The page bind takes each figure's display rectangle in the walk that measures it. Every
// figure's bounds, display rectangle and handle records, the glue, and the saved file are
// those of measuring the figures in three walks, on a page of nested, turned and mirrored
// groups and on a page of hubs.
TEST(PageBindMeasureTest, OneWalkMeasuresAsThreeWalks)
{
    RegisterCompoundStorageProvider();
    CScratchFolder folder;
    struct Case {
        const char* name;
        void (*build)(CGluePageBuilder&);
    };
    const Case cases[] = {
        {"groups", [](CGluePageBuilder& builder) { builder.Build(); }},
        {"hubs", [](CGluePageBuilder& builder) { builder.BuildHubs(40); }},
    };
    int gluedHandles = 0;
    int guideGlued = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(std::string(c.name) + ".sgd");
        {
            CSchematDoc built;
            CGluePageBuilder builder(built);
            c.build(builder);
            ASSERT_TRUE(built.WriteDocumentFile(path.c_str()));
        }
        CSchematDoc walked;
        CDrawContext walkedContext;
        ASSERT_TRUE(walked.OnOpenDocument(path.c_str()));
        BindMeasuringInThreeWalks(walked, walkedContext);
        CSchematDoc bound;
        CDrawContext context;
        OpenAndBind(path, bound, context, BindRoad::PageBind);

        CPage& walkedPage = *walked.GetDrawing().GetPage(0);
        CPage& boundPage = *bound.GetDrawing().GetPage(0);
        EXPECT_EQ(TakeBounds(*boundPage.GetRoot()), TakeBounds(*walkedPage.GetRoot()));
        const auto display = TakeDisplay(*boundPage.GetRoot());
        EXPECT_EQ(display, TakeDisplay(*walkedPage.GetRoot()));
        ExpectSameGlue(TakeBindSnapshot(boundPage), TakeBindSnapshot(walkedPage));
        for (CFigure* figure : PreOrder(*boundPage.GetRoot())) {
            for (const HandlePoint& handle : figure->GetHandles())
                gluedHandles += handle.Glued != 0;
            for (const CCell* origin : {&figure->OriginX, &figure->OriginY})
                guideGlued += origin->GetFormula().find(".Origin") != std::string::npos;
        }
        const std::string walkedPath = folder.File(std::string(c.name) + "-walked.sgd");
        const std::string boundPath = folder.File(std::string(c.name) + "-bound.sgd");
        ASSERT_TRUE(walked.WriteDocumentFile(walkedPath.c_str()));
        ASSERT_TRUE(bound.WriteDocumentFile(boundPath.c_str()));
        EXPECT_EQ(folder.ReadFile(std::string(c.name) + "-bound.sgd"),
                  folder.ReadFile(std::string(c.name) + "-walked.sgd"));
    }
    // Some handles lie on glued lines, and a member is glued to the guide that ends the root's
    // members on the first page (the second has no guide), so these were worth comparing.
    EXPECT_GT(gluedHandles, 0);
    EXPECT_GT(guideGlued, 0);
}

/// Writes a page of hubs to open.
class PageBindHubTest : public ::testing::Test {
protected:
    void Write(int spokes)
    {
        RegisterCompoundStorageProvider();
        CSchematDoc built;
        CGluePageBuilder(built).BuildHubs(spokes);
        ASSERT_TRUE(built.WriteDocumentFile(m_Path.c_str()));
    }

    CScratchFolder m_Folder;
    std::string m_Path = m_Folder.File("hubs.sgd");
};

// Where many lines end on the sides of one box, the page bind glues every end to the same
// target and side, at the same place, as the plain search with the partners listed anew for
// every line: the sides a line takes depend on the lines glued before it.
TEST_F(PageBindHubTest, ManyLinesOnOneBoxGlueAsThePlainSearch)
{
    for (const int spokes : {12, 90}) {
        SCOPED_TRACE("spokes " + std::to_string(spokes));
        Write(spokes);
        CSchematDoc plain;
        CDrawContext plainContext;
        OpenAndBind(m_Path, plain, plainContext, BindRoad::Plain);
        CSchematDoc bound;
        CDrawContext context;
        OpenAndBind(m_Path, bound, context, BindRoad::PageBind);

        const GlueSnapshot expected = TakeBindSnapshot(*plain.GetDrawing().GetPage(0));
        const GlueSnapshot actual = TakeBindSnapshot(*bound.GetDrawing().GetPage(0));
        // The hub holds a line for every box, those listed before the boxes too; its sides
        // are all taken.
        std::size_t most = 0;
        for (const auto& [figure, glued] : expected.glued)
            most = std::max(most, glued.size());
        EXPECT_GE(most, static_cast<std::size_t>(spokes));
        int dynamicEnds = 0;
        int freeEnds = 0;
        for (const auto& [line, ends] : expected.ends) {
            for (const GlueSnapshot::EndState& end : {ends.first, ends.second}) {
                if (end.target < 0)
                    ++freeEnds;
                else if (end.mode == GlueMode::Dynamic)
                    ++dynamicEnds;
            }
        }
        EXPECT_GE(dynamicEnds, 2 * spokes);
        EXPECT_GE(freeEnds, 6);
        ExpectSameGlue(actual, expected);
    }
}

// The index files glue points by grid cell anywhere within its filing limit (1e9 page units)
// on both sides of the origin, and asks every figure beyond it at every point. Asked at each
// glue point of each box, it names that box and no box whose points of the kind all lie two
// cells or more away, except the boxes beyond the limit; asked beyond the limit, every box.
TEST(GluePointIndexTest, FindsBoxesNearAndFarFromTheOrigin)
{
    struct Case {
        const char* name;
        CDPoint at;
        bool filed;
    };
    const Case cases[] = {
        {"at the origin", {0, 0}, true},
        {"points on cell edges", {20 - 0.318309886, 10 + 0.681690114}, true},
        {"negative", {-12345.5, -678.25}, true},
        {"far right, far down", {9.9999e8, -9.9999e8}, true},
        {"far left, far up", {-9.9999e8, 9.9999e8}, true},
        {"far along x only", {9.9999e8, 7}, true},
        {"a cell apart from the last", {9.9999e8 + 1, 7}, true},
        {"beyond the limit", {3e9, 5}, false},
        {"far beyond", {-1e12, -1e12}, false},
    };
    CGroupFigure root;
    std::vector<CFigure*> boxes;
    for (const Case& c : cases) {
        auto box = std::make_unique<CGeometryFigure>();
        Place(*box, {.width = kWidth,
                     .height = kHeight,
                     .originX = c.at.x,
                     .originY = c.at.y,
                     .pinX = kWidth / 2,
                     .pinY = kHeight / 2});
        for (const CDPoint local : {CDPoint{0, 0}, CDPoint{kWidth, kHeight}, CDPoint{20, 10}}) {
            auto row = std::make_unique<CConnectRow>();
            row->X.SetValue(local.x);
            row->Y.SetValue(local.y);
            box->AppendConnectionPoint(std::move(row));
        }
        box->UpdateNegLocPin();
        box->ResetHandleRecords();
        boxes.push_back(box.get());
        root.AddChild(std::move(box));
    }
    root.SetParentTransform(FigureTransform{});
    const auto pointsOf = [](CFigure& figure, GluePointKind kind) {
        std::vector<CDPoint> points;
        if (kind == GluePointKind::Connection) {
            for (const auto& row : figure.GetConnectionPoints())
                points.push_back(figure.LocalToPage({row->X.GetValue(), row->Y.GetValue()}));
        } else {
            for (const int record : {1, 3, 5, 7})
                points.push_back(figure.LocalToPage(figure.HandleRecordPoint(record)));
        }
        return points;
    };

    CGluePointIndex index(root);
    std::vector<CFigure*> found;
    for (const GluePointKind kind : {GluePointKind::Connection, GluePointKind::SideMiddle}) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            for (const CDPoint point : pointsOf(*boxes[i], kind)) {
                SCOPED_TRACE(std::string(cases[i].name) + " at " + std::to_string(point.x) + ", " +
                             std::to_string(point.y));
                index.FindNear(point, kind, GlueSearch::Members, true, found);
                if (!cases[i].filed) {
                    // No cell holds such a point: every box is asked.
                    for (CFigure* box : boxes)
                        EXPECT_NE(std::find(found.begin(), found.end(), box), found.end());
                    continue;
                }
                EXPECT_NE(std::find(found.begin(), found.end(), boxes[i]), found.end());
                for (CFigure* figure : found) {
                    const std::size_t at = static_cast<std::size_t>(
                        std::find(boxes.begin(), boxes.end(), figure) - boxes.begin());
                    ASSERT_LT(at, boxes.size());
                    if (!cases[at].filed)
                        continue;
                    bool near = false;
                    for (const CDPoint other : pointsOf(*figure, kind)) {
                        near = near || (std::fabs(other.x - point.x) < 2 &&
                                        std::fabs(other.y - point.y) < 2);
                    }
                    EXPECT_TRUE(near) << cases[at].name;
                }
            }
        }
        // Where no box is, only the boxes beyond the limit are asked.
        index.FindNear({5e8, -5e8}, kind, GlueSearch::Members, true, found);
        std::vector<CFigure*> unfiled;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            if (!cases[i].filed)
                unfiled.push_back(boxes[i]);
        }
        EXPECT_EQ(found, unfiled);
    }
}

// A refiled figure is found wherever it stands in the tree and in whatever order the figures
// are refiled: in tree order once or twice in a row (as a bind refiles them), members after
// their groups or before them, backwards, or among figures the index never held. After some
// boxes and a nested group have moved, every answer at every glue point of every box is the
// answer of an index made afresh from the moved tree.
TEST(GluePointIndexTest, RefiledFiguresAnswerAsAFreshIndexInAnyOrder)
{
    // root: b0 b1 g(b2 b3 h(b4 b5)) b6, each box with three connection points.
    struct Tree {
        CGroupFigure root;
        CGroupFigure* g = nullptr;
        CGroupFigure* h = nullptr;
        std::vector<CFigure*> boxes;
        std::vector<CFigure*> preOrder; // root first

        CFigure& AddBox(CGroupFigure& parent, CDPoint at)
        {
            auto box = std::make_unique<CGeometryFigure>();
            Place(*box, {.width = kWidth,
                         .height = kHeight,
                         .originX = at.x,
                         .originY = at.y,
                         .pinX = kWidth / 2,
                         .pinY = kHeight / 2});
            for (const CDPoint local : {CDPoint{0, 0}, CDPoint{kWidth, 5}, CDPoint{20, 10}}) {
                auto row = std::make_unique<CConnectRow>();
                row->X.SetValue(local.x);
                row->Y.SetValue(local.y);
                box->AppendConnectionPoint(std::move(row));
            }
            box->ResetHandleRecords();
            CFigure& added = *box;
            boxes.push_back(&added);
            parent.AddChild(std::move(box));
            return added;
        }
        CGroupFigure& AddGroup(CGroupFigure& parent, CDPoint at, double degrees)
        {
            auto group = std::make_unique<CGroupFigure>();
            Place(*group, {.width = 200,
                           .height = 100,
                           .originX = at.x,
                           .originY = at.y,
                           .angleDegrees = degrees,
                           .pinX = 100,
                           .pinY = 50});
            group->ResetHandleRecords();
            CGroupFigure& added = *group;
            parent.AddChild(std::move(group));
            return added;
        }
        Tree()
        {
            AddBox(root, {10, 10});
            AddBox(root, {100, 10});
            g = &AddGroup(root, {300, 200}, 30);
            AddBox(*g, {20, 20});
            AddBox(*g, {120, 60});
            h = &AddGroup(*g, {50, 40}, 90);
            AddBox(*h, {10, 10});
            AddBox(*h, {150, 80});
            AddBox(root, {700, 300});
            root.SetParentTransform(FigureTransform{});
            preOrder = PreOrder(root);
        }
        void Move(CFigure& figure, CDPoint by)
        {
            figure.OriginX.SetValue(figure.OriginX.GetValue() + by.x);
            figure.OriginY.SetValue(figure.OriginY.GetValue() + by.y);
            figure.UpdateNegLocPin();
            figure.ResetHandleRecords();
            root.SetParentTransform(FigureTransform{});
        }
    };
    // Every glue point of every box, where it stands now.
    const auto gluePoints = [](const Tree& tree) {
        std::vector<CDPoint> points;
        for (CFigure* box : tree.boxes) {
            for (const auto& row : box->GetConnectionPoints())
                points.push_back(box->LocalToPage({row->X.GetValue(), row->Y.GetValue()}));
            for (const int record : {1, 3, 5, 7})
                points.push_back(box->LocalToPage(box->HandleRecordPoint(record)));
        }
        return points;
    };
    const auto answers = [](CGluePointIndex& index, const std::vector<CDPoint>& points) {
        std::vector<std::vector<CFigure*>> all;
        std::vector<CFigure*> found;
        for (const GluePointKind kind : {GluePointKind::Connection, GluePointKind::SideMiddle}) {
            for (const CDPoint point : points) {
                for (const GlueSearch search : {GlueSearch::Members, GlueSearch::Deep}) {
                    index.FindNear(point, kind, search, true, found);
                    all.push_back(found);
                }
            }
        }
        return all;
    };

    // Places in the pre-order: 0 root, 1 b0, 2 b1, 3 g, 4 b2, 5 b3, 6 h, 7 b4, 8 b5, 9 b6;
    // -1 a box outside the tree.
    struct Case {
        const char* name;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"tree order", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"tree order, each twice", {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9}},
        {"members before their groups", {1, 2, 4, 5, 7, 8, 6, 3, 9}},
        {"backwards", {9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"only the moved: b1, then g", {2, 3}},
        {"only the moved: g, then b1", {3, 2}},
        {"only the moved, each twice", {2, 2, 3, 3}},
        {"only the moved, g's members first", {2, 8, 7, 4, 3}},
        {"the root alone", {0}},
        {"with figures outside the tree", {-1, 2, -1, 3, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        ASSERT_EQ(tree.preOrder.size(), 10u);
        CGeometryFigure outside;
        CGluePointIndex index(tree.root);
        CGluePointIndex stale(tree.root); // never refiled
        std::vector<CDPoint> points = gluePoints(tree);
        answers(index, points); // both kinds filed before the moves
        answers(stale, points);
        tree.Move(*tree.boxes[1], {35, -12});
        tree.Move(*tree.g, {-80, 45});
        tree.Move(*tree.boxes[5], {7, 300});
        const std::vector<CDPoint> moved = gluePoints(tree);
        points.insert(points.end(), moved.begin(), moved.end());
        for (const int place : c.order) {
            index.Refile(place < 0 ? static_cast<CFigure&>(outside)
                                   : *tree.preOrder[static_cast<std::size_t>(place)]);
        }
        CGluePointIndex fresh(tree.root);
        const auto expected = answers(fresh, points);
        EXPECT_NE(answers(stale, points), expected); // the moves change answers
        EXPECT_EQ(answers(index, points), expected);
    }
}

} // namespace

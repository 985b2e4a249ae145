#pragma once

#include "document/page.h"
#include "document/schemat_doc.h"
#include "figure/link_registry.h"
#include "figure_snapshot.h"
#include "figures/group_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

/// The whole model of a document as a list of snapshots: first the page list (each page's
/// object, id and name; not its free ids and id counter, which a figure added and taken out
/// again leaves changed), then every figure of every page in tree order with its
/// place in the tree (parent, index), id, layer, name and information text, the connectors
/// glued to it, and every field of TakeSnapshot. Left out are the change bits (work pending
/// for the next change batch) and the end values of a 2-D figure, which nothing reads.
inline void AddFigureTree(std::vector<FigureSnapshot>& all, CFigure& figure, CPage& page, int index)
{
    using namespace snapshot_detail;
    FigureSnapshot s = TakeSnapshot(figure);
    const bool is2D = figure.Is2D();
    std::erase_if(s.fields, [&](const FigureSnapshot::Field& field) {
        if (field.name == "ChangeFlags")
            return true;
        return is2D && (field.name == "BeginX.value" || field.name == "BeginY.value" ||
                        field.name == "EndX.value" || field.name == "EndY.value");
    });
    AddPointer(s, "Self", &figure);
    Add(s, "Index", index);
    Add(s, "Id", figure.GetId());
    Add(s, "Layer", figure.GetLayer());
    Add(s, "Name", 0, figure.GetName());
    Add(s, "Info", 0, figure.GetInfoText());
    for (std::size_t i = 0; i < figure.GetControls().size(); ++i)
        Add(s, "Control" + std::to_string(i) + ".shown", figure.GetControls()[i]->m_ShowHandle);
    CFigureList glued;
    page.GetLinkRegistry().GetGluedConnectors(&figure, glued);
    std::sort(glued.begin(), glued.end());
    for (std::size_t i = 0; i < glued.size(); ++i)
        AddPointer(s, "Glued" + std::to_string(i), glued[i]);
    all.push_back(std::move(s));
    if (auto* group = dynamic_cast<CGroupFigure*>(&figure)) {
        for (std::size_t i = 0; i < group->GetChildCount(); ++i)
            AddFigureTree(all, *group->GetChild(i), page, static_cast<int>(i));
    }
}

inline std::vector<FigureSnapshot> TakeDocumentSnapshot(CSchematDoc& document)
{
    using namespace snapshot_detail;
    std::vector<FigureSnapshot> all;
    FigureSnapshot pages;
    CDrawing& drawing = document.GetDrawing();
    for (int i = 0; i < drawing.GetPageCount(); ++i) {
        CPage& page = *drawing.GetPage(i);
        const std::string name = "Page" + std::to_string(i);
        AddPointer(pages, name, &page);
        Add(pages, name + ".id", page.GetId(), page.GetName());
    }
    all.push_back(std::move(pages));
    for (int i = 0; i < drawing.GetPageCount(); ++i) {
        CPage& page = *drawing.GetPage(i);
        if (page.GetRoot())
            AddFigureTree(all, *page.GetRoot(), page, 0);
    }
    return all;
}

inline void ExpectSameDocument(const std::vector<FigureSnapshot>& actual,
                               const std::vector<FigureSnapshot>& expected, const char* when,
                               double tolerance = 1e-9)
{
    SCOPED_TRACE(when);
    ASSERT_EQ(actual.size(), expected.size()) << "a different number of figures";
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        ExpectSameSnapshot(actual[i], expected[i], tolerance);
    }
}

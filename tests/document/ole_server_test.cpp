// OLE object figures with their container items, and the server item that provides the
// program's clipboard, drag and embedding data.

#include "core/font_table.h"
#include "document/cntr_item.h"
#include "document/flat_file_fixtures.h"
#include "document/page.h"
#include "document/rich_document.h"
#include "document/schemat_doc.h"
#include "document/server_item.h"
#include "figures/group_figure.h"
#include "figures/ole_figure.h"
#include "platform/files/archive.h"
#include "platform/files/mem_file.h"
#include "platform/framework/registered_names.h"
#include "platform/gdi/recording_dc.h"
#include "platform/ole/clipboard.h"
#include "support/scratch_folder.h"
#include "view/draw_context.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

/// A document with one page whose root is bound to a context on the document's drawing.
class OleFixture : public ::testing::Test {
protected:
    // The member order below matters here: m_Document is constructed first, so AddPage can already
    // work on it when the m_Page reference is bound.
    OleFixture() : m_Page(rich_document::AddPage(m_Document, "P", 0, 1))
    {
        m_Document.GetDrawing().SetDocument(&m_Document);
        m_Document.GetDrawing().SetDefaultColors();
        m_Context.SetDrawing(&m_Document.GetDrawing());
        m_Context.SetPage(&m_Page);
        m_Page.GetRoot()->SetContext(&m_Context);
    }

    /// A new item of the document with the extents (HIMETRIC) and aspect.
    CSchmCntrItem* MakeItem(SIZE content, SIZE icon = {}, int aspect = DVASPECT_CONTENT)
    {
        // The document makes the item and the tests only hold a plain pointer to it. They never
        // delete it.
        CSchmCntrItem* item = m_Document.CreateItem();
        // Both extents are set whatever the aspect, so a test can give an item an icon extent
        // while it still shows its content. With the default icon argument that extent is 0 x 0.
        item->SetExtent(content, DVASPECT_CONTENT);
        item->SetExtent(icon, DVASPECT_ICON);
        item->SetDrawAspect(aspect);
        return item;
    }

    /// An OLE figure for the item with its pin at the page point, added to the root.
    COleFigure& AddFigure(CSchmCntrItem* item, CDPoint at)
    {
        auto figure = std::make_unique<COleFigure>(m_Page.GetRoot(), at, item);
        // The reference is taken before the move. Moving the unique_ptr hands over ownership but
        // leaves the figure at the same address, so the reference stays good as long as the root
        // keeps the child.
        COleFigure& added = *figure;
        m_Page.GetRoot()->AddChild(std::move(figure));
        added.SetContext(&m_Context);
        added.UpdateBounds();
        added.GetDisplayRect();
        return added;
    }

    // m_Page refers to a page inside m_Document, so the document has to be declared first. It is
    // then also destroyed after the context that points at its drawing and page.
    CSchematDoc m_Document;
    CPage& m_Page;
    CDrawContext m_Context;
};

// Extents are in hundredths of a millimetre and figure sizes in tenths, so an extent is divided by
// 10 and multiplied by the drawing scale: 5000 gives 500, and 1000 at scale 2. The icon aspect
// takes the icon's extent instead, 1000 x 800 giving 100 x 80. A side with no extent becomes 1
// rather than 0, each side by itself: 3000 x 0 gives 300 x 1.
TEST_F(OleFixture, TheSizeComesFromTheObjectsExtentOrItsIcon)
{
    struct Case {
        const char* what;
        SIZE content;
        SIZE icon;
        int aspect;
        double scale;
        double width, height;
    };
    const Case cases[] = {
        {"content", {5000, 2500}, {}, DVASPECT_CONTENT, 1.0, 500, 250},
        {"icon", {5000, 2500}, {1000, 800}, DVASPECT_ICON, 1.0, 100, 80},
        {"no extent", {0, 0}, {}, DVASPECT_CONTENT, 1.0, 1, 1},
        {"one side empty", {3000, 0}, {}, DVASPECT_CONTENT, 1.0, 300, 1},
        {"drawing scale", {5000, 2500}, {}, DVASPECT_CONTENT, 2.0, 1000, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scale must be set before the figure is made, because the size is worked out while
        // AddFigure builds and adds it.
        m_Document.GetDrawing().SetScaleFactor(c.scale);
        COleFigure& figure = AddFigure(MakeItem(c.content, c.icon, c.aspect), CDPoint(0, 0));
        EXPECT_DOUBLE_EQ(figure.Width.GetValue(), c.width);
        EXPECT_DOUBLE_EQ(figure.Height.GetValue(), c.height);
        // The local pin is the middle of the box, so the page point passed to AddFigure is the
        // figure's centre and not its corner.
        EXPECT_DOUBLE_EQ(figure.LocPinX.GetValue(), c.width / 2);
        EXPECT_DOUBLE_EQ(figure.LocPinY.GetValue(), c.height / 2);
        EXPECT_EQ(figure.GetType(), FigureType::OleObject);
        EXPECT_EQ(figure.GetDblClick(), COleFigure::kDblClickVerb);
        EXPECT_TRUE(figure.GetLockFlags() & LockFlag::Rotate);
    }
}

TEST_F(OleFixture, TheFigureStaysUprightAndStaysTwoD)
{
    COleFigure& figure = AddFigure(MakeItem({5000, 2500}), CDPoint(300, 200));
    // Turning about a far point would normally move the pin as well as change the angle. The
    // corner checked further down still follows from a pin at (300, 200), so neither has happened.
    figure.RotateAbout(1.0, CDPoint(0, 0), nullptr);
    figure.Rotate(0.5);
    EXPECT_EQ(figure.Angle.GetValue(), 0.0);
    EXPECT_EQ(figure.Set1D(FALSE), FALSE);
    // The box runs from the pin's place less the pin, whatever the flip cells say.
    figure.FlipX.SetByte(1);
    // The box is 500 x 250 with its local pin at (250, 125). The pin stands at (300, 200), so the
    // corner lies at (300 - 250, 200 - 125) = (50, 75). A horizontal flip that counted would have
    // put local x = 0 at 550.
    const CDPoint corner = figure.LocalToPage(CDPoint(0, 0));
    EXPECT_DOUBLE_EQ(corner.x, 50);
    EXPECT_DOUBLE_EQ(corner.y, 75);
    const CDPoint back = figure.PageToLocal(CDPoint(50, 75));
    EXPECT_DOUBLE_EQ(back.x, 0);
    EXPECT_DOUBLE_EQ(back.y, 0);
}

TEST_F(OleFixture, ALockedLayerKeepsTheFigureFromBeingHit)
{
    COleFigure& figure = AddFigure(MakeItem({5000, 2500}), CDPoint(300, 200));
    figure.UpdateBounds();
    // The zoom is set first and the scale recalculated from it, before the hit tests that use this
    // context.
    m_Context.SetZoom(1.0);
    m_Context.RecalcScale();
    // The figure covers 50 to 550 by 75 to 325. The first point is its centre and the second lies
    // far outside, well beyond the tolerance of 3.
    EXPECT_EQ(figure.HitTest(CDPoint(300, 200), 3), &figure);
    EXPECT_EQ(figure.HitTest(CDPoint(900, 900), 3), nullptr);
    // Locking the layer has no effect on the figure until it is put on that layer. The point is
    // the same one that hit before, so the miss can only come from the lock.
    m_Document.GetDrawing().GetLayer(3).bLock = 1;
    figure.SetLayer(3);
    EXPECT_EQ(figure.HitTest(CDPoint(300, 200), 3), nullptr);
}

// Any nonzero pattern counts as present: 2 and 3 together give one polygon just as 1 and 1 do,
// while a zero in either place gives none.
TEST_F(OleFixture, AShadowIsDrawnOnlyWithBothPatterns)
{
    struct Case {
        int shadow, fill;
        std::size_t polygons;
    };
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {2, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shadow << " " << c.fill);
        // Figures of earlier cases stay on the page, but only this figure's own Draw is called, so
        // the polygon count belongs to one figure.
        COleFigure& figure = AddFigure(MakeItem({5000, 2500}), CDPoint(300, 200));
        figure.SetShadowPattern(c.shadow);
        figure.SetFillPattern(c.fill);
        CRecordingDC dc;
        m_Context.SetDC(&dc);
        // The change rectangle is far larger than the figure, so the figure always lies within the
        // area to be redrawn.
        m_Context.SetChangeRect(CDRect(-10000, -10000, 10000, 10000));
        EXPECT_EQ(figure.Draw(), 1);
        // The recording DC lives only for this pass of the loop, so the context must let go of it
        // before the next one.
        m_Context.SetDC(nullptr);
        EXPECT_EQ(dc.GetCallTexts({"Polygon"}).size(), c.polygons);
        // The item was drawn where the figure stands.
        const RECT box = figure.GetDeviceBox();
        EXPECT_EQ(figure.GetClientItem()->GetItemRect().left, box.left);
        EXPECT_EQ(figure.GetClientItem()->GetItemRect().bottom, box.bottom);
    }
}

// Only the width cell is prepared differently in each case. A following width goes from 500 to
// 800, a kept one stays at 500, and the height is 250 throughout.
TEST_F(OleFixture, TheSizeFollowsTheObjectUnlessAUserFormulaOrGuardKeepsIt)
{
    enum Setup { Plain, UserFormula, GroupFormula, Guarded };
    struct Case {
        const char* what;
        Setup setup;
        bool follows;
    };
    const Case cases[] = {
        {"plain", Plain, true},
        {"user formula", UserFormula, false},
        {"formula of grouping", GroupFormula, true},
        {"guarded", Guarded, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSchmCntrItem* item = MakeItem({5000, 2500});
        COleFigure& figure = AddFigure(item, CDPoint(300, 200));
        switch (c.setup) {
        case Plain: break;
        // The formula gives the value the cell already has, so the presence of a formula decides
        // the result and not a different number.
        case UserFormula: figure.Width.SetFormula("500"); break;
        case GroupFormula:
            figure.Width.SetFormula("500");
            // The formula is the same as in the user case. The kind alone marks it as one that
            // grouping made, and such a formula does not hold the size.
            figure.Width.SetKind(CellKind::ParentRelative);
            break;
        case Guarded: figure.Width.SetGuarded(TRUE); break;
        }
        // Only the width grows, 5000 to 8000. The height stays at 2500, so a change in the
        // figure's height would be an error.
        item->SetExtent({8000, 2500});
        // The cases share one document and its history, so the steps are counted from here and not
        // from zero.
        const int before = m_Document.GetDrawing().GetUndoHistory().GetStepCount();
        // The change is made inside an edit so that it is kept as one step. An edit in which
        // nothing changed leaves no step, which the kept cases rely on.
        m_Document.BeginEdit();
        figure.OnOleItemChanged();
        m_Document.EndEdit();
        EXPECT_DOUBLE_EQ(figure.Width.GetValue(), c.follows ? 800 : 500);
        EXPECT_DOUBLE_EQ(figure.Height.GetValue(), 250);
        EXPECT_EQ(m_Document.GetDrawing().GetUndoHistory().GetStepCount(),
                  before + (c.follows ? 1 : 0));
    }
}

// OnDeactivateUI brings the figure to the new size and records the step by itself, with no
// BeginEdit around it here. One Undo restores both width and height, and nothing is left to undo
// after it, so both changes share a single step and the setup recorded none.
TEST_F(OleFixture, AGrowthAtTheEndOfEditingIsOneUndoableStep)
{
    CSchmCntrItem* item = MakeItem({5000, 2500});
    COleFigure& figure = AddFigure(item, CDPoint(300, 200));
    item->SetExtent({6000, 3000});
    item->OnDeactivateUI(TRUE);
    EXPECT_DOUBLE_EQ(figure.Width.GetValue(), 600);
    EXPECT_DOUBLE_EQ(figure.Height.GetValue(), 300);
    ASSERT_TRUE(m_Document.CanUndo());
    m_Document.Undo();
    EXPECT_DOUBLE_EQ(figure.Width.GetValue(), 500);
    EXPECT_DOUBLE_EQ(figure.Height.GetValue(), 250);
    EXPECT_FALSE(m_Document.CanUndo());
    // No extent: nothing changes and no step is kept.
    item->SetExtent({0, 0});
    // A missing extent is treated differently from the one at construction: a new figure falls
    // back to 1 x 1, while an existing figure keeps the size it has.
    item->OnDeactivateUI(TRUE);
    EXPECT_DOUBLE_EQ(figure.Width.GetValue(), 500);
    EXPECT_FALSE(item->CanActivate());
}

// The document goes through the flat form into a second document, and from there through the
// compound form into a third. Each form must write the same bytes again, and the third document
// must also match the first flat bytes, so nothing is lost in crossing from one form to the other.
TEST_F(OleFixture, AFigureReadFromAFileSavesBackByteIdenticalInBothForms)
{
    CSchmCntrItem* item = MakeItem({5000, 2500}, {640, 480}, DVASPECT_ICON);
    item->SetPresentation({1, 2, 3});
    item->SetObjectData(std::vector<BYTE>(5000, 0x5A));
    item->SetItemNumber(7);
    AddFigure(item, CDPoint(300, 200));

    const auto flat = [](CSchematDoc& document) {
        return WriteRecord([&](CArchiveEx& ar) {
            // The archive has to know its document before serializing starts. The reading side
            // sets it to the document being filled.
            ar.m_pDocument = &document;
            document.SerializeFile(ar);
        });
    };
    const std::string first = flat(m_Document);
    CSchematDoc read;
    ReadRecord(first, [&](CArchiveEx& ar) {
        ar.m_pDocument = &read;
        // A failed ASSERT returns only from this lambda, so the comparison below still runs.
        ASSERT_TRUE(read.SerializeFile(ar));
    });
    EXPECT_EQ(flat(read), first);
    auto* figure = static_cast<COleFigure*>(read.GetDrawing().GetPage(0)->GetRoot()->GetChild(0));
    ASSERT_NE(figure->GetClientItem(), nullptr);
    EXPECT_EQ(figure->GetClientItem()->GetObjectData().size(), 5000u);
    EXPECT_EQ(figure->GetClientItem()->GetDrawAspect(), DVASPECT_ICON);

    const auto contents = [](CSchematDoc& document) {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        ar.m_pDocument = &document;
        document.Serialize(ar);
        // Close writes out what the archive still buffers. Detaching the bytes before it could cut
        // off the end of the stream.
        ar.Close();
        std::vector<BYTE> bytes = file.Detach();
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string stream = contents(read);
    CSchematDoc again;
    CMemFile file;
    file.Write(stream.data(), static_cast<UINT>(stream.size()));
    // Writing leaves the position at the end, so the file must be rewound before it is loaded.
    file.Seek(0, CFile::begin);
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = &again;
    again.Serialize(ar);
    EXPECT_EQ(contents(again), stream);
    EXPECT_EQ(flat(again), first);
}

// The clone's item is a separate object with equal data, and each figure is found only by its own
// item. Saving the item states takes the item away from the figure, and restoring gives it one
// with the same data.
TEST_F(OleFixture, ACloneHasItsOwnItemAndTheSavedStateComesBack)
{
    CSchmCntrItem* item = MakeItem({5000, 2500});
    item->SetObjectData({9, 8, 7});
    COleFigure& figure = AddFigure(item, CDPoint(300, 200));
    std::unique_ptr<CFigure> copy = figure.Clone();
    ASSERT_NE(copy, nullptr);
    auto* clone = static_cast<COleFigure*>(copy.get());
    ASSERT_NE(clone->GetClientItem(), nullptr);
    EXPECT_NE(clone->GetClientItem(), item);
    EXPECT_EQ(clone->GetClientItem()->GetObjectData(), item->GetObjectData());
    EXPECT_DOUBLE_EQ(clone->Width.GetValue(), 500);
    EXPECT_EQ(clone->FindByOleItem(clone->GetClientItem()), clone);
    EXPECT_EQ(clone->FindByOleItem(item), nullptr);

    m_Document.SaveItemStates();
    EXPECT_EQ(figure.GetClientItem(), nullptr);
    m_Document.RestoreItemStates();
    // The figure is asked for its item again, as the pointer taken before the states were saved
    // need not name the restored item.
    ASSERT_NE(figure.GetClientItem(), nullptr);
    EXPECT_EQ(figure.GetClientItem()->GetObjectData(), (std::vector<BYTE>{9, 8, 7}));
    EXPECT_EQ(m_Document.FindItemOwner(figure.GetClientItem()), &figure);

    COleFigure loose; // no context, no document: no copy
    EXPECT_EQ(loose.Clone(), nullptr);
}

// ---- The server item

TEST_F(OleFixture, TheExtentComesFromTheFiguresBoxOrThePage)
{
    // A 120 x 80 box at (10, 20).
    COleFigure& figure = AddFigure(MakeItem({1200, 800}), CDPoint(70, 60));
    // FALSE goes with a figure that its page still owns. TRUE, further down, goes with a figure
    // that the test hands over and does not delete itself.
    CSchmSrvrItem item(&m_Document, &figure, FALSE);
    const RECT extent = item.GetExtentRect();
    // The rectangle is the figure's box times 10, from tenths to hundredths of a millimetre: (10,
    // 20) to (130, 100) becomes (100, 200) to (1300, 1000).
    EXPECT_EQ(extent.left, 100);
    EXPECT_EQ(extent.top, 200);
    EXPECT_EQ(extent.right, 1300);
    EXPECT_EQ(extent.bottom, 1000);
    SIZE size{};
    EXPECT_TRUE(item.OnGetExtent(DVASPECT_CONTENT, size));
    // The reported size adds a margin of 500 on each side: 1200 + 1000 = 2200 and 800 + 1000 =
    // 1800. The extent rectangle above does not include it.
    EXPECT_EQ(size.cx, 2200);
    EXPECT_EQ(size.cy, 1800);
    EXPECT_FALSE(item.OnGetExtent(DVASPECT_ICON, size));

    // An empty page of a loaded document: the page.
    CSchematDoc loaded;
    CPage& page = rich_document::AddPage(loaded, "E", 0, 1);
    loaded.GetDrawing().SetPageWidth(2100);
    loaded.GetDrawing().SetPageHeight(2970);
    loaded.SetContentLoaded(TRUE);
    CSchmSrvrItem pageItem(&loaded, page.GetRoot(), FALSE);
    EXPECT_EQ(pageItem.GetExtentRect().right, 21000);
    EXPECT_EQ(pageItem.GetExtentRect().bottom, 29700);
    EXPECT_EQ(pageItem.GetExtentRect().left, 0);

    // An empty copy: 100 mm each way.
    auto* empty = new CGroupFigure();
    CSchmSrvrItem copyItem(&m_Document, empty, TRUE);
    EXPECT_EQ(copyItem.GetExtentRect().right, 10000);
    EXPECT_EQ(copyItem.GetExtentRect().bottom, 10000);
    // The group itself is given the fallback size too, 1000 tenths of a millimetre, so figure and
    // extent agree.
    EXPECT_DOUBLE_EQ(empty->Width.GetValue(), 1000.0);
    EXPECT_DOUBLE_EQ(empty->Height.GetValue(), 1000.0);
}

TEST_F(OleFixture, TheItemDrawsInHimetricWithAMarginOf500)
{
    // A 120 x 80 box from (0, 0): extent 1200 x 800.
    COleFigure& figure = AddFigure(MakeItem({1200, 800}), CDPoint(60, 40));
    CSchmSrvrItem item(&m_Document, &figure, FALSE);
    // The numbers below are derived from this extent, so the test stops here if it is wrong.
    ASSERT_EQ(item.GetExtent().cx, 1200);
    ASSERT_EQ(item.GetExtent().cy, 800);
    CRecordingDC dc;
    SIZE size{};
    EXPECT_TRUE(item.OnDraw(&dc, size));
    EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
    EXPECT_EQ(dc.GetWindowExt().cx, 2200);
    EXPECT_EQ(dc.GetWindowExt().cy, 1800);
    // Window and viewport keep the same ratio both ways, 2200 / 88 = 1800 / 72 = 25, so the
    // drawing is not distorted.
    EXPECT_EQ(dc.GetViewportExt().cx, 88);
    EXPECT_EQ(dc.GetViewportExt().cy, 72);
    const RECT drawn = figure.GetClientItem()->GetItemRect();
    // The box starts at the margin and keeps its extent: 500 to 500 + 1200 across and 500 to 500 +
    // 800 down.
    EXPECT_EQ(drawn.left, 500);
    EXPECT_EQ(drawn.top, 500);
    EXPECT_EQ(drawn.right, 1700);
    EXPECT_EQ(drawn.bottom, 1300);
}

TEST_F(OleFixture, EmbeddingDataIsAOnePageDocument)
{
    COleFigure& figure = AddFigure(MakeItem({1200, 800}), CDPoint(60, 40));
    // A scale other than 1 shows both halves of the rule: the data is written with scale 1, and
    // the document has its own 20 back afterwards.
    m_Document.GetDrawing().SetScaleFactor(20.0);
    CSchmSrvrItem item(&m_Document, m_Page.GetRoot(), FALSE);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.m_pDocument = &m_Document;
        item.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes = file.Detach();
    const std::string data(bytes.begin(), bytes.end());
    // Only the start of the data is compared. The byte 18 is the length of the name after it, and
    // the name is compared byte for byte, so its spelling is part of the expected data.
    const std::string golden = CByteWriter()
                                   .Int(99)
                                   .Int(0)
                                   .Int(1)
                                   .Int(999)
                                   .Int(666)
                                   .Int(1)
                                   .Int(1)
                                   .Byte(18)
                                   .Bytes("Schemograph Obejct")
                                   .Int(0)
                                   .Get();
    EXPECT_EQ(data.substr(0, golden.size()), golden);
    // The scale is put back; the data reads as a document.
    EXPECT_DOUBLE_EQ(m_Document.GetDrawing().GetScaleFactor(), 20.0);
    CSchematDoc read;
    CMemFile in;
    in.Write(data.data(), static_cast<UINT>(data.size()));
    in.Seek(0, CFile::begin);
    CArchive ar(&in, CArchive::load);
    ar.m_pDocument = &read;
    read.Serialize(ar);
    ASSERT_EQ(read.GetDrawing().GetPageCount(), 1);
    EXPECT_EQ(read.GetDrawing().GetPage(0)->GetName(), "Schemograph Obejct");
    EXPECT_DOUBLE_EQ(read.GetDrawing().GetScaleFactor(), 1.0);
    EXPECT_EQ(read.GetDrawing().GetPage(0)->GetRoot()->GetChildCount(), 1u);
    (void)figure;
}

TEST_F(OleFixture, NativeClipboardDataReadsBack)
{
    auto* group = new CGroupFigure();
    group->AddChild(rich_document::MakeGeometry(1, nullptr));
    // This OLE figure has no client item and still counts: it sets the flag and reads back with
    // its type.
    group->AddChild(std::make_unique<COleFigure>());
    CSchmSrvrItem item(&m_Document, group, TRUE);
    item.SetOrigin(CDPoint(12.5, -3));
    COleDataSource source;
    item.AddNativeData(source);
    // Registering the same name again returns the same number, so the test can find the format
    // without asking the item for it.
    const UINT format = RegisterClipboardFormat("Schemograph Drawing");
    ASSERT_TRUE(source.IsDataAvailable(format));
    const NativeClipboardData data =
        CSchmSrvrItem::ReadNativeData(source.GetData(format), &m_Document);
    // The flags are compared as a whole, so an extra flag fails as well as a missing one. One
    // comes from the OLE child, the other from SetOrigin.
    EXPECT_EQ(data.flags, CSchmSrvrItem::kHasOleFigure | CSchmSrvrItem::kHasOrigin);
    ASSERT_TRUE(data.origin.has_value());
    // Both values are exact in binary, so plain equality is right here.
    EXPECT_EQ(data.origin->x, 12.5);
    EXPECT_EQ(data.origin->y, -3);
    EXPECT_EQ(data.figure->GetChildCount(), 2u);
    EXPECT_EQ(data.figure->GetChild(1)->GetType(), FigureType::OleObject);
}

TEST_F(OleFixture, CopyingPutsNativeDataAndALateMetafileOnTheClipboard)
{
    AddFigure(MakeItem({1200, 800}), CDPoint(60, 40));
    auto group = std::make_unique<CGroupFigure>();
    // The item gets a clone, so the page keeps its own figure when the item's group goes away.
    group->AddChild(m_Page.GetRoot()->GetChild(0)->Clone());
    CSchmSrvrItem item(&m_Document, group.release(), TRUE);
    // The metafile is only promised at this point. The source must list it as available at once,
    // and its bytes are asked for by GetClipboardData further down.
    item.DelayEnhMetaFile();
    std::unique_ptr<COleDataSource> source = item.OnGetClipboardData(TRUE, nullptr, nullptr);
    EXPECT_TRUE(source->IsDataAvailable(CF_ENHMETAFILE));
    ASSERT_TRUE(item.CopyToClipboard(TRUE));
    // The data lies under the format the documents registered for the process.
    const UINT format = RegisterClipboardFormat("Schemograph Drawing");
    EXPECT_EQ(NativeClipboardFormat(), format);
    EXPECT_EQ(item.GetNativeFormat(), format);
    EXPECT_TRUE(IsClipboardFormatAvailable(format));
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
    ASSERT_TRUE(OpenClipboard(0));
    const HGLOBAL emf = GetClipboardData(CF_ENHMETAFILE);
    std::string bytes(GlobalSize(emf), '\0');
    // The clipboard owns the block, so the bytes are copied out while it is open, and the handle
    // is not freed here.
    std::memcpy(bytes.data(), GlobalLock(emf), bytes.size());
    GlobalUnlock(emf);
    CloseClipboard();
    // 88 bytes is the size of the basic enhanced metafile header, so there must be records after
    // it. The signature stands at offset 40 of that header.
    ASSERT_GT(bytes.size(), 88u);
    EXPECT_EQ(bytes.substr(40, 4), " EMF");

    constexpr const char* kConverter = "/usr/bin/emf2svg-conv";
    ASSERT_TRUE(std::filesystem::exists(kConverter))
        << "emf2svg-conv (package emf2svg) is not installed (scripts/deps installs it)";
    CScratchFolder folder;
    {
        // The stream has its own scope so that the file is flushed and closed before the converter
        // opens it.
        std::ofstream out(folder.File("copy.emf"), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Error output is joined to the normal output so that a failed conversion shows its message in
    // the test's result.
    const std::string command = std::string(kConverter) + " -i '" + folder.File("copy.emf") +
                                "' -o '" + folder.File("copy.svg") + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256];
    // The output is read to its end before pclose, so the converter cannot be held up by a full
    // pipe.
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    EXPECT_EQ(pclose(pipe), 0) << output;
    std::ifstream svg(folder.File("copy.svg"));
    const std::string text((std::istreambuf_iterator<char>(svg)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<svg"), std::string::npos);
}

TEST(ItemDropSourceTest, ADragBackOverItsOwnViewAndPageIsCancelled)
{
    CItemDropSource source;
    // Only the addresses of these two variables matter. They stand for two different views.
    int view = 0;
    int other = 0;
    CGroupFigure page;
    CGroupFigure otherPage;
    struct Case {
        const char* what;
        const void* current;
        const CFigure* figure;
        SCODE_DRAG answer;
    };
    const Case cases[] = {
        {"own view and page", &view, &page, DRAGDROP_S_CANCEL},
        {"own view, other page", &view, &otherPage, 0},
        {"other view", &other, &page, 0},
        {"no view", nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record holds the view and page where the drag began, then those it is over now. Both
        // pairs must match for a cancel, and one match alone lets the drag go on.
        GetDragRecord() = CDragRecord{&view, &page, c.current, c.figure};
        EXPECT_EQ(source.QueryContinueDrag(FALSE, 0x1), c.answer);
    }
    // The record is shared beyond this test and points at local variables, so it is cleared. The
    // answers below then depend on the arguments alone.
    GetDragRecord() = CDragRecord{};
    // Escape cancels even with the button still down. Without Escape, releasing the button drops.
    EXPECT_EQ(source.QueryContinueDrag(TRUE, 0x1), DRAGDROP_S_CANCEL);
    EXPECT_EQ(source.QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
}

TEST(ItemDropSourceTest, TheViewsOwnEffectsKeepTheTargetsCursor)
{
    CItemDropSource source;
    // A result of 0 leaves the cursor as the target set it. The effects are matched as whole
    // values, not as bits: 48 is 16 and 32 together and still gets the default cursors.
    for (const DROPEFFECT effect : {16u, 32u, 64u, 128u})
        EXPECT_EQ(source.GiveFeedback(effect), 0) << effect;
    for (const DROPEFFECT effect : {0u, 1u, 2u, 48u, 256u})
        EXPECT_EQ(source.GiveFeedback(effect), DRAGDROP_S_USEDEFAULTCURSORS) << effect;
}

} // namespace

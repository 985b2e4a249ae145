// Office drawing shapes of slides and masters made into figures: which figure a shape becomes,
// where it goes among its parent's children, and how its anchor becomes the transform cells.

#include "document/drawing.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "figures/metafile_figure.h"
#include "figures/picture_figure.h"
#include "geometry/figure/geometry_figure.h"
#include "geometry/geometry_section.h"
#include "geometry/path_row.h"
#include "geometry/spline_rows.h"
#include "library/library.h"
#include "ppt/import/ppt_document_stream.h"
#include "ppt/import/ppt_importer.h"
#include "storage/compound/little_endian.h"
#include "storage/stream/stream.h"
#include "text/text_block.h"
#include "view/draw_context.h"

#include <algorithm>
#include <cmath>

namespace {

/// The records lying one after another from the stream's position up to end, each handed over
/// with the stream at its body and then skipped; a record reaching past end ends the walk.
template <typename Visit>
void WalkShapeRecords(CStream& stream, std::uint64_t end, Visit&& visit)
{
    WalkPptRecords(stream, end, std::forward<Visit>(visit));
}

bool IsGeometryOrConnector(const CFigure* figure)
{
    if (figure == nullptr)
        return false;
    const FigureType type = const_cast<CFigure*>(figure)->GetType();
    return type == FigureType::Geometry || type == FigureType::Connector;
}

/// The last child of a group when it is a geometry or connector figure.
CFigure* TextHolderOf(CFigure* figure)
{
    if (figure == nullptr || figure->GetType() != FigureType::Group)
        return nullptr;
    auto* group = static_cast<CGroupFigure*>(figure);
    if (group->GetChildCount() == 0)
        return nullptr;
    CFigure* last = group->GetChild(group->GetChildCount() - 1);
    return IsGeometryOrConnector(last) ? last : nullptr;
}

void SetVerticalAlignTop(CFigure* figure)
{
    if (figure != nullptr)
        if (CTextBlock* text = figure->GetTextBlock(0))
            text->VerticalAlign.SetByte(0);
}

/// The members of a group cloned from a library item follow the group's new box: their cells
/// tied to the group's size are evaluated again and handed to them, nested groups too. The
/// page being built may have no view whose pass would do it.
void FollowLibraryGroupBox(CFigure* figure)
{
    if (figure == nullptr || figure->GetType() != FigureType::Group)
        return;
    for (const auto& member : static_cast<CGroupFigure*>(figure)->GetChildren()) {
        CFigure& m = *member;
        CCell* cells[] = {&m.Width, &m.Height, &m.OriginX, &m.OriginY, &m.LocPinX, &m.LocPinY};
        for (CCell* cell : cells)
            if (cell->IsParentRelative())
                cell->ForceRecalc();
        for (CCell* cell : cells)
            m.OnCellChanged(cell);
        FollowLibraryGroupBox(&m);
    }
}

/// Calls visit(cell, model cell, size) for each row cell of the figure whose cell in `model`
/// (the figure itself or the item it was copied from, whose paths come first) is a formula,
/// with the size cell it follows: Width for X, A and C, Height for Y, B and D.
template <typename Visit>
void ForEachAdjustedCell(CFigure& figure, CFigure& model, Visit&& visit)
{
    const int sections =
        std::min(figure.GetGeometrySectionCount(), model.GetGeometrySectionCount());
    for (int s = 0; s < sections; ++s) {
        CGeometrySection* section = figure.GetGeometrySection(s);
        CGeometrySection* modelSection = model.GetGeometrySection(s);
        const int rows = std::min(section->GetRowCount(), modelSection->GetRowCount());
        for (int r = 0; r < rows; ++r) {
            CGeometryRow* row = section->GetRow(r);
            CGeometryRow* modelRow = modelSection->GetRow(r);
            for (int part = RowPart::X; part <= RowPart::D; ++part) {
                CCell* cell = row->GetCell(part);
                CCell* modelCell = modelRow->GetCell(part);
                if (cell == nullptr || modelCell == nullptr || !modelCell->IsFormula())
                    continue;
                visit(*cell, *modelCell, part % 2 == 0 ? figure.Width : figure.Height);
            }
        }
    }
}

/// A library copy's rows that follow its adjustment cells become scaled cells of their value
/// at the item's box: most shapes keep the default adjustments, and scaled rows are cheaper to
/// make, keep and open than formulas. FinishAdjustments gives them their formulas back when
/// the file moves an adjustment.
void FreezeAdjustedRows(CFigure& copy)
{
    if (copy.GetVariableCount() == 0 || !IsGeometryOrConnector(&copy))
        return;
    ForEachAdjustedCell(copy, copy, [](CCell& cell, CCell&, CCell& size) {
        const double extent = size.GetValue();
        cell.RescaleTo(&size, extent != 0 ? cell.GetValue() / extent : 0);
    });
}

/// After a library copy's records: when the file moved one of its adjustments away from the
/// item's, the rows that follow them take the item's formulas again and are evaluated at the
/// copy's box (the page being built may have no view whose pass would do it); otherwise the
/// copy keeps its scaled rows and drops the adjustment cells, as a shape without them.
void FinishAdjustments(CFigure* copy, CFigure* item)
{
    if (copy == nullptr || item == nullptr || copy->GetVariableCount() == 0 ||
        !IsGeometryOrConnector(copy))
        return;
    bool moved = false;
    const auto own = copy->GetUserCells();
    const auto published = item->GetUserCells();
    for (std::size_t k = 0; k < own.size() && k < published.size(); ++k)
        moved = moved || own[k]->X.GetValue() != published[k]->X.GetValue();
    if (!moved) {
        while (copy->GetVariableCount() > 0)
            (void)copy->RemoveVariableRow(copy->GetVariableCount() - 1);
        return;
    }
    ForEachAdjustedCell(*copy, *item, [copy](CCell& cell, CCell& model, CCell&) {
        cell.DeleteTokens();
        cell.SetFormula(model.GetFormula());
        if (!cell.Compile(copy))
            return;
        cell.ForceRecalc();
        copy->OnCellChanged(&cell);
    });
}

/// Master units (576 to the inch) to 0.1 mm, truncated toward zero.
std::int64_t ToDocumentUnits(std::int64_t value)
{
    return static_cast<std::int64_t>(static_cast<double>(value) / 2.26);
}

} // namespace

template <typename Visit>
void CPptImporter::ScanShapeProperties(std::uint32_t body, std::uint32_t length, Visit&& visit)
{
    CStream& stream = *m_pDocStream;
    const auto scan = [&](const PptRecordHeader& header) {
        if (header.type != PptRecordType::kFopt)
            return true;
        // The entries from the document's bytes; those the bytes end in read as zero, as
        // through the stream.
        const std::span<const BYTE> bytes(m_DocBytes);
        const std::uint32_t count = std::min<std::uint32_t>(header.instance, header.length / 6);
        std::size_t at = header.GetBodyStart();
        for (std::uint32_t i = 0; i < count; ++i, at += 6) {
            BYTE entry[6] = {};
            const BYTE* from = entry;
            // A whole entry is read where it lies: a copy's stores would stall the loads.
            if (at < bytes.size() && bytes.size() - at >= 6)
                from = bytes.data() + at;
            else if (at < bytes.size())
                std::copy_n(bytes.data() + at, bytes.size() - at, entry);
            const std::uint16_t id = GetLe16(from);
            const std::uint32_t value = GetLe32(from + 2);
            if (!visit(static_cast<std::uint16_t>(id & 0x3FFF), value))
                break;
        }
        return false;
    };
    // Over the document's bytes the records need no stream, which stays where it is.
    if (const CPptDocumentStream* document = CPptDocumentStream::From(stream)) {
        if (stream.GetError() == kStreamNoError)
            WalkPptRecordsInBytes(document->GetBytes(), body, std::uint64_t{body} + length, scan);
        stream.ClearError();
        return;
    }
    const std::uint32_t kept = stream.Tell();
    stream.Seek(body);
    WalkShapeRecords(stream, std::uint64_t{body} + length, scan);
    stream.ClearError();
    stream.Seek(kept);
}

BOOL CPptImporter::IsMetafilePicture(std::uint32_t body, std::uint32_t length)
{
    std::uint32_t number = 0;
    ScanShapeProperties(body, length, [&number](std::uint16_t id, std::uint32_t value) {
        if (id != 260)
            return true;
        number = value;
        return false;
    });
    if (number == 0 || !m_pPictures || number > m_pPictures->size() || !m_pPictureStream)
        return FALSE;
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i + 1 < number; ++i)
        offset += (*m_pPictures)[i].size;
    CStream& stream = *m_pPictureStream;
    if (offset + PptRecordHeader::kSize > GetStreamSize(stream))
        return FALSE;
    const std::uint32_t kept = stream.Tell();
    stream.Seek(static_cast<std::uint32_t>(offset));
    PptRecordHeader header;
    ReadRecordHeader(stream, header);
    const BOOL read = stream.GetError() == kStreamNoError;
    stream.ClearError();
    stream.Seek(kept);
    if (!read)
        return FALSE;
    const std::uint16_t instance = header.instance;
    return instance == 0x3D4 || instance == 0x3D5 || instance == 0x216 || instance == 0x217;
}

BOOL CPptImporter::HasPictureFill(std::uint32_t body, std::uint32_t length)
{
    BOOL fill = FALSE;
    ScanShapeProperties(body, length, [&fill](std::uint16_t id, std::uint32_t value) {
        if (id == 384 && value == 3) {
            fill = TRUE;
            return false;
        }
        return id != 390 && id != 391;
    });
    return fill;
}

std::unique_ptr<CFigure> CPptImporter::CloneMasterShape(std::uint32_t body, std::uint32_t length)
{
    std::optional<std::uint32_t> master;
    ScanShapeProperties(body, length, [&master](std::uint16_t id, std::uint32_t value) {
        if (id != 769)
            return true;
        master = value;
        return false;
    });
    if (!master)
        return nullptr;
    const auto found = m_MasterShapes.find(*master);
    if (found == m_MasterShapes.end() || !found->second)
        return nullptr;
    return found->second->Clone();
}

void CPptImporter::ReadClientData(std::uint32_t length, CFigure* /*figure*/)
{
    CStream& stream = *m_pDocStream;
    WalkShapeRecords(stream, std::uint64_t{stream.Tell()} + length,
                     [&](const PptRecordHeader& header) {
                         // The placeholder atom and the animation's atoms carry nothing that
                         // a figure keeps.
                         if (header.type == PptRecordType::kAnimationInfo)
                             WalkShapeRecords(stream, header.GetEnd(),
                                              [](const PptRecordHeader&) { return true; });
                         return true;
                     });
}

void CPptImporter::FitFreeFormToGeometrySpace(CFigure* figure, CGeometrySection* section,
                                               std::uint32_t body, std::uint32_t length)
{
    // Vertices are read as master units. A shape that gives its geometry space (geoLeft,
    // geoTop, geoRight, geoBottom) holds them in that space instead, which other programs make
    // their own units (0.01 mm): the rows are mapped from that space onto the box.
    std::int64_t geo[4] = {0, 0, 0, 0};
    bool given[4] = {false, false, false, false};
    ScanShapeProperties(body, length, [&](std::uint16_t id, std::uint32_t value) {
        if (id >= 320 && id <= 323) {
            geo[id - 320] = static_cast<std::int32_t>(value);
            given[id - 320] = true;
        }
        return true;
    });
    if (!given[2] && !given[3])
        return;
    const auto toUnits = [](std::int64_t value) { return static_cast<double>(value * 254 / 576); };
    const double spanX = toUnits(given[2] ? geo[2] : 21600) - toUnits(geo[0]);
    const double spanY = toUnits(given[3] ? geo[3] : 21600) - toUnits(geo[1]);
    if (spanX <= 0 || spanY <= 0)
        return;
    const double scaleX = figure->Width.GetValue() / spanX;
    const double scaleY = figure->Height.GetValue() / spanY;
    const double originX = toUnits(geo[0]);
    const double originY = toUnits(geo[1]);
    const auto fit = [](CCell& cell, double origin, double scale) {
        cell.SetValue((cell.GetValue() - origin) * scale);
    };
    for (int r = 0; r < section->GetRowCount(); ++r) {
        CGeometryRow* row = section->GetRow(r);
        fit(row->X, originX, scaleX);
        fit(row->Y, originY, scaleY);
        if (row->GetKind() == RowKind::SplineKnot) {
            auto* knot = static_cast<CSplineKnotRow*>(row);
            fit(knot->A, originX, scaleX);
            fit(knot->B, originY, scaleY);
            fit(knot->C, originX, scaleX);
            fit(knot->D, originY, scaleY);
        } else if (row->GetKind() == RowKind::SplineStart) {
            auto* start = static_cast<CSplineStartRow*>(row);
            fit(start->A, originX, scaleX);
            fit(start->B, originY, scaleY);
        }
    }
}

void CPptImporter::PlaceFigure(std::unique_ptr<CFigure> figure, CGroupFigure* parent,
                               BOOL atBackground, BOOL /*picture*/)
{
    CFigure* placed = figure.get();
    if (atBackground) {
        // Behind every shape the slide adds: the background shape comes after them in the
        // slide's drawing, so an index of 1 would cover the slide's first shape.
        std::size_t index = 0;
        if (!m_bReadingMainMaster)
            index = static_cast<std::size_t>(m_nMasterFigures);
        if (index >= parent->GetChildCount())
            index = 0;
        parent->InsertChild(index, std::move(figure));
    } else {
        parent->AddChild(std::move(figure));
    }
    placed->SetParent(parent);
    placed->SetContext(parent->GetContext());
    placed->AssignNewId();
    placed->SetLayer(0);
    if (CDrawContext* context = parent->GetContext())
        placed->AttachToContext(context, nullptr);
    // A copied figure's formulas bind to its own cells.
    placed->CompileFormulas();
}

void CPptImporter::CommitTransform(CFigure* figure, CGroupFigure* parent)
{
    figure->LocPinX.MakeScaled(&figure->Width, 0.5);
    figure->LocPinY.MakeScaled(&figure->Height, 0.5);
    CDrawContext* context = parent ? parent->GetContext() : nullptr;
    CCell* cells[] = {&figure->Width,   &figure->Height,  &figure->OriginX,
                      &figure->OriginY, &figure->LocPinX, &figure->LocPinY};
    if (context)
        context->BeginChange();
    for (CCell* cell : cells) {
        if (context)
            context->CellChanged(cell, figure);
        figure->OnCellChanged(cell);
    }
    if (context)
        context->EndChange();
    if (m_bLibraryGroup)
        FollowLibraryGroupBox(figure);
}

void CPptImporter::ApplyAnchor(CFigure* figure, CGroupFigure* parent, std::int64_t left,
                               std::int64_t top, std::int64_t right, std::int64_t bottom,
                               BOOL child, int originX, int originY)
{
    const double angle = figure->Angle.GetValue();
    if ((angle > 0.785398 && angle < 2.35619) || (angle > 3.92699 && angle < 5.497787)) {
        // The anchor holds the box of the shape turned by a quarter: turn it back.
        // A quarter turn back, in whole units: the cosine and sine of a rounded quarter
        // turn would leave a trace that truncation turns into a unit lost.
        const double cx = static_cast<double>(left / 2 + right / 2);
        const double cy = static_cast<double>(top / 2 + bottom / 2);
        const auto turn = [&](double x, double y) { return CDPoint(cx + (y - cy), cy - (x - cx)); };
        const CDPoint p = turn(static_cast<double>(left), static_cast<double>(top));
        const CDPoint q = turn(static_cast<double>(right), static_cast<double>(bottom));
        left = static_cast<std::int64_t>(std::min(p.x, q.x));
        right = static_cast<std::int64_t>(std::max(p.x, q.x));
        top = static_cast<std::int64_t>(std::min(p.y, q.y));
        bottom = static_cast<std::int64_t>(std::max(p.y, q.y));
    }
    left = ToDocumentUnits(left);
    top = ToDocumentUnits(top);
    right = ToDocumentUnits(right);
    bottom = ToDocumentUnits(bottom);
    const auto width = static_cast<double>(right - left);
    const auto height = static_cast<double>(bottom - top);
    // The pin in the box's exact middle: the local pin is made half the size below, so a pin
    // rounded to a whole unit would put a box of odd size half a unit off its anchor.
    double pinX = static_cast<double>(left) + width / 2;
    double pinY = static_cast<double>(top) + height / 2;
    if (child) {
        pinX -= originX;
        pinY -= originY;
    }
    figure->Width.SetValue(width);
    figure->Height.SetValue(height);
    figure->OriginX.SetValue(pinX);
    figure->OriginY.SetValue(pinY);
    figure->LocPinX.SetValue(width / 2);
    figure->LocPinY.SetValue(height / 2);
    CommitTransform(figure, parent);
}

void CPptImporter::ImportShape(std::uint32_t body, std::uint32_t length, CGroupFigure* parent,
                               int& originX, int& originY)
{
    if (!HasParentGroup(parent))
        return;
    // The page's root is asked for when a figure needs its parent: a shape that makes no
    // figure leaves a root given on demand unmade.
    const auto parentGroup = [this, &parent] { return parent = ParentGroup(parent); };
    CStream& stream = *m_pDocStream;
    const std::uint64_t end = std::uint64_t{body} + length;
    BOOL masterPlaceholder = FALSE;
    if (m_bReadingMainMaster) {
        stream.Seek(body);
        masterPlaceholder = HasPlaceholder(length);
    }

    // The figure the records set up: one made here (owned until placed) or the group made by
    // the caller for a group shape.
    std::unique_ptr<CFigure> made;
    CFigure* figure = nullptr;
    BOOL placed = FALSE;
    BOOL groupShape = FALSE;
    BOOL haveGroupRect = FALSE;
    std::int64_t groupLeft = 0;
    std::int64_t groupTop = 0;
    std::uint32_t shapeId = 0;
    std::uint32_t flags = 0;
    CFigure* libraryItem = nullptr; // the item a library copy was made from
    m_bLibraryGroup = FALSE;

    // The fields of a record's body in turn: from the document's bytes (those past their end
    // read as zero, as through the stream), else read through the stream.
    const CPptDocumentStream* document = CPptDocumentStream::From(stream);
    const auto field = [&](const PptRecordHeader& header, std::uint32_t offset,
                           std::uint32_t count) -> std::uint32_t {
        if (document != nullptr)
            return PptFieldAt(document->GetBytes(), std::uint64_t{header.GetBodyStart()} + offset,
                              count);
        if (count == 2) {
            std::uint16_t value = 0;
            stream.ReadUInt16(value);
            return value;
        }
        std::uint32_t value = 0;
        stream.ReadUInt32(value);
        return value;
    };

    const auto place = [&](BOOL atBackground, BOOL picture) {
        if (masterPlaceholder || !made)
            return;
        figure = made.get();
        PlaceFigure(std::move(made), parentGroup(), atBackground, picture);
        placed = TRUE;
    };

    // The stream is moved to a record only to hand it to a reader of its own: the shape's
    // fields come from the bytes.
    WalkPptRecordsFrom(stream, body, end, [&](const PptRecordHeader& header) {
        switch (header.type) {
        case PptRecordType::kFspgr: {
            std::int32_t values[4] = {};
            for (std::uint32_t i = 0; i < 4; ++i)
                values[i] = static_cast<std::int32_t>(field(header, 4 * i, 4));
            if (header.length >= 16 && stream.GetError() == kStreamNoError) {
                haveGroupRect = TRUE;
                groupLeft = values[0];
                groupTop = values[1];
            }
            groupShape = TRUE;
            break;
        }
        case PptRecordType::kFsp: {
            if (figure != nullptr || made)
                break; // one FSP per shape
            if (header.length < 8)
                return false; // no id and flags: no figure
            shapeId = field(header, 0, 4);
            flags = field(header, 4, 4);
            if (stream.GetError() != kStreamNoError)
                return false;
            m_bHasShapeType = (flags & 0x800) != 0 && header.instance != 0;
            if ((flags & 0x004) != 0 || (flags & 0x008) != 0)
                return false; // patriarch or deleted: no figure
            const BOOL background = (flags & 0x400) != 0;
            if ((flags & 0x001) != 0) {
                if (haveGroupRect)
                    figure = parentGroup();
            } else {
                const int type = header.instance;
                const BOOL pictureShape =
                    m_bHasShapeType && (type == 75 || (type == 1 && HasPictureFill(body, length)));
                if (pictureShape) {
                    if (IsMetafilePicture(body, length))
                        made = std::make_unique<CMetafileFigure>();
                    else
                        made = std::make_unique<CPictureFigure>();
                    made->SetLineStyle(1);
                    figure = made.get();
                    place(background, TRUE);
                } else if (m_bHasShapeType) {
                    CFigure* item = GetPptObjectsLibraryFigure(type - 1);
                    if (item != nullptr) {
                        // Copied from a copy of the item whose adjusted rows are scaled cells,
                        // made once an import.
                        std::unique_ptr<CFigure>& plain = m_PlainLibraryItems[item];
                        if (!plain) {
                            plain = item->Clone();
                            if (plain)
                                FreezeAdjustedRows(*plain);
                        }
                        made = plain ? plain->Clone() : nullptr;
                    }
                    if (made) {
                        figure = made.get();
                        libraryItem = item;
                        if (IsGeometryOrConnector(figure)) {
                            SetVerticalAlignTop(figure);
                        } else if (CFigure* holder = TextHolderOf(figure)) {
                            SetVerticalAlignTop(holder);
                            m_bLibraryGroup = TRUE;
                        }
                        // A background without a fill colour of its own is white, the
                        // format's default, not the slide's default shape fill.
                        if (background)
                            figure->SetFillForegnd(static_cast<BYTE>(MapColor(RGB(255, 255, 255))));
                        place(background, FALSE);
                        if (placed && figure->GetType() == FigureType::Geometry)
                            if (CTextBlock* text = figure->GetTextBlock(0)) {
                                if (CharRun* run = text->GetCharRun(0))
                                    run->Color.SetByte(1);
                                text->VerticalAlign.SetByte(0);
                            }
                    }
                } else if ((flags & 0x020) != 0) {
                    made = CloneMasterShape(body, length);
                    figure = made.get();
                    place(FALSE, FALSE);
                } else {
                    made = std::make_unique<CGeometryFigure>();
                    figure = made.get();
                    figure->SetFillForegnd(4);
                    figure->SetLineColor(1);
                    figure->SetFillBackgnd(0);
                    SetVerticalAlignTop(figure);
                    place(FALSE, FALSE);
                }
            }
            if (figure != nullptr) {
                if ((flags & 0x040) != 0)
                    figure->FlipX.SetValue(1);
                if ((flags & 0x080) != 0)
                    figure->FlipY.SetValue(1);
            }
            break;
        }
        case PptRecordType::kFopt:
            if (figure == nullptr)
                break;
            header.SeekToBody(stream);
            ApplyShapeProperties(header.length, figure, header.instance);
            if ((flags & 0x400) != 0) {
                const CDrawing& drawing = m_pDocument->GetDrawing();
                const double width = drawing.GetPageWidth();
                const double height = drawing.GetPageHeight();
                figure->Width.SetValue(width);
                figure->Height.SetValue(height);
                figure->OriginX.SetValue(width / 2);
                figure->OriginY.SetValue(height / 2);
                figure->LocPinX.SetValue(width / 2);
                figure->LocPinY.SetValue(height / 2);
                CommitTransform(figure, parentGroup());
            }
            break;
        case PptRecordType::kChildAnchor:
        case PptRecordType::kClientAnchor: {
            const BOOL child = header.type == PptRecordType::kChildAnchor;
            if (figure == nullptr || (!child && masterPlaceholder))
                break;
            std::int64_t left = 0;
            std::int64_t top = 0;
            std::int64_t right = 0;
            std::int64_t bottom = 0;
            if (child) {
                if (header.length < 16)
                    break;
                std::uint32_t values[4] = {};
                for (std::uint32_t i = 0; i < 4; ++i)
                    values[i] = field(header, 4 * i, 4);
                left = static_cast<std::int32_t>(values[0]);
                top = static_cast<std::int32_t>(values[1]);
                right = static_cast<std::int32_t>(values[2]);
                bottom = static_cast<std::int32_t>(values[3]);
            } else {
                if (header.length < 8)
                    break;
                std::uint32_t values[4] = {};
                for (std::uint32_t i = 0; i < 4; ++i)
                    values[i] = field(header, 2 * i, 2);
                top = static_cast<std::int16_t>(values[0]);
                left = static_cast<std::int16_t>(values[1]);
                right = static_cast<std::int16_t>(values[2]);
                bottom = static_cast<std::int16_t>(values[3]);
            }
            if (stream.GetError() != kStreamNoError)
                return false;
            ApplyAnchor(figure, parentGroup(), left, top, right, bottom, child, originX, originY);
            if (groupShape && haveGroupRect) {
                originX = static_cast<int>(ToDocumentUnits(groupLeft));
                originY = static_cast<int>(ToDocumentUnits(groupTop));
            }
            // A free form built from its vertices (no library item) lies in its box.
            if (!m_bHasShapeType && IsGeometryOrConnector(figure) &&
                figure->GetGeometrySectionCount() > 0 && (flags & (0x001 | 0x004 | 0x020)) == 0)
                if (CGeometrySection* section = figure->GetGeometrySection(0))
                    FitFreeFormToGeometrySpace(figure, section, body, length);
            // A free form built from its vertices follows its box.
            if (!child && IsGeometryOrConnector(figure) && figure->GetGeometrySectionCount() > 0 &&
                (flags & (0x800 | 0x001 | 0x004 | 0x020)) == 0) {
                if (CGeometrySection* section = figure->GetGeometrySection(0))
                    for (int r = 0; r < section->GetRowCount(); ++r) {
                        CGeometryRow* row = section->GetRow(r);
                        row->X.SetKind(2);
                        row->Y.SetKind(2);
                        if (row->GetKind() == RowKind::SplineKnot) {
                            auto* knot = static_cast<CSplineKnotRow*>(row);
                            knot->A.SetKind(2);
                            knot->B.SetKind(2);
                            knot->C.SetKind(2);
                            knot->D.SetKind(2);
                        } else if (row->GetKind() == RowKind::SplineStart) {
                            auto* start = static_cast<CSplineStartRow*>(row);
                            start->A.SetKind(2);
                            start->B.SetKind(2);
                        }
                    }
            }
            break;
        }
        case PptRecordType::kClientTextbox: {
            CFigure* holder = IsGeometryOrConnector(figure) ? figure
                              : m_bHasShapeType && m_bLibraryGroup ? TextHolderOf(figure)
                                                                   : nullptr;
            if (CTextBlock* text = holder ? holder->GetTextBlock(0) : nullptr) {
                header.SeekToBody(stream);
                ImportText(header.length, *text);
            }
            break;
        }
        case PptRecordType::kClientData:
            header.SeekToBody(stream);
            ReadClientData(header.length, figure);
            break;
        default: break;
        }
        return true;
    });
    stream.ClearError();

    if (masterPlaceholder) {
        if (made && IsGeometryOrConnector(made.get()))
            m_MasterShapes[shapeId] = std::move(made);
        return;
    }
    if (placed && figure != nullptr) {
        FinishAdjustments(figure, libraryItem);
        figure->Invalidate();
    }
}

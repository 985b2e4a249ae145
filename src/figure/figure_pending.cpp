// The operations of the figure interface whose base behaviour needs parts of the program that
// are not built yet: drawing through the surface, the shape table, the undo history, the
// formula compiler's binding, tracking, gluing, moving and the text block. Each answers the
// neutral value until its part lands.

#include "core/int_to_int_map.h"
#include "document/page.h"
#include "figure/figure.h"
#include "view/draw_context.h"

// ---- Ids

void CFigure::AssignNewId()
{
    if (!m_pContext)
        return;
    const int oldId = m_ObjID;
    m_ObjID = m_pContext->NextFreeId();
    if (CIntToIntMap* renumbering = m_pContext->GetIdRenumberMap())
        renumbering->SetAt(oldId, m_ObjID);
}

void CFigure::ReleaseId()
{
    if (CPage* page = GetPage())
        page->AddFreeId(m_ObjID);
}

// ---- Drawing and display

// FIXME: the display-rectangle test, the layer and printing tests and the drawing itself need
// the drawing surface.
int CFigure::Draw()
{
    return 0;
}

// FIXME: the figure records of the program's own files come with the archive and the file
// formats.
void CFigure::SerializeFile(CArchiveEx& /*ar*/, int /*version*/) {}

// FIXME: the compound-document form comes with the file formats.
void CFigure::Serialize(CArchive& /*ar*/, int /*version*/) {}

// FIXME: the selection and feedback outlines, marks and connection-point glyphs need the
// drawing surface.
void CFigure::DrawSelection(int /*mode*/) {}
void CFigure::DrawTrackSelection(int /*mode*/) {}
void CFigure::DrawBox() {}
void CFigure::DrawTrackBox() {}
void CFigure::DrawMarks(std::span<const int> /*marks*/, int /*colour*/, int /*markKind*/) {}
void CFigure::DrawConnectionPoints(int /*colour*/, std::span<const int> /*marks*/) {}
void CFigure::DrawConnectionPointsOf(int /*colour*/, const CFigure* /*skip*/) {}
void CFigure::DrawTracking(void* /*argument*/) {}

// FIXME: the display rectangle, the invalidation of the changed area and the tool marks come
// with the base drawing.
void CFigure::GetDisplayRect() {}
void CFigure::Invalidate() {}
void CFigure::AddToolMarksToRect(CDRect& /*rect*/, int /*toolCode*/) {}

// ---- Shape-table sections

// FIXME: the Endpoints section of 1-D figures comes with the 1-D endpoints.
std::unique_ptr<CShapeSheetSection> CFigure::BuildEndpointsSection()
{
    return nullptr;
}

// Text and geometry sections are built by the figure kinds that have them.
std::unique_ptr<CShapeSheetSection> CFigure::BuildTextTransformSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildCharacterSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildParagraphSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildTextBlockSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildGeometrySection(int /*index*/)
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildTextFieldSection()
{
    return nullptr;
}

void CFigure::GetGeometrySections(std::vector<CGeometrySection*>& /*sections*/) {}

// ---- Undoable setters and runners

// FIXME: stepping the font sizes of the text block's runs comes with the text block.
void CFigure::StepFontSize(BOOL /*larger*/) {}

// FIXME: the double-click setting and its undo come with the double-click settings.
BOOL CFigure::UndoDblClickChange(CEditRecord& /*record*/)
{
    return FALSE;
}

// FIXME: figures with text forward these to their text block, which is not built yet.
void CFigure::ApplyCharFormat(const CharFormatChange& /*change*/) {}
void CFigure::ApplyCharFormatRange(int /*kind*/, const CharFormatChange& /*change*/) {}
void CFigure::ApplyParaFormat(int /*kind*/, const ParaFormatChange& /*change*/) {}

// ---- Binding

// FIXME: binding recompiles every formula in the figure's scope, ties scaled cells to Width
// and Height and finds glue targets again; until it is written only the context is set.
void CFigure::AttachToContext(CDrawContext* context, CFigureList* /*figures*/)
{
    SetContext(context);
}

void CFigure::AttachToContextLight(CDrawContext* context)
{
    SetContext(context);
}

void CFigure::CompileFormulas() {}

// ---- Change handling

// FIXME: the cell-to-change-bit table and the ordered updates of the change processing.
BOOL CFigure::OnCellChanged(CCell* /*cell*/)
{
    return FALSE;
}

int CFigure::ProcessChangeFlags()
{
    m_ChangeFlags = 0;
    return 1;
}

// ---- Connection points, controls and glue

// FIXME: connection points, controls and the glue of 1-D ends.
void CFigure::AddConnectionPoint(CDPoint /*pagePoint*/) {}
void CFigure::MoveConnectionPoint(CDPoint /*pagePoint*/, int /*index*/) {}
void CFigure::MoveControl(CDPoint /*pagePoint*/, int /*index*/) {}
void CFigure::UpdateGluedEnds() {}
void CFigure::BuildGlueFormulas() {}
void CFigure::GlueEndsToTargets() {}
void CFigure::QueueGluedConnectors() {}
void CFigure::ReverseEnds() {}
void CFigure::RecalcConnector(BOOL /*flag*/) {}
void CFigure::MakeRelativeToParent() {}

BOOL CFigure::Set1D(BOOL /*make2D*/)
{
    return FALSE;
}

// ---- Tracking

// FIXME: drag tracking and handle drags.
void CFigure::BeginTracking(CFigureList* /*dragList*/) {}
void CFigure::ApplyTracking(CDPoint /*point*/, BOOL /*alternate*/) {}

BOOL CFigure::EndTracking(int /*flags*/)
{
    return FALSE;
}

// FIXME: handle permissions come with resizing and handle nudging.
BOOL CFigure::CanEdit(int /*handleKind*/, int /*index*/)
{
    return TRUE;
}

// ---- Hit tests and snapping

// FIXME: hit tests and snapping need the drawing context's device tolerances.
CFigure* CFigure::HitTest(CDPoint /*pagePoint*/, int /*layerTest*/)
{
    return nullptr;
}

BOOL CFigure::HitAlignBoxFrame(CDPoint /*pagePoint*/)
{
    return FALSE;
}

BOOL CFigure::HitBoxOrText(CDPoint /*pagePoint*/)
{
    return FALSE;
}

BOOL CFigure::GetHandleAt(CDPoint /*pagePoint*/, HandleHit& /*hit*/, int /*ignored*/,
                          BOOL /*setActive*/)
{
    return FALSE;
}

int CFigure::HitConnectionPoint(CDPoint /*pagePoint*/)
{
    return -1;
}

int CFigure::HitGluePoint(CDPoint& /*point*/, BOOL /*add*/)
{
    return -1;
}

int CFigure::HitControl(CDPoint /*parentPoint*/)
{
    return -1;
}

int CFigure::FindConnectionPointAt(CDPoint /*pagePoint*/)
{
    return -1;
}

int CFigure::FindEdgeMidpointAt(CDPoint& /*point*/)
{
    return -1;
}

int CFigure::FindConnectionPointDeep(CDPoint /*pagePoint*/, CFigure*& /*found*/, BOOL /*want2D*/)
{
    return -1;
}

int CFigure::FindEdgeMidpointDeep(CDPoint /*pagePoint*/, CFigure*& /*found*/, BOOL /*want2D*/)
{
    return -1;
}

int CFigure::SnapToConnectionPoint(CDPoint& /*point*/, CFigure*& /*found*/, BOOL /*want2D*/)
{
    return -1;
}

int CFigure::SnapToGluePoint(CDPoint& /*point*/, CFigure*& /*found*/, BOOL /*add*/, BOOL /*want2D*/)
{
    return -1;
}

BOOL CFigure::SnapToFigure(CDPoint /*pagePoint*/, CDPoint& /*out*/)
{
    return FALSE;
}

BOOL CFigure::IsNearSegment(CDPoint /*point*/, CDPoint /*a*/, CDPoint /*b*/)
{
    return FALSE;
}

// ---- Export

// FIXME: image-map areas come with the HTML export.
BOOL CFigure::WriteImageMapArea(std::string& /*text*/, const std::string& /*baseName*/,
                                int /*pageIndex*/, std::span<const int> /*exportedPages*/,
                                int /*count*/, CDPoint /*origin*/, double /*scale*/)
{
    return FALSE;
}

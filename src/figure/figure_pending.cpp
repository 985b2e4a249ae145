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

// FIXME: the figure records of the program's own files come with the archive and the file
// formats.
void CFigure::SerializeFile(CArchiveEx& /*ar*/, int /*version*/) {}

// FIXME: the compound-document form comes with the file formats.
void CFigure::Serialize(CArchive& /*ar*/, int /*version*/) {}

// FIXME: the connection-point marks and the drag feedback.
void CFigure::DrawConnectionPoints(int /*colour*/, std::span<const int> /*marks*/) {}
void CFigure::DrawConnectionPointsOf(int /*colour*/, const CFigure* /*skip*/) {}
void CFigure::DrawTracking(void* /*argument*/) {}

// ---- Shape-table sections

// FIXME: the section builders come with the shape table's sections.
std::unique_ptr<CShapeSheetSection> CFigure::BuildControlsSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildTransformSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildLineSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildFillSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildProtectionSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildMiscSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildConnectSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildVariablesSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildEndpointsSection()
{
    return nullptr;
}

std::unique_ptr<CShapeSheetSection> CFigure::BuildActionsSection()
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

// FIXME: deleting marked rows records undo; it comes with the shape-table sections.
BOOL CFigure::DeleteSelectedRows(std::span<const int> /*marks*/, int /*what*/)
{
    return FALSE;
}

// ---- Undoable setters and runners

// FIXME: the property setters and the runners of edit records need the undo history.
void CFigure::SetLineWidth(int /*width*/) {}
void CFigure::SetLineStyle(int /*style*/) {}
void CFigure::SetLineColor(BYTE /*color*/) {}
void CFigure::SetBeginArrow(int /*arrow*/) {}
void CFigure::SetEndArrow(int /*arrow*/) {}
void CFigure::SetArrowSize(int /*size*/) {}
void CFigure::EnsureLine() {}
void CFigure::SetFillForegnd(BYTE /*color*/) {}
void CFigure::SetFillBackgnd(BYTE /*color*/) {}
void CFigure::SetShadowForegnd(BYTE /*color*/) {}
void CFigure::SetShadowBackgnd(BYTE /*color*/) {}
void CFigure::SetFillPattern(int /*pattern*/) {}
void CFigure::SetShadowPattern(int /*pattern*/) {}
void CFigure::EnsureFill() {}
void CFigure::SetLockRotate(BOOL /*locked*/) {}
void CFigure::StepFontSize(BOOL /*larger*/) {}

BOOL CFigure::UndoDblClickChange(CEditRecord& /*record*/)
{
    return FALSE;
}

BOOL CFigure::UndoCellChange(CEditRecord& /*record*/)
{
    return FALSE;
}

void CFigure::RestoreBox(double /*originX*/, double /*originY*/, double /*width*/,
                         double /*height*/, CDPoint /*negLocPin*/)
{
}

// FIXME: figures with text forward these to their text block, which is not built yet.
void CFigure::ApplyCharFormat(const CharFormatChange& /*change*/) {}
void CFigure::ApplyCharFormatRange(int /*kind*/, const CharFormatChange& /*change*/) {}
void CFigure::ApplyParaFormat(int /*kind*/, const ParaFormatChange& /*change*/) {}

// ---- Moving, rotating and mirroring

// FIXME: moves, rotations, mirrors and flips with their locks and undo.
void CFigure::MoveBy(CDPoint /*offset*/) {}
void CFigure::RotateAbout(double /*angle*/, CDPoint /*centre*/,
                          const CFigureList* /*movedTogether*/)
{
}
void CFigure::RotateAboutPlain(double /*angle*/, CDPoint /*centre*/) {}
void CFigure::Rotate(double /*angle*/) {}
void CFigure::MoveByUndoable(CDPoint /*offset*/, const CFigureList* /*movedTogether*/) {}
void CFigure::MirrorVertical(double /*x*/) {}
void CFigure::MirrorHorizontal(double /*y*/) {}
void CFigure::FlipVertical(double /*y*/) {}
void CFigure::FlipHorizontal(double /*x*/) {}

// FIXME: moving a figure into its group's parent and the parent-relative formula upkeep.
void CFigure::MoveToParent(CFigure* /*newParent*/) {}
void CFigure::ClearPlacementFormulas() {}
void CFigure::UpdateParentFormulas() {}
void CFigure::OnWidthChanged() {}
void CFigure::OnHeightChanged() {}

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

// FIXME: the frame, text, connection-point, glue-point and control hit tests and snapping.
BOOL CFigure::HitAlignBoxFrame(CDPoint /*pagePoint*/)
{
    return FALSE;
}

BOOL CFigure::HitBoxOrText(CDPoint /*pagePoint*/)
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

// ---- Export

// FIXME: image-map areas come with the HTML export.
BOOL CFigure::WriteImageMapArea(std::string& /*text*/, const std::string& /*baseName*/,
                                int /*pageIndex*/, std::span<const int> /*exportedPages*/,
                                int /*count*/, CDPoint /*origin*/, double /*scale*/)
{
    return FALSE;
}

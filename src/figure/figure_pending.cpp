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

// FIXME: the connection-point marks.
void CFigure::DrawConnectionPoints(int /*colour*/, std::span<const int> /*marks*/) {}
void CFigure::DrawConnectionPointsOf(int /*colour*/, const CFigure* /*skip*/) {}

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

// ---- Connection points, controls and glue

// FIXME: connection points, controls and the glue of 1-D ends.
void CFigure::AddConnectionPoint(CDPoint /*pagePoint*/) {}
void CFigure::MoveConnectionPoint(CDPoint /*pagePoint*/, int /*index*/) {}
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


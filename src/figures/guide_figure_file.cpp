// The stored form of a guide in the program's own files.

#include "figures/guide_figure.h"

#include "core/file_records.h"

void CGuideFigure::SerializeFile(CArchiveEx& ar, int version)
{
    CFigure::SerializeFile(ar, version);
    SerializeLong(ar, m_Horizontal);
}

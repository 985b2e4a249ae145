// The stored form of a guide in the program's own files.

#include "core/file_records.h"
#include "figures/guide_figure.h"

void CGuideFigure::SerializeFile(CArchiveEx& ar, int version)
{
    CFigure::SerializeFile(ar, version);
    SerializeLong(ar, m_Horizontal);
}

#include "figures/picture_figure.h"

// The stored records of a picture: the figure's record, then the picture as a packed DIB
// (GetPackedDib, SetPackedDib).

// FIXME: the picture's own fields follow the figure's record once the flat file and the
// framework archive write pictures.
void CPictureFigure::SerializeFile(CArchiveEx& ar, int version)
{
    CFigure::SerializeFile(ar, version);
}

void CPictureFigure::Serialize(CArchive& ar, int version)
{
    CFigure::Serialize(ar, version);
}

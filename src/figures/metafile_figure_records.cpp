#include "figures/metafile_figure.h"

// The stored records of a metafile figure: the figure's record, then the 24-byte placeable
// header (GetStoredPlaceable, SetStoredPlaceable) and the metafile's bytes (GetMetafile,
// AttachMetafile).

// FIXME: the metafile's own fields follow the figure's record once the flat file and the
// framework archive write metafile figures.
void CMetafileFigure::SerializeFile(CArchiveEx& ar, int version)
{
    CFigure::SerializeFile(ar, version);
}

void CMetafileFigure::Serialize(CArchive& ar, int version)
{
    CFigure::Serialize(ar, version);
}

// The compound form of every figure record: the records of the program's own files, run
// through the framework archive with its strings and the few fields that differ there.

#include "core/compound_archive.h"
#include "figure/figure.h"

void CFigure::Serialize(CArchive& ar, int version)
{
    CCompoundArchive compound(ar);
    SerializeFile(compound.Get(), ar.IsLoading() ? CCompoundArchive::ReadFormat(version) : version);
    compound.Close();
}

#pragma once

// Cells of a class the writer names, in the program's own files. A stored cell is its value,
// its kind byte and, with a formula, the formula text (CCell::SerializeFile). Most cells of a
// large drawing hold a plain value, and a page writes hundreds of thousands of them: where the
// caller names the cell's class, a cell without a formula is stored here without a call, as
// CCell::SerializeFile stores it. Reading, and a cell with a formula, go through
// CCell::SerializeFile.

#include "core/archive_ex.h"
#include "core/cell.h"

/// Stores or reads the cell as CCell::SerializeFile does.
inline void SerializeCellFile(CArchiveEx& ar, CCell& cell)
{
    cell.SerializeFile(ar);
}

inline void SerializeCellFile(CArchiveEx& ar, CDoubleCell& cell)
{
    const BYTE kind = cell.GetKindByte();
    if (ar.IsStoring() && !(kind & CellKind::Formula)) [[likely]] {
        ar.WriteDouble(cell.CDoubleCell::GetValue());
        ar.WriteByte(kind);
        return;
    }
    cell.SerializeFile(ar);
}

inline void SerializeCellFile(CArchiveEx& ar, CIntCell& cell)
{
    const BYTE kind = cell.GetKindByte();
    if (ar.IsStoring() && !(kind & CellKind::Formula)) [[likely]] {
        ar.WriteLong(static_cast<LONG>(cell.GetInt()));
        ar.WriteByte(kind);
        return;
    }
    cell.SerializeFile(ar);
}

/// Also for a CBoolCell, which stores its byte as CByteCell does.
inline void SerializeCellFile(CArchiveEx& ar, CByteCell& cell)
{
    const BYTE kind = cell.GetKindByte();
    if (ar.IsStoring() && !(kind & CellKind::Formula)) [[likely]] {
        ar.WriteByte(cell.GetByte());
        ar.WriteByte(kind);
        return;
    }
    cell.SerializeFile(ar);
}

/// Each cell in turn, in the order given.
template <class... Cells>
void SerializeCellsFile(CArchiveEx& ar, Cells&... cells)
{
    (SerializeCellFile(ar, cells), ...);
}

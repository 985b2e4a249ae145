#pragma once

// Cells of a class the caller names, in the program's own files. A stored cell is its value,
// its kind byte and, with a formula, the formula text (CCell::SerializeFile). Most cells of a
// large drawing hold a plain value, and a page holds hundreds of thousands of them: where the
// caller names the cell's class, a cell without a formula is stored here without a call, and a
// cell is read here without the virtual value read, as CCell::SerializeFile stores and reads
// it. A cell with a formula is stored, and a stored formula read, by CCell.

#include "core/archive_ex.h"
#include "core/cell.h"

/// Reads a stored cell of a named class: the value and the kind byte with one check of the
/// archive's buffer, then the kind as CCell::SerializeFile takes it.
struct CellFileReader {
    static void Read(CArchiveEx& ar, CDoubleCell& cell)
    {
        BYTE kind = 0;
        ar.ReadDoubleAndByte(cell.m_Value, kind);
        cell.TakeStoredKind(ar, kind);
    }
    static void Read(CArchiveEx& ar, CIntCell& cell)
    {
        BYTE kind = 0;
        ar.ReadLongAndByte(cell.m_Value, kind);
        cell.TakeStoredKind(ar, kind);
    }
    static void Read(CArchiveEx& ar, CByteCell& cell)
    {
        BYTE kind = 0;
        ar.ReadByteAndByte(cell.m_Value, kind);
        cell.TakeStoredKind(ar, kind);
    }
};

/// Stores or reads the cell as CCell::SerializeFile does.
inline void SerializeCellFile(CArchiveEx& ar, CCell& cell)
{
    cell.SerializeFile(ar);
}

/// Reads the cell, or stores it: without a formula its value, written by `writeValue`, and its
/// kind byte, as CCell::SerializeFile stores them; with one, through CCell::SerializeFile.
template <class Cell, class WriteValue>
void SerializeNamedCellFile(CArchiveEx& ar, Cell& cell, WriteValue writeValue)
{
    if (ar.IsLoading()) {
        CellFileReader::Read(ar, cell);
        return;
    }
    const BYTE kind = cell.GetKindByte();
    if (!(kind & CellKind::Formula)) [[likely]] {
        writeValue(cell);
        ar.WriteByte(kind);
        return;
    }
    cell.SerializeFile(ar);
}

inline void SerializeCellFile(CArchiveEx& ar, CDoubleCell& cell)
{
    SerializeNamedCellFile(ar, cell,
                           [&ar](CDoubleCell& c) { ar.WriteDouble(c.CDoubleCell::GetValue()); });
}

inline void SerializeCellFile(CArchiveEx& ar, CIntCell& cell)
{
    SerializeNamedCellFile(ar, cell,
                           [&ar](CIntCell& c) { ar.WriteLong(static_cast<LONG>(c.GetInt())); });
}

/// Also for a CBoolCell, which stores its byte as CByteCell does.
inline void SerializeCellFile(CArchiveEx& ar, CByteCell& cell)
{
    SerializeNamedCellFile(ar, cell, [&ar](CByteCell& c) { ar.WriteByte(c.GetByte()); });
}

/// Each cell in turn, in the order given.
template <class... Cells>
void SerializeCellsFile(CArchiveEx& ar, Cells&... cells)
{
    (SerializeCellFile(ar, cells), ...);
}

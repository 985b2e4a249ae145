#pragma once

#include "platform/win_types.h"

/// One section of the shape table window as a figure builds it: a caption, column titles and
/// rows of entries, tagged with its SectionKind.
///
/// FIXME: only the frame of the section exists; titles, rows and entries come with the shape
/// table window and the figures' section builders.
class CShapeSheetSection {
public:
    CShapeSheetSection(int columns, int rows) : m_Columns(columns), m_Rows(rows) {}
    CShapeSheetSection(const CShapeSheetSection&) = delete;
    CShapeSheetSection& operator=(const CShapeSheetSection&) = delete;
    virtual ~CShapeSheetSection() = default;

    void SetKind(DWORD kind) { m_Kind = kind; }
    DWORD GetKind() const { return m_Kind; }
    int GetColumnCount() const { return m_Columns; }
    int GetRowCount() const { return m_Rows; }

private:
    int m_Columns = 0;
    int m_Rows = 0;
    DWORD m_Kind = 0;
};

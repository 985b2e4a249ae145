#pragma once

#include "platform/win_types.h"

/// The text-data export's options: records or an outline, the separators, and what the records
/// hold. The settings keep the current one; the export options dialog edits a copy.
struct CTextDataSeparators {
    BYTE m_OutlineMode = 0; // non-zero: the selection's glue tree as an outline
    char m_Separator = ',';
    char m_Quote = '"';
    char m_Comment = ';'; // kept with the others; the writer does not use it
    int m_Indent = 1;     // outline lines indented by their depth
    char m_IndentChar = '\t';
    int m_WriteLinks = 1;
    int m_WriteNotes = 1;
    int m_Numbering = 0;
};

#pragma once

#include "platform/dialogs/dialog.h"

#include <string>

/// The options of the text-data and outline import: what the file holds, its separators, the
/// distances between the boxes (texts with their unit) and how the boxes are joined and laid
/// out. The program fills the members before DoModal and reads them back after IDOK.
class CImportOutline : public CDialog {
public:
    explicit CImportOutline(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CImportOutline"; }
    INT_PTR DoModal() override;

    /// 0 text data, 1 an indented outline.
    BYTE m_nFormat = 0;
    char m_cFieldSeparator = ',';
    char m_cTextDelimiter = '"';
    char m_cCommentChar = ';';
    std::string m_strDistanceX;
    std::string m_strDistanceY;
    /// 0 straight, 1 right-angled connectors.
    BYTE m_nConnectType = 0;
    /// 0 top to bottom, 1 left to right.
    BYTE m_nArrange = 0;
};

#pragma once

#include "platform/dialogs/dialog.h"

#include <string>

/// A library item's texts: its name and the prompt shown while the pointer rests on it. The
/// program fills the members before DoModal and reads them back after IDOK.
class CLibItemDlg : public CDialog {
public:
    explicit CLibItemDlg(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CLibItemDlg"; }
    INT_PTR DoModal() override;

    std::string m_Name;
    std::string m_Prompt;
};

/// A library's texts: its four further texts and its name. The program fills the members
/// before DoModal and reads them back after IDOK.
class CLibProperties : public CDialog {
public:
    explicit CLibProperties(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CLibProperties"; }
    INT_PTR DoModal() override;

    std::string m_Header1;
    std::string m_Header2;
    std::string m_Header3;
    std::string m_Header4;
    std::string m_Name;
};

#pragma once

#include "platform/dialogs/dialog.h"
#include "platform/dialogs/text_data_separators.h"

/// The options dialog of File > Export > Text Data. The program copies the settings' record into
/// m_Separators before DoModal and hands it to the writer after IDOK.
class CExportTextProp : public CDialog {
public:
    explicit CExportTextProp(CWnd* parent = nullptr) : CDialog(0, parent) {}
    const char* GetRuntimeClassName() const override { return "CExportTextProp"; }
    INT_PTR DoModal() override;

    CTextDataSeparators m_Separators;
};

#pragma once

#include "platform/controls/combo_box.h"
#include "platform/dialogs/combo_ex.h"
#include "platform/dialogs/font_combo.h"
#include "view/zoom_combo.h"

/// The zoom box of the standard bar: a combo box window showing the view's zoom box state.
class CZoomBox : public CComboBox {
public:
    CZoomCombo& GetModel() { return m_Model; }
    std::string GetShownText() const override { return m_Model.GetText(); }

private:
    CZoomCombo m_Model;
};

/// The font-name box of the text bar: the installed font families; the documents and views
/// reach its list through GetFontNameCombo while the box exists.
class CFontNameBox : public CComboBox {
public:
    CFontNameBox();
    ~CFontNameBox() override;
    CFontCombo& GetModel() { return m_Model; }
    std::string GetShownText() const override;

private:
    CFontCombo m_Model;
};

/// The font-size box of the text bar; the views reach it through GetFontSizeCombo.
class CFontSizeBox : public CComboBox {
public:
    CFontSizeBox();
    ~CFontSizeBox() override;
    CComboEx& GetModel() { return m_Model; }
    std::string GetShownText() const override { return m_Model.GetText(); }

private:
    CComboEx m_Model;
};

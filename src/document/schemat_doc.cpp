#include "document/schemat_doc.h"

#include "document/page.h"
#include "figures/group_figure.h"

#include <climits>

CSchematDoc::CSchematDoc()
{
    m_drawing.SetDocument(this);
    const int appScale = GetAppPrinterRecord().printScale;
    m_pageSetup.nPrintScale =
        appScale > 0 && appScale <= SHRT_MAX ? static_cast<short>(appScale) : short{100};
    m_pageSetup.nOrientation = static_cast<BYTE>(ChoosePrintOrientation());
}

CSchematDoc::~CSchematDoc() = default;

void CSchematDoc::RenumberPages()
{
    m_drawing.SetNextPageNumber(0);
    for (int i = 0; i < m_drawing.GetPageCount(); ++i) {
        CPage* page = m_drawing.GetPage(i);
        if (CGroupFigure* root = page->GetRoot()) {
            root->SetParent(nullptr);
            root->OriginX.SetDouble(0.0);
            root->OriginY.SetDouble(0.0);
            root->LocPinX.SetDouble(0.0);
            root->LocPinY.SetDouble(0.0);
            root->SetNegLocPin(0.0, 0.0);
            root->SetParentTransform(FigureTransform());
        }
        const int number = m_drawing.GetNextPageNumber();
        m_drawing.SetNextPageNumber(number + 1);
        page->SetNumber(number);
    }
    // FIXME: the handle glyph sheet is loaded again here; it comes with the view's handles.
}

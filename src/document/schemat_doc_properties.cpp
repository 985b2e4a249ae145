// The Document Properties sheet: filled from the document, and its values applied in a fixed
// order on OK, each change noting what has to be laid out, rescaled or repainted after it.

#include "core/length_text.h"
#include "document/page.h"
#include "document/print_setup.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/dialogs/docum_sheet.h"
#include "platform/framework/app.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Copies the drawing's, page setup's and printer's values into a modal sheet and, on OK, writes
// them back. While the values are stored, three flags gather what they affect, so that several
// edits together cost one relayout at the end. Units and orientation have to be stored before the
// size texts are read, because they decide what those texts mean. The printer's default
// orientation goes another way: it is written while the sheet is still open, so cancelling has to
// put it back. Print settings come last and keep their own two flags.
constexpr UINT IDS_DOCUMENT_PROPERTIES = 32988;
constexpr UINT IDS_NOT_ENOUGH_MEMORY = 33197;
constexpr int kLandscape = 2;

/// The whole text as a decimal integer, blanks around it allowed; none for anything else.
std::optional<int> ParseWholeNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    int value = 0;
    // A minus sign is accepted but a plus sign is not, and a number too large for int is reported
    // as an error: " 25 " gives 25, while "+5" and "99999999999" give none. "25x" parses as 25 but
    // stops before the end of the text, which the check on end turns down.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

/// The screen tolerance as the sheet shows it: truncated toward zero.
int TruncatedTolerance(double tolerance)
{
    // Casting NaN, an infinity or a value beyond int would be undefined, so these show as 0.
    // Otherwise 2.9 gives 2 and -2.9 gives -2.
    if (!std::isfinite(tolerance) || std::fabs(tolerance) >= std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(tolerance);
}

/// What the applied values changed.
struct PropertyChanges {
    // Leads to RelayoutViews(FALSE), unless scale is set too.
    bool page = false;
    // Makes the page roots compute their bounds again and repaint.
    bool layout = false;
    // Leads to RelayoutViews(TRUE), which replaces the page relayout instead of adding to it.
    bool scale = false;
};

} // namespace

// The two sizes come from the caller and only fill the size fields.
void CSchematDoc::DoDocumentProperties(double pageWidth, double pageHeight)
{
    CWinApp* app = AfxGetApp();
    CDocumSheet sheet(LoadString(IDS_DOCUMENT_PROPERTIES), app ? app->m_pMainWnd : nullptr);
    // Leaves before the document is read, so nothing needs to be undone.
    if (sheet.IsNoValid()) {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_OK);
        return;
    }
    CDrawing& drawing = m_drawing;
    sheet.m_strAuthor = drawing.GetAuthor();
    sheet.m_strCompany = drawing.GetCompany();
    sheet.m_strProperty3 = drawing.GetProperty3();
    sheet.m_strProperty4 = drawing.GetProperty4();
    sheet.m_strTitle = drawing.GetTitle();
    sheet.m_nOrientation = drawing.GetOrientation();
    sheet.m_nPaperFamily = drawing.GetPaperFamily();
    sheet.m_nPaperIndex = drawing.GetPaperSize();
    const int unit = drawing.GetUnits();
    const int decimalUnit = DecimalUnitOf(unit);
    const bool landscape = drawing.GetOrientation() == kLandscape;
    // In landscape the two fields trade places: a page of width 210 and height 297 shows 297 as
    // its width. ApplyPageSizeTexts trades them back.
    sheet.m_strPageWidth = FormatLength(landscape ? pageHeight : pageWidth, decimalUnit, FALSE);
    sheet.m_strPageHeight = FormatLength(landscape ? pageWidth : pageHeight, decimalUnit, FALSE);
    sheet.m_nUnits = unit;
    sheet.m_strShadowOffsetY = FormatLength(drawing.GetShadowOffsetY(), decimalUnit, FALSE);
    sheet.m_strShadowOffsetX = FormatLength(drawing.GetShadowOffsetX(), decimalUnit, FALSE);
    sheet.m_strScaleNumerator = drawing.GetScaleNumerator();
    sheet.m_strScaleDenominator = drawing.GetScaleDenominator();
    sheet.m_nScaleMode = drawing.GetScaleMode();
    sheet.m_nScalePreset = drawing.GetScalePreset();
    sheet.m_strUndoLevels = std::to_string(drawing.GetUndoHistory().GetLimit());
    sheet.m_strScreenTolerance = std::to_string(TruncatedTolerance(drawing.GetScreenTolerance()));
    sheet.m_nPrintOrder = m_pageSetup.nPrintOrder;
    sheet.m_nPrintPlacement = m_pageSetup.nPrintPlacement;
    sheet.m_nPrintOrientation = m_pageSetup.nOrientation;
    sheet.m_nPrintFitMode = drawing.GetPrintFitMode();
    sheet.m_nPrintSheets = drawing.GetPrintSheets();

    // The print page may change the printer's default orientation while the sheet is open.
    PrinterRecord& printer = GetAppPrinterRecord();
    // A copy, because printer is a reference and the callback below writes to the record during
    // DoModal.
    const int printerOrientation = printer.orientation;
    sheet.m_nPrinterOrientation = printerOrientation;
    sheet.m_OnPrinterOrientationChanged = [](int orientation) {
        GetAppPrinterRecord().orientation = orientation;
    };

    if (sheet.DoModal() != IDOK) {
        // A difference means that the callback ran while the sheet was open. The fit scales are
        // computed again before the repaint, so that the views draw with the restored orientation.
        if (printerOrientation != 0 && printer.orientation != printerOrientation) {
            printer.orientation = printerOrientation;
            UpdateAllFitScales();
            RefreshAllViews();
        }
        return;
    }
    ApplyDocumentProperties(sheet);
}

// A number or length that cannot be used does not stop the rest: that field keeps its old value
// and the remaining ones are still applied.
void CSchematDoc::ApplyDocumentProperties(const CDocumSheet& sheet)
{
    CDrawing& drawing = m_drawing;
    PropertyChanges changed;

    // A limit from 1 to 1000; lowering it empties the history first.
    if (const std::optional<int> levels = ParseWholeNumber(sheet.m_strUndoLevels);
        levels && *levels >= CUndoHistory::kMinLimit && *levels <= CUndoHistory::kMaxLimit) {
        CUndoHistory& history = drawing.GetUndoHistory();
        if (*levels < history.GetLimit())
            history.Clear();
        history.SetLimit(*levels);
    }
    if (const std::optional<int> tolerance = ParseWholeNumber(sheet.m_strScreenTolerance))
        drawing.SetScreenTolerance(*tolerance);

    drawing.SetAuthor(sheet.m_strAuthor);
    drawing.SetCompany(sheet.m_strCompany);
    drawing.SetProperty3(sheet.m_strProperty3);
    drawing.SetProperty4(sheet.m_strProperty4);
    drawing.SetTitle(sheet.m_strTitle);

    // A new preset or mode asks for the scale relayout even if the factor computed further down
    // stays the same.
    if (sheet.m_nScalePreset != drawing.GetScalePreset() ||
        sheet.m_nScaleMode != drawing.GetScaleMode()) {
        drawing.SetScalePreset(sheet.m_nScalePreset);
        drawing.SetScaleMode(sheet.m_nScaleMode);
        changed.scale = true;
    }
    if (sheet.m_nUnits != drawing.GetUnits()) {
        drawing.SetUnits(sheet.m_nUnits);
        // The relayout that follows also repaints the tables, which show lengths in these units.
        changed.page = true;
    }
    // Taken from the drawing after SetUnits, so that the lengths below are read in the unit chosen
    // in the sheet.
    const int decimalUnit = DecimalUnitOf(drawing.GetUnits());
    const double shadowY = ParseLength(sheet.m_strShadowOffsetY, decimalUnit);
    const double shadowX = ParseLength(sheet.m_strShadowOffsetX, decimalUnit);
    // Zero and negative offsets are accepted; only a result that is not finite leaves the old one
    // in place.
    if (std::isfinite(shadowY) && shadowY != drawing.GetShadowOffsetY()) {
        drawing.SetShadowOffsetY(shadowY);
        changed.layout = true;
    }
    if (std::isfinite(shadowX) && shadowX != drawing.GetShadowOffsetX()) {
        drawing.SetShadowOffsetX(shadowX);
        changed.layout = true;
    }

    drawing.SetScaleNumerator(sheet.m_strScaleNumerator);
    drawing.SetScaleDenominator(sheet.m_strScaleDenominator);
    if (sheet.m_nOrientation != drawing.GetOrientation() ||
        sheet.m_nPaperFamily != drawing.GetPaperFamily() ||
        sheet.m_nPaperIndex != drawing.GetPaperSize()) {
        // Has to be stored before ApplyPageSizeTexts runs, which asks the drawing and not the
        // sheet for the orientation.
        drawing.SetOrientation(sheet.m_nOrientation);
        drawing.SetPaperFamily(sheet.m_nPaperFamily);
        drawing.SetPaperSize(sheet.m_nPaperIndex);
        changed.page = true;
    }
    ApplyPageSizeTexts(sheet, decimalUnit, changed.page);

    // Read just before UpdateScale, so the comparison shows what that call changed. A new factor
    // needs both new figure bounds and a zoom reset in the views.
    const double oldFactor = drawing.GetScaleFactor();
    drawing.UpdateScale();
    if (drawing.GetScaleFactor() != oldFactor) {
        changed.layout = true;
        changed.scale = true;
    }

    // Bounds are brought up to date before the views are laid out below. A page without a root is
    // passed over.
    if (changed.layout) {
        for (int i = 0; i < drawing.GetPageCount(); ++i) {
            if (CGroupFigure* root = drawing.GetPage(i)->GetRoot()) {
                root->UpdateBounds();
                root->Invalidate();
            }
        }
    }
    if (changed.scale)
        RelayoutViews(TRUE);
    else if (changed.page)
        RelayoutViews(FALSE);
    // Every OK marks the document as modified, even when no value differs.
    SetModifiedFlag(TRUE);
    if (changed.page || changed.layout || changed.scale)
        UpdateScrollRanges();
    ApplyPrintProperties(sheet);
}

// Raises pageChanged but does not clear it, so a change of paper noted by the caller survives
// equal sizes here.
void CSchematDoc::ApplyPageSizeTexts(const CDocumSheet& sheet, int decimalUnit, bool& pageChanged)
{
    CDrawing& drawing = m_drawing;
    const bool landscape = drawing.GetOrientation() == kLandscape;
    const double first = ParseLength(sheet.m_strPageWidth, decimalUnit);
    const double second = ParseLength(sheet.m_strPageHeight, decimalUnit);
    // Undoes the swap made when the sheet was filled: in landscape, fields 297 and 210 give width
    // 210 and height 297. One unusable field rejects both sizes.
    const double width = landscape ? second : first;
    const double height = landscape ? first : second;
    // A size that is no positive number keeps the page as it was.
    if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height))
        return;
    if (width != drawing.GetPageWidth() || height != drawing.GetPageHeight())
        pageChanged = true;
    drawing.SetPageWidth(width);
    drawing.SetPageHeight(height);
}

// Order and placement only need a repaint, while fit mode, sheet count and orientation also change
// the fit scales. The two flags keep each follow-up to one run, however many values differ.
void CSchematDoc::ApplyPrintProperties(const CDocumSheet& sheet)
{
    CDrawing& drawing = m_drawing;
    bool refit = false;
    bool refresh = false;
    if (sheet.m_nPrintOrder != m_pageSetup.nPrintOrder) {
        m_pageSetup.nPrintOrder = static_cast<BYTE>(sheet.m_nPrintOrder);
        refresh = true;
    }
    if (sheet.m_nPrintPlacement != m_pageSetup.nPrintPlacement) {
        m_pageSetup.nPrintPlacement = static_cast<BYTE>(sheet.m_nPrintPlacement);
        refresh = true;
    }
    if (sheet.m_nPrintFitMode != drawing.GetPrintFitMode()) {
        drawing.SetPrintFitMode(static_cast<BYTE>(sheet.m_nPrintFitMode));
        refit = true;
    }
    if (sheet.m_nPrintSheets != drawing.GetPrintSheets()) {
        drawing.SetPrintSheets(static_cast<BYTE>(sheet.m_nPrintSheets));
        refit = true;
    }
    if (sheet.m_nPrintOrientation != m_pageSetup.nOrientation) {
        m_pageSetup.nOrientation = static_cast<BYTE>(sheet.m_nPrintOrientation);
        refit = true;
    }
    // Comes before the repaint, so that the views are refreshed with the new scales.
    if (refit)
        UpdateAllFitScales();
    if (refit || refresh)
        RefreshAllViews();
}

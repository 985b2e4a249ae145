/*
 * Carries the program's settings into the pages of the Preferences sheet and back again.
 * FillPreferencesSheet runs before the dialog is shown and ReadPreferencesSheet after OK, so the
 * pages hold working copies and Cancel leaves the settings as they were. Lengths and the snap
 * tolerance travel as text and are parsed on the way back. ReadPreferencesSheet reports a change
 * of smart selection so that the caller can refresh the open documents.
 */
#include "app/preferences.h"

#include "app/app_settings.h"
#include "core/length_text.h"
#include "core/numeric_conversion.h"
#include "platform/dialogs/default_sheet.h"

#include <climits>
#include <cstdio>

namespace {

/// The leading whole number of a text as the C library's atoi reads it, held within an int.
int ParseWholeNumber(const std::string& text)
{
    // Skips blanks, takes one sign, then reads digits up to the first other character: " -12px"
    // gives -12 and "abc" gives 0.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so the value never grows far beyond an int and the long long
        // cannot overflow, however many digits follow.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

void FillPreferencesSheet(CDefaultSheet& sheet, const CAppSettings& settings)
{
    CGeneralPage& general = sheet.m_GeneralPage;
    general.m_nMeasureIndex = settings.m_nMeasureIndex;
    general.m_nPageSizeIndex = settings.m_nPageSizeIndex;
    general.m_nCasePageSize = settings.m_nCasePageSize;
    const int unit = DecimalUnitOf(settings.m_nMeasureIndex);
    general.m_strPageWidth = FormatLength(settings.m_dPageSizeX, unit, TRUE);
    general.m_strPageHeight = FormatLength(settings.m_dPageSizeY, unit, TRUE);
    char snap[16];
    // A tolerance of 3.7 is shown as "3", and OK then stores 3. The longest int takes 11
    // characters, so it fits the buffer with its terminator.
    std::snprintf(snap, sizeof snap, "%d", TruncateToInt(settings.m_dSnapSensitive));
    general.m_strSnapSensitive = snap;
    general.m_strPathTemplate = settings.m_strPathTemplate;
    general.m_strTemplateFile = settings.m_strTemplateFile;
    general.m_bShowStartDlg = settings.m_nShowStartDlg;
    general.m_bStartUsingTemplate = settings.m_nStartUsingTemplate;

    CFoldersPage& folders = sheet.m_FoldersPage;
    folders.m_strPathDraw = settings.m_strPathDraw;
    folders.m_strPathHelp = settings.m_strPathHelp;
    folders.m_strPathLibrary = settings.m_strPathLibrary;
    // The General page is given the same folder, but ReadPreferencesSheet takes it back from this
    // page.
    folders.m_strPathTemplate = settings.m_strPathTemplate;

    sheet.m_InternetPage.m_strPathBrowser = settings.m_strPathBrowser;
    sheet.m_InternetPage.m_strInetSearcher = settings.m_strInetSearcher;

    CViewPage& view = sheet.m_ViewPage;
    view.m_bLibDocking = settings.m_nLibDocking;
    view.m_bAutoScrolling = settings.m_nAutoScrolling;
    view.m_bAutoZoomWhenEdit = settings.m_nAutoZoomWhenEdit;
    view.m_nZoomMinCharSize = settings.m_nZoomMinCharSize;
    view.m_GridColor = settings.m_GridColor;
    view.m_AppColor = settings.m_AppColor;
    view.m_bSmartSelection = settings.m_nSmartSelection;
}

BOOL ReadPreferencesSheet(const CDefaultSheet& sheet, CAppSettings& settings)
{
    const CFoldersPage& folders = sheet.m_FoldersPage;
    settings.m_strPathDraw = folders.m_strPathDraw;
    settings.m_strPathLibrary = folders.m_strPathLibrary;
    settings.m_strPathHelp = folders.m_strPathHelp;
    settings.m_strPathTemplate = folders.m_strPathTemplate;
    settings.SetBrowserPath(sheet.m_InternetPage.m_strPathBrowser);
    settings.m_strInetSearcher = sheet.m_InternetPage.m_strInetSearcher;

    const CGeneralPage& general = sheet.m_GeneralPage;
    settings.m_nCasePageSize = general.m_nCasePageSize;
    settings.m_nPageSizeIndex = general.m_nPageSizeIndex;
    settings.m_nMeasureIndex = general.m_nMeasureIndex;
    // The measurement index must be stored before this line, so that the lengths are parsed with
    // the unit chosen in the sheet and not the earlier one.
    const int unit = DecimalUnitOf(settings.m_nMeasureIndex);
    settings.m_dPageSizeX = ParseLength(general.m_strPageWidth, unit);
    settings.m_dPageSizeY = ParseLength(general.m_strPageHeight, unit);
    settings.m_dSnapSensitive = ParseWholeNumber(general.m_strSnapSensitive);
    double width = 0.0;
    double height = 0.0;
    // Comes after the typed lengths are parsed, so that a standard size wins over them, and after
    // the paper group and row are stored, which it looks up. The zeros above are not used when the
    // lookup fails.
    if (GetStandardPaperSize(settings.m_nPageSizeIndex, settings.m_nCasePageSize, width, height)) {
        settings.m_dPageSizeX = width;
        settings.m_dPageSizeY = height;
    }
    settings.m_nShowStartDlg = general.m_bShowStartDlg;
    settings.m_nStartUsingTemplate = general.m_bStartUsingTemplate;
    settings.m_strTemplateFile = general.m_strTemplateFile;

    const CViewPage& view = sheet.m_ViewPage;
    settings.m_nLibDocking = view.m_bLibDocking;
    settings.m_nAutoScrolling = view.m_bAutoScrolling;
    settings.m_nAutoZoomWhenEdit = view.m_bAutoZoomWhenEdit;
    settings.m_nZoomMinCharSize = view.m_nZoomMinCharSize;
    BOOL smartSelectionChanged = FALSE;
    // Compared before it is stored, since the old value is lost afterwards.
    if (view.m_bSmartSelection != settings.m_nSmartSelection) {
        settings.m_nSmartSelection = view.m_bSmartSelection;
        smartSelectionChanged = TRUE;
    }
    settings.m_GridColor = view.m_GridColor;
    settings.m_AppColor = view.m_AppColor;
    return smartSelectionChanged;
}

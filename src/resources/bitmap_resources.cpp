#include "resources/bitmap_resources.h"

#include "platform/framework/resource_bitmap.h"
#include "resources/handle_glyph_sheet.h"
#include "resources/library_pictures.h" // ---- library pictures
#include "resources/toolbar_bitmaps.h" // ---- toolbar pictures
#include "export/library_preview.h" // ---- library item frame
#include "export/html_export.h" // ---- HTML export buttons
#include "resources/splash_picture.h" // ---- the splash

void RegisterResourceBitmaps()
{
    RegisterBitmapResource(IDB_HANDLE_GLYPHS, &CreateHandleGlyphSheet);
    RegisterToolbarBitmaps(); // ---- toolbar pictures
    RegisterLibraryPictures(); // ---- library pictures
    RegisterBitmapResource(IDB_LIBRARY_ITEM_FRAME, &CreateLibraryItemFrame); // ---- library item frame
    RegisterBitmapResource(IDB_HTML_BACK, &CreateHtmlBackButton); // ---- HTML export buttons
    RegisterBitmapResource(IDB_HTML_NEXT, &CreateHtmlNextButton); // ---- HTML export buttons
    RegisterBitmapResource(IDB_SPLASH, &MakeSplashPicture); // ---- the splash
}

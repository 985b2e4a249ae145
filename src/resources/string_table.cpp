/*
 * Holds the program's texts by number and gives them to the framework as one sorted table. The
 * fixed list is checked for order at compile time; on its first call RegisterResourceStrings joins
 * it with the toolbar and window prompts, sorts the result and registers it. In prompts and
 * template texts newlines divide fields by position, so a leading one stands for an empty field:
 * entry 111 has seven fields, the first empty. Blanks at the ends of a text count as well: 33120
 * ends in a space because the sentence goes on after it.
 */
#include "resources/string_table.h"

#include "platform/framework/string_table.h"
#include "resources/command_prompts.h" // ---- command prompts

#include <algorithm>
#include <iterator>
#include <vector> // ---- command prompts

namespace {

// The program's texts by number, sorted by id. A command's text is its status-bar prompt and
// its tooltip separated by a newline; a document template's text is its fields separated by
// newlines.
constexpr CStringTableEntry kStrings[] = {
    {111, "\nSchemograph\nSchemograph\nSchemograph Documents(*.sgd)\n"
          ".SGD\nSchemograph.Document\nSchemograph Document"},
    {115, "Schemograph Object\nSchemograph Object"},
    // ---- file types known to the desktop: the type names and their descriptions
    {117, "Schemograph.Document"},
    {119, "Schemograph.Library"},
    {121, "Schemograph.WorkSpace"},
    {123, "Schemograph.Template"},
    {124, "Schemograph Library"},
    {126, "Schemograph Document"},
    {127, "Schemograph WorkSpace"},
    {129, "Schemograph Template"},
    // ---- end of file types
    {221, "\nEditObject\nEditObject"},
    {237, "\nEdit Group\nEdit Group"},
    {238, "\nItem Properties\nItem Properties"},
    {240, "\nObject Properties\nObject Properties"},
    {1134, "The Font Size must be integer positive number."},
    {1137, "The number is not valid !"},
    {1141, "https://schemograph.example/"},      // ---- links: the maker's web site
    {1143, "mailto:info@schemograph.example"}, // ---- links: mail to the maker
    {1200, "Text Properties..."},
    {32858, "Some objects were locked against deleting and couldn't be removed."},
    {32908, "No Line"},
    {32909, "No Pattern"},
    {32910, "More Line Width..."},
    {32911, "More Pattern..."},
    {32912, "More Line Style..."},
    {32914, "No Arrows"},
    {32916, "More Arrows..."},
    // ---- line-end picker
    {32945, "No Arrow\nNo Arrow"},
    {32946, "Arrow Style1\nArrow Style1"},
    {32947, "Arrow Style2\nArrow Style2"},
    {32948, "Arrow Style3\nArrow Style3"},
    {32949, "Arrow Style4\nArrow Style4"},
    {32950, "Arrow Style5\nArrow Style5"},
    {32951, "Arrow Style6\nArrow Style6"},
    {32952, "Arrow Style7\nArrow Style7"},
    {32953, "Arrow Style8\nArrow Style8"},
    {32954, "Arrow Style9\nArrow Style9"},
    {32955, "More Arrows...\nMore Arrows..."},
    // ---- end of line-end picker
    {32987, "Preferences..."},
    {32988, "Document Properties..."},
    {33004, "Warning"},
    {33005, "Error"},
    // ---- line-end picker
    {33031, "Arrow Style10\nArrow Style10"},
    {33032, "Arrow Style11\nArrow Style11"},
    {33033, "Arrow Style12\nArrow Style12"},
    // ---- end of line-end picker
    {33046,
     "OLE Initialization Failed.  Make Sure That The OLE Libraries Are The Correct Version."},
    {33047, "Failed To Create Object"},
    {33048, "Layer Properties Prevent Complete Execution Of This Command."},
    {33049, "Action1\n Action1"},
    {33050, "Action2\n Action2"},
    {33051, "Action3\n Action3"},
    {33052, "Action4\n Action4"},
    {33053, "Action5\n Action5"},
    {33054, "Action6\n Action6"},
    {33055, "Action7\n Action7"},
    {33056, "Action8\n Action8"},
    {33057, "Action9\n Action9"},
    {33058, "Action10\n Action10"},
    {33065, "Converting, please wait..."},
    {33067, "&Undo "},
    {33068, "&Redo "},
    {33069, "\tCtrl+Z"},
    {33070, "\tCtrl+Y"},
    {33071, "Can't Undo"},
    {33072, "Can't Redo"},
    {33093, "Move Object"},
    {33102, "Combine..."},
    {33103, "Assembling..."},
    {33104, "Joining..."},
    {33105, "Scattering..."},
    {33106, "Linkage..."},
    {33107, "HyperLink at Present Does Not Exist."},
    {33108, "Check Default Internet Browser!\n\nSelect Default Browser:\n"
            "Edit-->Preferences-->Internet-->Browser"},
    {33109, "HyperLink is Successfully Removed."},
    {33110, "HyperLink"},
    {33111, "Transition On This Page."},
    {33113, "The Formula is Not Valid."},
    {33114, "The Value is Not Valid."},
    {33115, "File You Selected Could Not Be Opened."},
    {33120, "Save changes to "},
    {33122, "The Connector could not be converted into 2-Dimensional."},
    {33123, "Schemograph cannot open the file because it's not a SCHEMOGRAPH file"},
    {33125, "Schemograph Documents (*.sgd)"},
    {33126, "Schemograph Template Files (*.sgt)"},
    {33127, "Schemograph Workspace Files (*.sgw)"},
    {33128, "All Files (*.*)"},
    {33129, "All supported formats"},
    {33130, "Windows Bitmap (*.bmp)"},
    {33131, "JPEG Files (*.jpg)"},
    {33132, "Windows Metafiles (*.wmf)"},
    {33133, "Enhanced Metafiles (*.emf)"},
    {33134, "HTML Documents (*.html)"},
    {33135, "Text Files (*.txt)"},
    {33136, "Schemograph Library Files (*.sgl)"},
    {33137, "The File"},
    {33138, "Is Modified"},
    {33139, "Open Workspace"},
    {33140, "Cannot open the file"},
    {33141, "Ready"},
    {33142, "Open"},
    {33143, "This isn't a Schemograph template file."},
    {33144, "Open Template"},
    {33145, "Save As Workspace"},
    {33146, "Page To:"},
    {33147, "Format Behaviour"},
    {33148, "Send"},
    {33149, " Width: "},
    {33150, " Height: "},
    {33151, " Angle: "},
    {33152, " X: "},
    {33153, " Y: "},
    {33154, " Mouse: "},
    {33161, "GIF Files (*.gif)"},
    {33171, "Failed to insert picture. The file is probably corrupted."},
    {33172, "All Schemograph Files"},
    {33173, "Save As"},
    {33177, "Open Document "},
    {33178, "is read only."},
    {33179, "Save As Template"},
    {33181, "Save Library As"},
    {33182, "Library"},
    {33183, "was changed.\nSave changes?"},
    {33185, "You can't delete the only object in the group."},
    {33186, "Delete Object"},
    {33187, "Line :"},
    {33188, "Fill :"},
    {33189, "Text :"},
    {33190, "Libraries"},
    {33191, "Last"},
    {33192, "Page"},
    {33193, "Width"},
    {33194, "Layer"},
    {33197, "There is not enough memory to complete current operation."},
    // ---- library files
    {33200, "Can't save library"},
    // ---- end of library files
    {33201, "Can't load library"},
    {33202, "Are you sure you want to remove the item?"},
    {33203, "Can not put OLE object to a library"},
    {33211, "Edit Group"},
    {33212, "Object"},
    {33216, "PNG Files (*.png)"},
    {33219, "<META NAME=\"GENERATOR\" CONTENT=\"Schemograph 1.7\">"}, // ---- HTML export
    {33221, "Macintosh PICT Files (*.pct)"},
    {33223, "Untitled"},
    {33227, "Encapsulated PostScript file (*.eps)"},
    {33239, "Do you want to find it yourself?"},
    {33240, "https://schemograph.example/product/"}, // ---- links: the product web site
    {33242, "https://schemograph.example/support/"}, // ---- links: the support page
    {33243, "Insert Picture"},
    {33244, "Change Icon"},
    {33245, "Unable to change icon."},
    {33246, "Change Library Item"},
    {33247, "The library item was changed."},
    {33248, "The library item was not changed."},
    {33250, "To set the right path, choose Preferences from the Edit menu and specify the path in "
            "the Template File area."},
    {33253, "Go to "},
    {33254, "#ERROR!"},
    {33256, "File was modified. By reopening it you'll lose recent changes. "},
    {33257, "Samples"},
    {33258, "Libraries"},
    {33259, "Help"},
    {33260, "Blank Drawing.sgt"},
    {33261, "Reverse Link"},
    {33263, "SchemographHelp.chm"},
    {33265, "Links to the deleted page were detected. They will be cleared in the process of "
            "deleting. Continue deleting the page?"},
    {33266, "Unnamed"},
    {33268, "Some objects are in the non-printable area. Continue printing?"},
    {33272, "Make Same Style"},
    {33277, "https://schemograph.example/product/"}, // ---- links: the product web site
    {33282, "::/HelpHtml/WhatsNews.html"},
    {33285, "AutoCAD DXF Document  (*.dxf)"},
    {33287, "AutoCAD DXF Documents (*.dxf)"},
    {33289, "Transforming vectors ... Please wait..."},
    {33293, "All Objects"},
    {33300, ">>Note:"},
    {33301, ">>Link:"},
    {33302, "Generate Diagram..."},
    {33318, "TIFF Files (*.tif, *.tiff)"},
    {33319, "TARGA Files (*.tga)"},
    {33328, "Reposition Text"},
    {33341, "Internet browser setup"},
    {33342, "Choose Internet browser for Schemograph in the menu: Edit/Preferences/Internet"},
    {33351, "https://schemograph.example/converter/"}, // ---- links: the drawing converter's page
    {33364, "There is no selected object in this document."},
    {33365, "Change Object"},
    {33369, "PowerPoint Files (*.ppt)"},
    {33371,
     "Some errors were found in text data when importing. The document may be opened incorrectly."},
    {33400, "Ungroup"},
    {33401, "Group"},
    {33402, "Add Page"},
    {33403, "Delete Page"},
    {33404, "Rotate Object"},
    {33405, "Modify Text Block"},
    {33406, "Size Object"},
    {33407, "Edit Figure(s)"},
    {33408, "Modify Connect"},
    {33409, "Add Connect"},
    {33410, "Delete Control"},
    {33411, "Add Control"},
    {33412, "Delete Variable"},
    {33413, "Add Variable"},
    {33414, "Delete Action"},
    {33415, "Add Action"},
    {33416, "Action"},
    {33417, "Set Pin"},
    {33418, "Flip Horizontally"},
    {33419, "Flip Vertically"},
    {33420, "Delete Object"},
    {33421, "Add Object"},
    {33422, "Protection Properties"},
    {33423, "Behaviour Properties"},
    {33424, "Double-Click Action"},
    {33425, "Line Style"},
    {33426, "Line Properties"},
    {33427, "Fill Style"},
    {33428, "Fill Properties"},
    {33429, "Modify Text Properties"},
    {33430, "Set Text"},
    {33431, "Set Formula or Name"},
    {33432, "Modify Control"},
    {33433, "Send to Front"},
    {33434, "Send To Back"},
    {33435, "Send To Step Front"},
    {33436, "Send To Step Back"},
    {33437, "Set Layer"},
    {33438, "Remove HyperLink"},
    {33439, "Edit HyperLink"},
    {33440, "Reverse Link"},
    {33441, "Make Same Style"},
    {33442, "Edit Information"},
    {33443, "Combine"},
    {33444, "Join"},
    {33445, "Scatter"},
    // ---- links: the questions before a link opens a file, starts a program or an address
    {33460, "This hyperlink opens a file with the program the desktop assigns to it.\n"
            "Open it?"},
    {33461, "This hyperlink starts a program with these arguments.\nRun it?"},
    {33462, "This address does not lead to a web page, a mail or an FTP site.\nOpen it?"},
    {33463, "This address is not opened: it is empty, starts with \"-\" or holds control "
            "characters."},
    // ---- end of links
    // ---- pictures larger than the setting "MaxPictureMegapixels" allows
    {33490, "The picture is too large: %1 x %2 pixels. Pictures of up to %3 megapixels are read "
            "(setting MaxPictureMegapixels)."},
};

// adjacent_find looks for a neighbouring pair that breaks the order and returns the end when there
// is none, so a misplaced entry stops the build. Checking neighbours is enough, since a rise at
// each step puts the whole table in order. A new text therefore goes to the place its number asks
// for: 33204 belongs between 33203 and 33211. The check covers kStrings alone; the merged table is
// built at run time and gets its order from the sort below.
static_assert(std::adjacent_find(std::begin(kStrings), std::end(kStrings),
                                 [](const CStringTableEntry& a, const CStringTableEntry& b) {
                                     // Greater-or-equal makes a repeated number an error too:
                                     // 33200 followed by 33201 passes, while a second 33201 after
                                     // the first is a breaking pair. A number thus has one text in
                                     // kStrings, and a lookup cannot depend on which of two is met
                                     // first.
                                     return a.id >= b.id;
                                 }) == std::end(kStrings),
              "the string table is sorted by strictly increasing id");

} // namespace

// The numbers tie this table to others. 32945 to 32955 and 33031 to 33033 are commands of the
// line-end picker menu, and 111, 221 and 237 are also numbers of registered menus, so renumbering
// one side means looking at the other. Some texts stand under more than one number, such as the
// product web site under 33240 and 33277, and have to be changed together. The merging happens in
// the initializer of a function-local static: it runs once, at the first call, and a further call
// registers the finished vector again.
void RegisterResourceStrings()
{
    // ---- command prompts: the toolbar and main-window prompts join the table; an id in both
    // keeps the table's own text.
    static const std::vector<CStringTableEntry> merged = [] {
        // kStrings is constant and cannot grow, so the merge works on a copy. The table's own
        // entries go in first, and the prompts can then be tested against the unchanged original
        // while the copy grows.
        std::vector<CStringTableEntry> all(std::begin(kStrings), std::end(kStrings));
        // A span only refers to its entries, so push_back copies each one that joins. An empty
        // span does no harm: the merged table then equals kStrings, entry for entry.
        for (const CStringTableEntry& entry : GetCommandPromptStrings()) {
            // Drops a prompt whose number kStrings has already. If the prompts held 32945 too, the
            // picker's "No Arrow" text would stay and the prompt be left out, so editing that
            // prompt would have no effect. The search covers kStrings and not the prompts taken so
            // far, so numbers must be unique among the prompts themselves. It may go through the
            // whole table for each prompt, a cost paid once because of the static.
            if (std::none_of(std::begin(kStrings), std::end(kStrings),
                             [&](const CStringTableEntry& own) { return own.id == entry.id; }))
                all.push_back(entry);
        }
        // Appending leaves the prompts behind the last entry of kStrings: a prompt numbered 33000
        // would stand after 33490. Sorting by number puts it between 32988 and 33004 and restores
        // the order that the fixed table is checked for.
        std::sort(all.begin(), all.end(), [](const CStringTableEntry& a, const CStringTableEntry& b) {
            // Strictly less, as std::sort requires; <= would break its ordering rule. The sort may
            // swap entries with equal numbers, which does not matter while the numbers are unique.
            return a.id < b.id;
        });
        // The vector is moved or constructed straight into merged, so the entries are not copied a
        // second time.
        return all;
    }();
    // merged is static so that it outlives this call: if the framework keeps a reference to the
    // entries and not a copy, they are still there later. It is const as well, so the entries stay
    // in place and keep their order after registration.
    RegisterStringTable(merged);
    // ---- end of command prompts
}

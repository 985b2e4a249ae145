/*
 * Holds the status-bar and tooltip texts of the commands in one constant table and hands it out as
 * a read-only view. The compiler checks the order of the table, so a misplaced or repeated number
 * stops the build and no check is needed at run time. The numbers are written as digits and match
 * the constants in command_ids.h by value only: 1257 is ID_EXPORT_HTML and 32799 is ID_ZOOM_IN.
 * Not every command has a row; ID_VIEW_GRID, 32922, has none, so a lookup has to allow for a
 * missing number.
 */
#include "resources/command_prompts.h"

#include <algorithm>
#include <iterator>

namespace {

// A command's text: its status-bar prompt, a newline and its tooltip.
constexpr CStringTableEntry kPrompts[] = {
    {1170, "Group Items\nGroup"},
    {1173, "Make the font of the selected text larger\nIncrease Font Size"},
    {1174, "Make the font of the selected text smaller\nDecrease Font Size"},
    {1175, "Choose the colour of the selected text\nText Color"},
    {1176, "Make the selected text bold\nBold"},
    {1177, "Make the selected text italic\nItalic"},
    {1178, "Underline the selected text\nUnderline"},
    {1179, "Align the text to the left edge\nAlign Left"},
    {1180, "Centre the text between the edges\nAlign Centre"},
    {1181, "Align the text to the right edge\nAlign Right"},
    {1183, "Place the text at the top of its box\nAlign To Top"},
    {1184, "Place the text in the middle of its box\nAlign Middle"},
    {1185, "Place the text at the bottom of its box\nAlign To Bottom"},
    {1189, "Edit Text\nEdit Text"},
    {1190, "Draw Text Box\nText Box"},
    {1199, "Give the selected text the colour\nSelect Text Color"},
    {1249, "Choose the background colour of the selected text\nText Background Color"},
    {1250, "Give the selected text's background the colour\nSelect Text Background Color"},
    {1251, "Make the selected text's background transparent\nTransparent"},
    {1257, "Export the chosen pages as HTML pages with image maps\nExport HTML"}, // ---- HTML export
    {1260, "Show or hide the status bar\nToggle Status Bar"},
    {1280, "Substitute Object.\nSubstitute Object."},
    {32774, "Select Object\nSelect"},
    {32775, "Delete the selected figures.\nDelete"},
    {32777, "Line Tool\nLine"},
    {32778, "Rotate Object\nRotate"},
    {32779, "Group Object\nGroup"},
    {32780, "Ungroup Objects\nUngroup"},
    {32782, "Bring Selection To Front\nBring To Front"},
    {32783, "Send Selection To Back\nSend To Back"},
    {32784, "Rotate The Selected Figure(s) 90\xB0 Clockwise\nRotate 90\xB0 Clockwise"},
    {32785, "Rotate The Selected figure(s) 90\xB0 Counterclockwise\n"
            "Rotate 90\xB0 Counterclockwise"},
    {32786, "Choose the fill colour of the selected figures\nFill Color"},
    {32787, "Sector Tool\nSector"},
    {32788, "Arc Tool\nArc"},
    {32789, "Spline Tool\nSpline"},
    {32790, "Rectangle Tool\nRectangle"},
    {32791, "Ellipse Tool\nEllipse"},
    {32792, "Flip The Selected Figure(s) About Their Horizontal Centreline\nFlip Horizontally"},
    {32793, "Flip The Selected Figure(s) About Their Vertical Centreline\nFlip Vertically"},
    {32794, "Insert Picture\nInsert Picture"},
    {32795, "Ungroup Items\nUngroup"},
    {32796, "Open Edit Group Window\nEdit Group"},
    {32799, "Zoom in\nZoom In"},
    {32813, "Zoom out\nZoom Out"},
    {32815, "Zoom Selected Rectangle\nZoom Box"},
    {32820, "Duplicate\nDuplicate"}, // ---- Duplicate
    {32823, "Connector Tool\nConnector"},
    {32824, "Connection Point Tool\nConnection Point"},
    {32841, "Connect With Smart Connector\nConnect With Smart Connector"},
    {32843, "Snap On / Off\nSnap On / Off"},
    {32847, "Search the Internet\nSearch the Internet"},
    {32852, "Open Library...\nOpen Library..."},
    {32853, "Open Snap and Glue Dialog\nOpen Snap and Glue Dialog"},
    {32854, "Choose the shadow of the selected figures\nShadow Style"},
    {32860, "Edit Figure Parameters\nShow Table"},
    {32862, "Align Figures\nAlign Figures"},
    {32863, "Align Left\nAlign Left"},
    {32864, "Align Centre\nAlign Centre"},
    {32865, "Align Right\nAlign Right"},
    {32866, "Align Top\nAlign Top"},
    {32867, "Align Middle\nAlign Middle"},
    {32868, "Align Bottom\nAlign Bottom"},
    {32869, "Distributes Vertically So There Is A Uniform Space Between Figures\n"
            "Distribute Horizontal Spacing"},
    {32870, "Distributes Vertically So There Is A Uniform Space Between Figures\n"
            "Distribute Horizontal Spacing"},
    {32871, "Distributes Figures So Their Left Edges Are Uniformly Spaced\nDistribute Left"},
    {32872, "Distributes Figures Vertically So Their Centres Are Uniformly Spaced\n"
            "Distribute Centre"},
    {32873, "Distributes Figures So Their Right Edges Are Uniformly Spaced\nDistribute Right"},
    {32874, "Distributes Figures Horizontally So There Is A Uniform Space Between Figures\n"
            "Distribute Vertical Spacing"},
    {32875, "Distributes Figures So Their Top Edges Are Uniformly Spaced\nDistribute Top"},
    {32876, "Distributes Figures Horizontally So Their Centres Are Uniformly Spaced\n"
            "Distribute Middle"},
    {32877, "Distributes Figures So Their Bottom Edges Are Uniformly Spaced\nDistribute Bottom"},
    {32879, "Cancel Changes\nCancel"},
    {32880, "Accept Changes\nAccept"},
    // ---- shape table window
    {32884, "View Formulas\nView Formulas"},
    {32885, "View Values\nView Values"},
    // ---- end of shape table window
    {32896, "Choose the line ends of the selected figures\nStyles Of Arrow"},
    {32899, "Choose the line colour of the selected figures\nLine Color"},
    {32900, "Choose the line width of the selected figures\nLine Width"},
    {32901, "Choose the line style of the selected figures\nStyles Of Line"},
    {32902, "Choose the fill pattern of the selected figures\nFill Pattern"},
    {32919, "Change Palette Of The Current Document.\nOpen Palette Dialog"},
    {32924, "Insert HyperLink\nInsert HyperLink"},
    {32925, "Insert New Embedded Object\nInsert New Object"},
    {32927, "Open HyperLink\nOpen HyperLink"},
    // ---- combining
    {32965, "Specifies  Properties Of Document\nDocument Properties"},
    {32966, "Draw the selected figures without a line\nNo Line Color"},
    {32967, "Choose another line colour\nMore Colors"},
    {32968, "Give the selected figures' lines the colour\nSelect Color"},
    {32971, "Fill the selected figures with nothing\nNo Fill Color"},
    {32972, "Choose another fill colour\nMore Fill Colors"},
    {32973, "Fill the selected figures with the colour\nSelect Fill Color"},
    {32974, "Draw the selected figures without a shadow\nNo Shadow"},
    {32975, "Give the selected figures' shadows the colour\nSelect Shadow Color"},
    {32976, "Choose another shadow\nMore Styles"},
    {32978, "Copy Library Item\nCopy Library Item"},
    {32980, "Combine The Selected Figures Into A Single Multi-Component Figupe\nCombine"},
    {32985, "Copy Selection As OLE Object\nCopy Object"},
    // ---- group windows
    {32986, "Open Another Window For The Edited Group\nNew Window"},
    // ---- end of group windows
    // ---- shape table window
    {32989, "Insert Section\nInsert new section to the table"},
    // ---- end of shape table window
    {32991, "Make Same...\nMake Same..."},
    {32992, "Choose another text colour\nMore Text Colors"},
    {32993, "Choose another text background colour\nMore Colors"},
    // ---- shape table window
    {32995, "Add Row\nAdd Row"},
    {32996, "Show/hide sections of the table"},
    {32998, "Insert A New Row Before The Selected Cell's Row\nInsert Row"},
    // ---- end of shape table window
    {33000, "Make Same Height\nSame Height"},
    {33001, "Make Same Size\nSame Size"},
    {33002, "Make Same Width\nSame Width"},
    // ---- shape table window
    {33023, "Delete Row From Section\nDelete Row From Section"},
    {33024, "Write Table To File\nWrite Table"},
    // ---- end of shape table window
    {33027, "Scroll Hand Tool\nScroll Hand Tool"},
    {33029, "Remove HyperLink\nRemove HyperLink"},
    // ---- combining
    {33034, "Send Selection To Step Back\nSend To Step Back"},
    {33035, "Bring Selection To Step Front\nBring To Step Front"},
    {33039, "Join The Selected Figures\nJoin The Selected Figures"},
    {33041, "Splits the selected object into its component geometries.\nScattering"},
    {33043, "Insert metafile\nInsert metafile"},
    {33045, "Mouse"},
    {33060, "Insert Picture\nInsert Picture"},
    {33158, "Insert Vertex \nInsert Vertex"},
    {33159, "Glue On / Off\nGlue On / Off"},
    {33166, "Insert Clipboard Contents\nPaste"}, // ---- the view's context-menu Paste
    {33205, "Close all documents\nClose All"},
    {33214, "Direct Connector Tool\nDirect Connector"},
    {33215, "Connect With Direct Connector\nConnect With Direct Connector"},
    {33224, "Stamp\nStamp"},
    // ---- reversing
    {33225, "Reverse Link\nReverse link."},
    {33232, "Smart Connection Mode.\nSmart Connection Mode"},
    {33233, "Direct Connection Mode.\nDirect Connection Mode"},
    {33235, "Make Same Style\nSame Style"},
    {33236, "Let text boxes grow with their text\nText Auto Expand"},
    {33238, "Fit the selected figures to their texts\nFit to text"},
    {33349, "Start the converter of drawings of other programs\nSchemograph Drawing Converter"}, // ---- import commands
    {33370, "Close the active window\nClose Window"},
    {57600, "Create a new document\nNew"},
    {57601, "Open a document\nOpen"},
    {57603, "Save the document\nSave"},
    {57607, "Print the document\nPrint"},
    {57609, "Show the pages as they will print\nPrint Preview"},
    {57634, "Copy The Selection And Put It On The Clipboard\nCopy"},
    {57635, "Cut The Selection And Put It On The Clipboard\nCut"},
    {57637, "Insert Clipboard Contents\nPaste"},
    {57639, "Inserts Clipboard Contents As A Linked Object, Embedded Object, Or Other Format\n"},
    {57642, "Select The Entire Document\nSelect All"},
    {57643, "Undo the last action\nUndo"},
    {57644, "Redo the action undone last\nRedo"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59140, "OVR"},
};

// Searches for the first pair of neighbours in the wrong order; when there is none, adjacent_find
// returns the end of the table and the assertion holds. Comparing neighbours is enough, because if
// each number is less than the next, the whole table ascends and no number occurs twice. The
// search runs during compilation, which needs kPrompts to be constexpr and the C++20 constexpr
// form of adjacent_find. Insert a new row by its number, not beside related commands: a row for
// 32922 belongs between 32919 and 32924, whatever section remark stands nearby.
static_assert(std::adjacent_find(std::begin(kPrompts), std::end(kPrompts),
                                 [](const CStringTableEntry& a, const CStringTableEntry& b) {
                                     // True marks a bad pair, where a is the earlier row and b the
                                     // one after it. For the first two rows, 1170 >= 1173 is false
                                     // and the search goes on. Were 33045 placed before 33043,
                                     // 33045 >= 33043 would be true, the search would stop at that
                                     // row instead of the end, and the build would fail. The equal
                                     // case matters as well: with > alone, two rows numbered 33166
                                     // would pass, and which of the two texts a lookup found would
                                     // depend on how it searches.
                                     return a.id >= b.id;
                                 }) == std::end(kPrompts),
              "the prompts are sorted by strictly increasing id");

} // namespace

// The only way to the table from other source files, since kPrompts has internal linkage in the
// unnamed namespace. The caller gets a pointer and a length, not a copy, and owns nothing. The
// table has static storage, so the view stays valid for the whole run of the program. It is also
// initialised at compile time, so even a constructor of a global object in another file may call
// this and find the table complete. A caller that splits a text at the newline must allow for rows
// without one, such as 59137 with "CAP", and for an empty second part, as in 57639.
std::span<const CStringTableEntry> GetCommandPromptStrings()
{
    // The array converts to the span by itself, and the span takes its length from the array's
    // type, so adding or removing a row needs no count to be updated here. The element type has to
    // be const because the rows of a constexpr array are const; a span of plain CStringTableEntry
    // would not compile. The rows come out in ascending order of id, as the assertion above
    // guarantees, so a caller may use a binary search on id.
    return kPrompts;
}

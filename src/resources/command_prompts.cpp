#include "resources/command_prompts.h"

#include <algorithm>
#include <iterator>

namespace {

// A command's text: its status-bar prompt, a newline and its tooltip.
constexpr CStringTableEntry kPrompts[] = {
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
    {1189, "Edit the text of the selected figure\nEdit Text"},
    {1190, "Draw a text box\nText Box"},
    {1249, "Choose the background colour of the selected text\nText Background Color"},
    {1260, "Show or hide the status bar\nToggle Status Bar"},
    {32774, "Select figures\nSelect"},
    {32777, "Draw a line\nLine"},
    {32778, "Rotate the selected figures\nRotate"},
    {32784, "Rotate the selected figures by 90 degrees clockwise\nRotate 90\xB0 Clockwise"},
    {32785, "Rotate the selected figures by 90 degrees counterclockwise\n"
            "Rotate 90\xB0 Counterclockwise"},
    {32786, "Choose the fill colour of the selected figures\nFill Color"},
    {32787, "Draw a sector\nSector"},
    {32788, "Draw an arc\nArc"},
    {32789, "Draw a spline\nSpline"},
    {32790, "Draw a rectangle\nRectangle"},
    {32791, "Draw an ellipse\nEllipse"},
    {32792, "Flip the selected figures horizontally\nFlip Horizontally"},
    {32793, "Flip the selected figures vertically\nFlip Vertically"},
    {32799, "Zoom in\nZoom In"},
    {32813, "Zoom out\nZoom Out"},
    {32815, "Zoom to a box drawn with the mouse\nZoom Box"},
    {32823, "Draw a connector\nConnector"},
    {32824, "Add a connection point to a figure\nConnection Point"},
    {32841, "Connect the selected figures with a smart connector\nConnect With Smart Connector"},
    {32843, "Switch snapping on or off\nSnap On / Off"},
    {32847, "Search the Internet for the selected text\nSearch the Internet"},
    {32852, "Open a library\nOpen Library..."},
    {32854, "Choose the shadow of the selected figures\nShadow Style"},
    {32862, "Align the selected figures\nAlign Figures"},
    {32863, "Align the selected figures on their left edges\nAlign Left"},
    {32864, "Align the selected figures on their centres\nAlign Centre"},
    {32865, "Align the selected figures on their right edges\nAlign Right"},
    {32866, "Align the selected figures on their top edges\nAlign Top"},
    {32867, "Align the selected figures on their middles\nAlign Middle"},
    {32868, "Align the selected figures on their bottom edges\nAlign Bottom"},
    {32869, "Distribute the selected figures\nDistribute Horizontal Spacing"},
    {32870, "Give the selected figures equal horizontal gaps\nDistribute Horizontal Spacing"},
    {32871, "Distribute the left edges of the selected figures evenly\nDistribute Left"},
    {32872, "Distribute the centres of the selected figures evenly\nDistribute Centre"},
    {32873, "Distribute the right edges of the selected figures evenly\nDistribute Right"},
    {32874, "Give the selected figures equal vertical gaps\nDistribute Vertical Spacing"},
    {32875, "Distribute the top edges of the selected figures evenly\nDistribute Top"},
    {32876, "Distribute the middles of the selected figures evenly\nDistribute Middle"},
    {32877, "Distribute the bottom edges of the selected figures evenly\nDistribute Bottom"},
    {32879, "Cancel the formula\nCancel"},
    {32880, "Accept the formula\nAccept"},
    {32896, "Choose the line ends of the selected figures\nStyles Of Arrow"},
    {32899, "Choose the line colour of the selected figures\nLine Color"},
    {32900, "Choose the line width of the selected figures\nLine Width"},
    {32901, "Choose the line style of the selected figures\nStyles Of Line"},
    {32902, "Choose the fill pattern of the selected figures\nFill Pattern"},
    {32927, "Follow the hyperlink of the selected figure\nOpen HyperLink"},
    // ---- combining
    {32980, "Combine The Selected Figures Into A Single Multi-Component Figupe\nCombine"},
    {33000, "Give the selected figures the same height\nSame Height"},
    {33001, "Give the selected figures the same size\nSame Size"},
    {33002, "Give the selected figures the same width\nSame Width"},
    {33027, "Scroll the drawing with the mouse\nScroll Hand Tool"},
    // ---- combining
    {33039, "Join The Selected Figures\nJoin The Selected Figures"},
    {33041, "Splits the selected object into its component geometries.\nScattering"},
    {33045, "Mouse"},
    {33158, "Insert a vertex into the selected path\nInsert Vertex"},
    {33159, "Switch gluing on or off\nGlue On / Off"},
    {33205, "Close all documents\nClose All"},
    {33214, "Draw a direct connector\nDirect Connector"},
    {33215, "Connect the selected figures with a direct connector\n"
            "Connect With Direct Connector"},
    {33224, "Stamp copies of the selected figure\nStamp"},
    // ---- reversing
    {33225, "Reverse Link\nReverse link."},
    {33232, "Draw smart connectors\nSmart Connection Mode"},
    {33233, "Draw direct connectors\nDirect Connection Mode"},
    {33235, "Give the selected figures the same style\nSame Style"},
    {33236, "Let text boxes grow with their text\nText Auto Expand"},
    {33238, "Fit the selected figures to their texts\nFit to text"},
    {33370, "Close the active window\nClose Window"},
    {57600, "Create a new document\nNew"},
    {57601, "Open a document\nOpen"},
    {57603, "Save the document\nSave"},
    {57607, "Print the document\nPrint"},
    {57609, "Show the pages as they will print\nPrint Preview"},
    {57634, "Copy the selection to the clipboard\nCopy"},
    {57635, "Move the selection to the clipboard\nCut"},
    {57637, "Insert the clipboard's contents\nPaste"},
    {57643, "Undo the last action\nUndo"},
    {57644, "Redo the action undone last\nRedo"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59140, "OVR"},
};

static_assert(std::adjacent_find(std::begin(kPrompts), std::end(kPrompts),
                                 [](const CStringTableEntry& a, const CStringTableEntry& b) {
                                     return a.id >= b.id;
                                 }) == std::end(kPrompts),
              "the prompts are sorted by strictly increasing id");

} // namespace

std::span<const CStringTableEntry> GetCommandPromptStrings()
{
    return kPrompts;
}

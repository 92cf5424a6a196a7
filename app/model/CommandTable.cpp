#include "CommandTable.h"

#include "CommandIds.h"

#include <array>

namespace {
constexpr std::array<CommandInfo, 42> commands = {{
    {cmd::FileOpen, "&Open...\tCtrl+O", "Open", "Open an existing document", "Ctrl+O"},
    {cmd::Acquire, "Ac&quire...", "Acquire", "Scan an image and convert it", ""},
    {cmd::SelectSource, "S&elect Source...", "Select Source", "Select the scanner source", ""},
    {cmd::QuickLoad, "Quick &Load", "Quick Load", "Scan without the scanner's own dialog", ""},
    {cmd::CompressionPreferences, "&Compression Preferences", "Compression Preferences",
     "Choose the kind of document conversions make", ""},
    {cmd::PasteAsNewImage, "Paste as New Image...\tCtrl+V", "Paste",
     "Convert the clipboard image into a new document", "Ctrl+V"},
    {cmd::Preferences, "Preferences", "Preferences", "Display and printer preferences", ""},
    {cmd::HelpTopics, "&Help Topics", "Help Topics", "List Help topics", "Shift+F1"},
    {cmd::About, "&About Orvex...", "About", "Display program information and version", ""},
    {cmd::Exit, "E&xit", "Exit", "Quit the application; prompts to save documents", ""},
    {cmd::ViewToolbar, "&Toolbar", "Toolbar", "Show or hide the toolbar", ""},
    {cmd::ViewStatusBar, "&Status Bar", "Status Bar", "Show or hide the status bar", ""},
    {cmd::WindowCascade, "&Cascade", "Cascade", "Arrange windows so they overlap", ""},
    {cmd::WindowTile, "&Tile", "Tile", "Arrange windows as non-overlapping tiles", ""},
    {cmd::WindowArrange, "&Arrange Icons", "Arrange Icons", "Arrange icons at the bottom", ""},
    {cmd::FileSave, "&Save\tCtrl+S", "Save", "Save the active document", "Ctrl+S"},
    {cmd::FilePrint, "&Print...\tCtrl+P", "Print", "Print the active document", "Ctrl+P"},
    {cmd::EditUndo, "&Undo\tCtrl+Z", "Undo", "Undo the last action", "Ctrl+Z"},
    {cmd::EditRedo, "&Redo\tCtrl+Y", "Redo", "Redo the previously undone action", "Ctrl+Y"},
    {cmd::EditCopy, "&Copy\tCtrl+C", "Copy", "Copy the page image to the clipboard", "Ctrl+C"},
    {cmd::Refresh, "&Refresh", "Refresh", "Redraw the page", ""},
    {cmd::HyperlinkRect, "&Rectangle Hyperlink", "Rectangle Hyperlink",
     "Draw a rectangular hyperlink", ""},
    {cmd::HyperlinkOval, "&Oval Hyperlink", "Oval Hyperlink", "Draw an oval hyperlink", ""},
    {cmd::HyperlinkPolygon, "&Polygon Hyperlink", "Polygon Hyperlink", "Draw a polygon hyperlink",
     ""},
    {cmd::EditMode, "&Edit Mode", "Edit Mode", "Select and edit hyperlinks", ""},
    {cmd::PanMode, "&Pan Mode", "Pan Mode", "Drag the page", ""},
    {cmd::ZoomIn, "Zoom &In", "Zoom In", "Enlarge the page", ""},
    {cmd::ZoomOut, "Zoom &Out", "Zoom Out", "Reduce the page", ""},
    {cmd::ModeColor, "&Color", "Color", "Show the page in colour", ""},
    {cmd::ModeBlackAndWhite, "&Black and White", "Black and White",
     "Show the page's black and white mask", ""},
    {cmd::ModeForeground, "&Foreground", "Foreground", "Show the page's foreground", ""},
    {cmd::ModeBackground, "B&ackground", "Background", "Show the page's background", ""},
    {cmd::FirstPage, "&First Page", "First Page", "Go to the first page", ""},
    {cmd::Back10Pages, "&Back 10 Pages", "Back 10 Pages", "Go back 10 pages", ""},
    {cmd::PreviousPage, "&Previous Page", "Previous Page", "Go to the previous page", ""},
    {cmd::NextPage, "&Next Page", "Next Page", "Go to the next page", ""},
    {cmd::Forward10Pages, "Forward &10 Pages", "Forward 10 Pages", "Go forward 10 pages", ""},
    {cmd::LastPage, "&Last Page", "Last Page", "Go to the last page", ""},
    {cmd::RecentFile1, "Recent File", "Recent File", "Open this document", ""},
    {cmd::RecentFile1 + 1, "Recent File", "Recent File", "Open this document", ""},
    {cmd::RecentFile1 + 2, "Recent File", "Recent File", "Open this document", ""},
    {cmd::RecentFile1 + 3, "Recent File", "Recent File", "Open this document", ""},
}};
} // namespace

const CommandInfo* find_command(int id) {
  for (const CommandInfo& info : commands)
    if (info.id == id) return &info;
  return nullptr;
}

/*
 * Keeps the texts and keyboard shortcuts of the commands in one constant array and looks them up
 * by id. find_command does the search, and the three text functions go through it, turning an id
 * without a row into an empty string so that their callers need no null check. Nothing here
 * changes while the program runs, so the pointers handed out stay valid throughout and must not be
 * freed.
 */
#include "CommandTable.h"

#include "CommandIds.h"
#include "ViewCommandIds.h"

namespace {
// Rows are filled by position: id, menu text, context menu text, short name, description, key. All
// but the id are strings, so two swapped entries still compile. A nullptr context text means the
// menu text serves there too, while a missing key is an empty string. In the menu text, & marks
// the access key, && is a literal ampersand, and the part after the tab is the shortcut shown. A
// changed shortcut therefore needs two edits, as in "&Save\tCtrl+S" and "Ctrl+S". Help Topics and
// End Show have keys that their menu texts do not show.
constexpr CommandInfo commands[] = {
    // The application's own commands.
    {cmd::FileOpen, "&Open...\tCtrl+O", nullptr, "Open", "Open an existing document", "Ctrl+O"},
    {cmd::Acquire, "Ac&quire...", nullptr, "Acquire", "Scan an image and convert it", ""},
    {cmd::SelectSource, "S&elect Source...", nullptr, "Select Source", "Select the scanner source",
     ""},
    {cmd::QuickLoad, "Quick &Load", nullptr, "Quick Load", "Scan without the scanner's own dialog",
     ""},
    {cmd::CompressionPreferences, "&Compression Preferences", nullptr, "Compression Preferences",
     "Choose the kind of document conversions make", ""},
    {cmd::PasteAsNewImage, "Paste as New Image...\tCtrl+V", nullptr, "Paste",
     "Convert the clipboard image into a new document", "Ctrl+V"},
    {cmd::Preferences, "Preferences", nullptr, "Preferences", "Display and printer preferences",
     ""},
    {cmd::HelpTopics, "&Help Topics", nullptr, "Help Topics", "List Help topics", "Shift+F1"},
    {cmd::About, "&About Orvex...", nullptr, "About", "Display program information and version",
     ""},
    {cmd::Exit, "E&xit", nullptr, "Exit", "Quit the application; prompts to save documents", ""},
    {cmd::ViewToolbar, "&Toolbar", nullptr, "Toolbar", "Show or hide the toolbar", ""},
    {cmd::ViewStatusBar, "&Status Bar", nullptr, "Status Bar", "Show or hide the status bar", ""},
    {cmd::WindowCascade, "&Cascade", nullptr, "Cascade", "Arrange windows so they overlap", ""},
    {cmd::WindowTile, "&Tile", nullptr, "Tile", "Arrange windows as non-overlapping tiles", ""},
    {cmd::WindowArrange, "&Arrange Icons", nullptr, "Arrange Icons", "Arrange icons at the bottom",
     ""},
    {cmd::RecentFile1, kRecentFilePlaceholder, nullptr, "Recent File", "Open this document", ""},
    {cmd::RecentFile1 + 1, kRecentFilePlaceholder, nullptr, "Recent File", "Open this document",
     ""},
    {cmd::RecentFile1 + 2, kRecentFilePlaceholder, nullptr, "Recent File", "Open this document",
     ""},
    {cmd::RecentFile1 + 3, kRecentFilePlaceholder, nullptr, "Recent File", "Open this document",
     ""},
    // The document's.
    {cmd::FileClose, "&Close\tCtrl+W", nullptr, "Close", "Close the active document", "Ctrl+W"},
    {cmd::FileSave, "&Save\tCtrl+S", nullptr, "Save", "Save the active document", "Ctrl+S"},
    {cmd::FileSaveAs, "Save &As...", nullptr, "Save As",
     "Save the active document under a new name", ""},
    {cmd::FilePrint, "&Print...\tCtrl+P", "&Print...", "Print", "Print the active document",
     "Ctrl+P"},
    {cmd::EditUndo, "&Undo\tCtrl+Z", nullptr, "Undo", "Undo the last action", "Ctrl+Z"},
    {cmd::EditRedo, "&Redo\tCtrl+Y", nullptr, "Redo", "Redo the previously undone action",
     "Ctrl+Y"},
    {cmd::EditCopy, "&Copy\tCtrl+C", nullptr, "Copy", "Copy the page image to the clipboard",
     "Ctrl+C"},
    {cmd::StartupMode, "Startup &Mode...", nullptr, "Startup Mode",
     "Choose the mode a browser opens the page in", ""},
    {cmd::StartupZoom, "Startup &Zoom...", nullptr, "Startup Zoom",
     "Choose the zoom a browser opens the page at", ""},
    {cmd::BackgroundColor, "&Background Color...", nullptr, "Background Color",
     "Choose the colour around the page", ""},
    {cmd::Alignment, "&Alignment...", nullptr, "Alignment",
     "Choose where a page smaller than the window is placed", ""},
    // The view's.
    {cmd::ModeColor, "&Color", nullptr, "Color", "Show the page in colour", ""},
    {cmd::ModeBlackAndWhite, "&Black && white", nullptr, "Black and White",
     "Show the page's black and white mask", ""},
    {cmd::ModeForeground, "&Foreground", nullptr, "Foreground", "Show the page's foreground", ""},
    {cmd::ModeBackground, "Back&ground", nullptr, "Background", "Show the page's background", ""},
    {cmd::Zoom300, "300%", nullptr, "300%", "Show the page at 300%", ""},
    {cmd::Zoom150, "150%", nullptr, "150%", "Show the page at 150%", ""},
    {cmd::Zoom100, "100%", nullptr, "100%", "Show the page at 100%", ""},
    {cmd::Zoom75, "75%", nullptr, "75%", "Show the page at 75%", ""},
    {cmd::Zoom50, "50%", nullptr, "50%", "Show the page at 50%", ""},
    {cmd::Zoom25, "25%", nullptr, "25%", "Show the page at 25%", ""},
    {cmd::ZoomIn, "Zoom &In", "Zoom &in", "Zoom In", "Enlarge the page", ""},
    {cmd::ZoomOut, "Zoom &Out", "Zoom &out", "Zoom Out", "Reduce the page", ""},
    {cmd::FitWidth, "Fit &Width", "Fit &width", "Fit Width", "Fit the page's width to the window",
     ""},
    {cmd::FitPage, "Fit &Page", "Fit &page", "Fit Page", "Fit the whole page into the window", ""},
    {cmd::Refresh, "&Refresh", "Refresh...", "Refresh", "Redraw the page", ""},
    {cmd::NextPage, "&Next Page\tCtrl+N", "Next Page", "Next Page", "Go to the next page",
     "Ctrl+N"},
    {cmd::PreviousPage, "&Previous Page\tCtrl+R", "Previous Page", "Previous Page",
     "Go to the previous page", "Ctrl+R"},
    {cmd::Forward10Pages, "+10 Pages", nullptr, "Forward 10 Pages", "Go forward 10 pages", ""},
    {cmd::Back10Pages, "-10 Pages", nullptr, "Back 10 Pages", "Go back 10 pages", ""},
    {cmd::FirstPage, "&First Page\tCtrl+F", "First Page", "First Page", "Go to the first page",
     "Ctrl+F"},
    {cmd::LastPage, "&Last Page\tCtrl+L", "Last Page", "Last Page", "Go to the last page",
     "Ctrl+L"},
    {cmd::GotoPage, "Goto Page...", nullptr, "Goto Page", "Go to a page by its number", ""},
    {cmd::BeginSlideShow, "&Begin slideshow\tF2", nullptr, "Begin Slideshow",
     "Show the pages on the whole screen", "F2"},
    {cmd::EndSlideShow, "&End show", nullptr, "End Show", "End the slide show", "Esc"},
    {cmd::PageInformation, "Page &Information", "Page &information", "Page Information",
     "Show how the page is coded", ""},
    // Hyperlink editing.
    {cmd::HyperlinkRect, "&Rectangle", nullptr, "Rectangle Hyperlink",
     "Draw a rectangular hyperlink", ""},
    {cmd::HyperlinkOval, "&Oval", nullptr, "Oval Hyperlink", "Draw an oval hyperlink", ""},
    {cmd::HyperlinkPolygon, "P&olygon", nullptr, "Polygon Hyperlink", "Draw a polygon hyperlink",
     ""},
    {cmd::EditMode, "&Edit Mode", nullptr, "Edit Mode", "Select and edit hyperlinks", ""},
    {cmd::PanMode, "&Pan", nullptr, "Pan Mode", "Drag the page", ""},
    {cmd::HyperlinkEdit, "&Edit", nullptr, "Edit Hyperlink",
     "Change the properties of the hyperlink under the pointer", ""},
    {cmd::HyperlinkDelete, "&Delete", nullptr, "Delete Hyperlink",
     "Delete the hyperlink under the pointer", ""},
};
} // namespace

// Searches from the top and returns the first row with this id, so a second row with the same id
// would never be found. The result points into the array itself, not to a copy.
const CommandInfo* find_command(int id) {
  for (const CommandInfo& info : commands)
    if (info.id == id) return &info;
  // A missing row is an ordinary answer, not an error: PagePane is declared among the ids but has
  // no row. Callers that use the result directly have to test it.
  return nullptr;
}

// The text comes back with its markers, for example "&Open...\tCtrl+O" for FileOpen, so it suits a
// menu item but not a plain label.
const char* menu_text(int id) {
  const CommandInfo* info = find_command(id);
  return info ? info->menu_text : "";
}

// Prefers the row's own context menu wording. FilePrint gives "&Print..." without the shortcut,
// and ZoomIn gives "Zoom &in" where the menu has "Zoom &In". EditCopy has no such wording and
// gives its menu text, "&Copy\tCtrl+C", tab and shortcut included.
const char* context_menu_text(int id) {
  const CommandInfo* info = find_command(id);
  if (!info) return "";
  // Only nullptr falls back to the menu text; an empty string in the table would be returned as it
  // is.
  return info->context_text ? info->context_text : info->menu_text;
}

// An empty result has two meanings: the command has no shortcut, as with Acquire, or the id has no
// row. A caller that must tell them apart has to ask find_command.
const char* command_key(int id) {
  const CommandInfo* info = find_command(id);
  return info ? info->key : "";
}

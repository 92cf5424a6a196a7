// The one table of command texts: the exact menu and context-menu texts,
// and an entry for every command the menus, toolbar and context menu use.
#include "model/CommandTable.h"
#include "model/CommandIds.h"
#include "model/ViewCommandIds.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// In these texts "&" marks the access key, "&&" shows one ampersand, and what follows the tab is
// the shortcut. The two columns are separate because the context menu words some commands
// differently: Print and Next Page lose their shortcut there, and Fit Width changes its capitals.
TEST(CommandTable, MenuAndContextMenuTexts) {
  struct Case {
    int id;
    const char* menu;
    const char* context; // the view's context menu
  } cases[] = {
      {cmd::FileOpen, "&Open...\tCtrl+O", "&Open...\tCtrl+O"},
      {cmd::Acquire, "Ac&quire...", "Ac&quire..."},
      {cmd::FileSave, "&Save\tCtrl+S", "&Save\tCtrl+S"},
      {cmd::FileSaveAs, "Save &As...", "Save &As..."},
      {cmd::FilePrint, "&Print...\tCtrl+P", "&Print..."},
      {cmd::ModeColor, "&Color", "&Color"},
      {cmd::ModeBlackAndWhite, "&Black && white", "&Black && white"},
      {cmd::ModeBackground, "Back&ground", "Back&ground"},
      {cmd::ModeForeground, "&Foreground", "&Foreground"},
      {cmd::Zoom300, "300%", "300%"},
      {cmd::Zoom25, "25%", "25%"},
      {cmd::FitWidth, "Fit &Width", "Fit &width"},
      {cmd::FitPage, "Fit &Page", "Fit &page"},
      {cmd::ZoomIn, "Zoom &In", "Zoom &in"},
      {cmd::ZoomOut, "Zoom &Out", "Zoom &out"},
      {cmd::Refresh, "&Refresh", "Refresh..."},
      {cmd::NextPage, "&Next Page\tCtrl+N", "Next Page"},
      {cmd::PreviousPage, "&Previous Page\tCtrl+R", "Previous Page"},
      {cmd::Forward10Pages, "+10 Pages", "+10 Pages"},
      {cmd::Back10Pages, "-10 Pages", "-10 Pages"},
      {cmd::FirstPage, "&First Page\tCtrl+F", "First Page"},
      {cmd::LastPage, "&Last Page\tCtrl+L", "Last Page"},
      {cmd::GotoPage, "Goto Page...", "Goto Page..."},
      {cmd::BeginSlideShow, "&Begin slideshow\tF2", "&Begin slideshow\tF2"},
      {cmd::EndSlideShow, "&End show", "&End show"},
      {cmd::PageInformation, "Page &Information", "Page &information"},
      {cmd::HyperlinkEdit, "&Edit", "&Edit"},
      {cmd::HyperlinkDelete, "&Delete", "&Delete"},
      {cmd::EditUndo, "&Undo\tCtrl+Z", "&Undo\tCtrl+Z"},
      {cmd::EditRedo, "&Redo\tCtrl+Y", "&Redo\tCtrl+Y"},
      {cmd::WindowCascade, "&Cascade", "&Cascade"},
      {cmd::Exit, "E&xit", "E&xit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The STREQ form compares the characters; EXPECT_EQ on two char pointers would compare
    // addresses.
    EXPECT_STREQ(menu_text(c.id), c.menu);
    EXPECT_STREQ(context_menu_text(c.id), c.context);
  }
  // For an id without an entry both text functions give an empty string, so their result can be
  // used without a null check. find_command is the one that answers with null.
  EXPECT_STREQ(menu_text(12345), "");
  EXPECT_STREQ(context_menu_text(12345), "");
  EXPECT_EQ(find_command(12345), nullptr);
}

// Collects the ids in use and looks each one up. The ids outside the toolbar are listed by hand,
// so a command added only to a menu is not covered until it is added here too.
TEST(CommandTable, EveryCommandOnceWithItsTexts) {
  // A set, since a command may stand in the toolbar layout and in the list below and needs
  // checking once.
  std::set<int> used(kToolbarLayout.begin(), kToolbarLayout.end());
  // Zero entries in the layout are not looked up as commands; left in the set, 0 would need a
  // table entry.
  used.erase(0);
  for (int id : {cmd::SelectSource,    cmd::QuickLoad,      cmd::CompressionPreferences,
                 cmd::Preferences,     cmd::HelpTopics,     cmd::Exit,
                 cmd::ViewToolbar,     cmd::ViewStatusBar,  cmd::WindowCascade,
                 cmd::WindowTile,      cmd::WindowArrange,  cmd::FileClose,
                 cmd::FileSaveAs,      cmd::Zoom300,        cmd::Zoom150,
                 cmd::Zoom100,         cmd::Zoom75,         cmd::Zoom50,
                 cmd::Zoom25,          cmd::FitWidth,       cmd::FitPage,
                 cmd::GotoPage,        cmd::BeginSlideShow, cmd::EndSlideShow,
                 cmd::PageInformation, cmd::HyperlinkEdit,  cmd::HyperlinkDelete,
                 cmd::StartupMode,     cmd::StartupZoom,    cmd::BackgroundColor,
                 cmd::Alignment})
    used.insert(id);
  // The recent files have consecutive ids counted up from RecentFile1, and each needs its own
  // entry.
  for (int i = 0; i < cmd::RecentFileCount; ++i) used.insert(cmd::RecentFile1 + i);
  for (int id : used) {
    SCOPED_TRACE(id);
    const CommandInfo* info = find_command(id);
    // ASSERT, because the lines below go through the pointer. It ends the test at the first id
    // without an entry, which the trace names.
    ASSERT_NE(info, nullptr);
    EXPECT_STRNE(info->menu_text, "");
    EXPECT_STRNE(info->tool_tip, "");
    EXPECT_STRNE(info->prompt, "");
    // A key shown in the menu text is the command's key.
    const std::string text = info->menu_text;
    // For "&Save\tCtrl+S" the tab is at index 5 and the rest, "Ctrl+S", must equal the entry's
    // key. A text without a tab is passed over, so a key missing from the menu text is not
    // reported here.
    const size_t tab = text.find('\t');
    if (tab != std::string::npos) {
      EXPECT_EQ(text.substr(tab + 1), info->key);
    }
  }
}

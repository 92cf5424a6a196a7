// Texts of every command of the menus, the toolbar and the view's context
// menu: menu text, context-menu text, tool tip, status line prompt and key.
// Menus, toolbar and context menu take their texts from here and nowhere
// else.
#pragma once

struct CommandInfo {
  int id;
  const char* menu_text;    // exact menu text, "\t" separates the key's label
  const char* context_text; // its text in the view's context menu; nullptr: the menu text
  const char* tool_tip;
  const char* prompt; // shown in the status bar's message pane
  const char* key;    // portable key sequence text, empty for none
};

// nullptr for an unknown id.
const CommandInfo* find_command(int id);
// The texts of a command; empty for an unknown id.
const char* menu_text(int id);
const char* context_menu_text(int id);
const char* command_key(int id);

// "Recent File": the placeholder shown while the recent-file list is empty.
inline constexpr char kRecentFilePlaceholder[] = "Recent File";
// The idle text of the message pane.
inline constexpr char kIdleMessage[] = "Ready";

// Texts of every command the main window knows: menu text, tool tip, status
// line prompt and key.
#pragma once

struct CommandInfo {
  int id;
  const char* menu_text; // exact menu text, "\t" separates the key's label
  const char* tool_tip;
  const char* prompt; // shown in the status bar's message pane
  const char* key;    // portable key sequence text, empty for none
};

// nullptr for an unknown id.
const CommandInfo* find_command(int id);

// "Recent File": the placeholder shown while the recent-file list is empty.
inline constexpr char kRecentFilePlaceholder[] = "Recent File";
// The idle text of the message pane.
inline constexpr char kIdleMessage[] = "Ready";

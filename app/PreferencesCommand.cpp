#include "PreferencesCommand.h"

#include "CMainFrame.h"
#include "CNefoeditView.h"
#include "CPreferencesDlg.h"

int run_preferences_command(CMainFrame* main) {
  CPreferencesDlg dialog(DisplayPreferences::program_wide(), main);
  const int result = dialog.exec();
  // Cancel: the screen gamma may have changed (at least by the limits
  // applied when the dialog opened), so every view of every document is
  // painted again.
  if (result != QDialog::Accepted && main)
    for (CNefoeditView* view : main->findChildren<CNefoeditView*>()) view->update();
  return result;
}

// The compression settings dialogs as widgets: every slider with its edit,
// the boxes that exclude each other, the range check on OK, Defaults and
// Cancel, and dialog 157's Preferences... opening the dialog of its type.
#include "QtTestSupport.h"

#include "CDocTypeDlg.h"
#include "CompressionPrefsDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

namespace {
// Exercises the compression settings dialogs as bare widgets, without the application fixture. A
// test builds a settings record, gives it to a dialog, acts on the controls as a user would and,
// after OK, Cancel or Defaults, compares the record and the controls. Controls are found by their
// number, which is their object name. Where a click brings up a further dialog, its handler has to
// be registered with when_modal beforehand, and all_modals_handled() then tells whether it ran.
template <typename T> T* control(QWidget* dialog, int id) {
  T* found = dialog->findChild<T*>(QString::number(id));
  // qFatal ends the whole run, so callers use the pointer unchecked. A control with the right
  // number but another widget type is not found either.
  if (!found) qFatal("no control %d", id);
  return found;
}
// Buttons go by object name: "1" is OK, "2" Cancel, "3" Defaults and "1083" Preferences... in
// dialog 157. The button must exist in the dialog.
void click(QWidget* dialog, const char* button) {
  dialog->findChild<QPushButton*>(button)->click();
}
// Types into an edit and leaves it, as a user does.
void type_into(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  // setText() does not send editingFinished, so it is sent by hand; the sliders follow the edits
  // on this signal.
  emit edit->editingFinished();
}
// Sizes the dialog to its contents first, as it may not have been shown yet, then leaves a picture
// in the system's temporary folder. No check depends on the picture.
void save_grab(QWidget* dialog, const char* name) {
  dialog->adjustSize();
  dialog->grab().save(QDir::temp().filePath(name));
}
} // namespace

class CompressionDialogsTest : public QObject {
  Q_OBJECT

private slots:
  void colour_sliders_and_edits_move_each_other_data() {
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("slider_after");
    // In the last column 0 stands for "the slider does not move", so a row cannot expect the
    // position 0 itself.
    QTest::newRow("filter level") << 1036 << 1038 << "-120" << -120;
    // Beyond the range the slider stops at its end, here 200, while the edit keeps 900.
    QTest::newRow("filter level beyond the slider") << 1036 << 1038 << "900" << 200;
    QTest::newRow("split level") << 1037 << 1039 << "17" << 17;
    QTest::newRow("split level, no number") << 1037 << 1039 << "abc" << 0;
    QTest::newRow("background quality") << 1045 << 1046 << "33" << 33;
    QTest::newRow("background quality below") << 1045 << 1046 << "3" << 20;
  }

  void colour_sliders_and_edits_move_each_other() {
    QFETCH(int, slider);
    QFETCH(int, edit);
    QFETCH(QString, typed);
    QFETCH(int, slider_after);
    ConversionSettings settings;
    CColorDocPrefsDlg dialog(settings, nullptr);
    auto* s = control<QSlider>(&dialog, slider);
    auto* e = control<QLineEdit>(&dialog, edit);
    // One above the minimum, so that staying put differs from being pushed to the minimum: for the
    // background quality the slider starts at 21 and a typed 3 takes it to 20.
    s->setValue(s->minimum() + 1);
    QCOMPARE(e->text(), QString::number(s->minimum() + 1));
    type_into(e, typed);
    QCOMPARE(s->value(), slider_after == 0 ? s->minimum() + 1 : slider_after);
    QCOMPARE(e->text(), typed); // the edit keeps what was typed
  }

  void colour_dialog_boxes_ranges_defaults_and_cancel() {
    ConversionSettings settings;
    settings.automatic_resolution = false;
    {
      CColorDocPrefsDlg dialog(settings, nullptr);
      save_grab(&dialog, "orvex-dialog-148.png");
      auto* lossless = control<QCheckBox>(&dialog, 1042);
      auto* aggressive = control<QCheckBox>(&dialog, 1051);
      // Clicked in the order lossless, aggressive, lossless, so the exclusion is checked in both
      // directions.
      lossless->click();
      aggressive->click();
      QVERIFY(aggressive->isChecked());
      QVERIFY(!lossless->isChecked());
      lossless->click();
      QVERIFY(!aggressive->isChecked());
      // The gamma spin steps in tenths and shows one decimal.
      auto* gamma = control<QSpinBox>(&dialog, 1052);
      QCOMPARE(gamma->text(), QString("2.2"));
      // The spin box holds tenths: 22 shows as 2.2. Forty steps would reach 62, but it stops at
      // its maximum of 50, shown as 5.0.
      for (int i = 0; i < 40; ++i) gamma->stepUp();
      QCOMPARE(gamma->text(), QString("5.0"));
      // A value out of range keeps the dialog open and stores nothing.
      type_into(control<QLineEdit>(&dialog, 1041), "19");
      QString message;
      // The message box comes up during the click on OK, so its handler must be waiting already.
      // It keeps the text for the checks after the click.
      when_modal([&message](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        message = box->text();
        box->accept();
      });
      // Shown so that isVisible() can tell a refused OK from an accepted one; a dialog that was
      // not shown would be invisible in both cases.
      dialog.show();
      click(&dialog, "1");
      QCOMPARE(message, QString("Please enter an integer between 20 and 9999."));
      QVERIFY(dialog.isVisible());
      // Focus can be checked only in an active window, and not every platform activates it under
      // test; the second half lets the check pass there.
      QVERIFY(control<QLineEdit>(&dialog, 1041)->hasFocus() || !dialog.isActiveWindow());
      QCOMPARE(settings.color_mask.document_dpi, 300);
      // Defaults: everything but Automatic, and Cancel afterwards keeps the
      // records as they were.
      click(&dialog, "3");
      // Replaces the refused 19, just as the gamma goes back from 50 to 22.
      QCOMPARE(control<QLineEdit>(&dialog, 1041)->text(), QString("300"));
      QCOMPARE(gamma->value(), 22);
      QVERIFY(!lossless->isChecked());
      // The Automatic box was clear from the start, as automatic_resolution is false, and Defaults
      // leaves it so.
      QVERIFY(!control<QCheckBox>(&dialog, 1040)->isChecked());
      click(&dialog, "2");
      QCOMPARE(dialog.result(), int(QDialog::Rejected));
      QVERIFY(all_modals_handled());
    }
    {
      CColorDocPrefsDlg dialog(settings, nullptr);
      // A second dialog on the same record, this time ended with OK, to show that the values
      // arrive in the settings.
      type_into(control<QLineEdit>(&dialog, 1049), "150");
      control<QSlider>(&dialog, 1045)->setValue(60);
      control<QCheckBox>(&dialog, 1033)->setChecked(true);
      control<QSpinBox>(&dialog, 1052)->setValue(18);
      click(&dialog, "1");
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(settings.document.background_dpi, 150);
    QCOMPARE(settings.document.background_quality, 60);
    QCOMPARE(settings.color_mask.filter_flags, 1);
    // The spin box's 18 tenths are stored as the number 1.8.
    QCOMPARE(settings.document.gamma, 1.8f);
    QVERIFY(!settings.automatic_resolution);
  }

  void photo_dialog_starts_from_the_flags_and_couples_gamma_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("checked");
    // Pairs a stored flag value with the radio button it must select. The values do not follow the
    // order of the buttons: 3 is half and 2 is eliminate.
    QTest::newRow("default") << 0 << 1059;
    QTest::newRow("full") << 1 << 1054;
    QTest::newRow("half") << 3 << 1053;
    QTest::newRow("eliminate") << 2 << 1055;
  }

  void photo_dialog_starts_from_the_flags_and_couples_gamma() {
    QFETCH(int, flags);
    QFETCH(int, checked);
    PhotoSettings settings;
    settings.color_flags = flags;
    CPhotoPrefsDlg dialog(settings, nullptr);
    if (flags == 0) save_grab(&dialog, "orvex-dialog-149.png");
    QVERIFY(control<QRadioButton>(&dialog, checked)->isChecked());
    auto* gamma_slider = control<QSlider>(&dialog, 1057);
    auto* gamma = control<QLineEdit>(&dialog, 1048);
    QCOMPARE(gamma->text(), QString("2.2"));
    // The slider counts tenths and the edit shows the number itself, so 22 goes with 2.2, 35 with
    // 3.5 and 1.2 with 12.
    QCOMPARE(gamma_slider->value(), 22);
    QCOMPARE(gamma_slider->tickInterval(), 5);
    QCOMPARE(control<QSlider>(&dialog, 1056)->tickInterval(), 10);
    gamma_slider->setValue(35);
    QCOMPARE(gamma->text(), QString("3.5"));
    type_into(gamma, "1.2");
    QCOMPARE(gamma_slider->value(), 12);
    // Moves the choice away from 1059 first, so that finding 1059 checked after Defaults proves it
    // was restored.
    control<QRadioButton>(&dialog, 1053)->setChecked(true);
    type_into(control<QLineEdit>(&dialog, 1058), "55");
    click(&dialog, "3"); // Defaults
    QCOMPARE(gamma->text(), QString("2.2"));
    QCOMPARE(control<QLineEdit>(&dialog, 1058)->text(), QString("75"));
    QVERIFY(control<QRadioButton>(&dialog, 1059)->isChecked());
    type_into(control<QLineEdit>(&dialog, 1058), "55");
    control<QRadioButton>(&dialog, 1055)->setChecked(true);
    click(&dialog, "1");
    QCOMPARE(settings.quality, 55);
    // Button 1055 stores 2, whatever flags the row began with. The gamma is 2.2 again because
    // Defaults undid the 1.2 typed before.
    QCOMPARE(settings.color_flags, 2);
    QCOMPARE(settings.target_gamma, 2.2f);
  }

  void black_and_white_dialog_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("checked");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("lossless, 600") << 1 << 1080 << "600" << true;
    // The rows meet at the upper limit: 65279 is the last value taken and 65280 is refused.
    QTest::newRow("aggressive, 65279") << 4 << 1082 << "65279" << true;
    QTest::newRow("lossy, 65280 refused") << 0 << 1081 << "65280" << false;
    QTest::newRow("lossy, 19 refused") << 0 << 1081 << "19" << false;
  }

  void black_and_white_dialog() {
    QFETCH(int, flags);
    QFETCH(int, checked);
    QFETCH(QString, resolution);
    QFETCH(bool, accepted);
    ConversionSettings settings;
    settings.bw_flags = flags;
    CBWPrefsDlg dialog(settings, nullptr);
    if (flags == 0) save_grab(&dialog, "orvex-dialog-159.png");
    QVERIFY(control<QRadioButton>(&dialog, checked)->isChecked());
    QCOMPARE(control<QLineEdit>(&dialog, 1079)->text(), QString("300"));
    control<QLineEdit>(&dialog, 1079)->setText(resolution);
    // Registered for refused rows alone: an accepted OK brings up no box, and a handler left
    // waiting would fail all_modals_handled().
    if (!accepted) when_modal([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    dialog.show();
    click(&dialog, "1");
    QVERIFY(all_modals_handled());
    QCOMPARE(dialog.isVisible(), !accepted);
    // A refused value leaves the record at its 300, although the edit shows something else.
    QCOMPARE(settings.bw_dpi, accepted ? resolution.toInt() : 300);
    QCOMPARE(settings.bw_flags, flags);
  }

  void type_dialog_opens_the_settings_of_the_selected_type_data() {
    QTest::addColumn<int>("type_button");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("colour") << 1070 << "color_prefs_dialog";
    QTest::newRow("black and white") << 1072 << "bw_prefs_dialog";
    QTest::newRow("photo") << 1071 << "photo_prefs_dialog";
  }

  void type_dialog_opens_the_settings_of_the_selected_type() {
    QFETCH(int, type_button);
    QFETCH(QString, dialog);
    AppState state;
    CDocTypeDlg types(state, nullptr);
    control<QRadioButton>(&types, type_button)->setChecked(true);
    QString shown;
    // Ends the settings dialog with Cancel, so that just its object name is taken and dialog 157
    // stays open for the OK below.
    when_modal([&shown](QWidget* modal) {
      shown = modal->objectName();
      static_cast<QDialog*>(modal)->reject();
    });
    click(&types, "1083");
    QVERIFY(all_modals_handled());
    QCOMPARE(shown, dialog);
    // Choosing a type alone changes nothing until OK.
    QCOMPARE(state.doc_type, DocumentType::Color);
    click(&types, "1");
    // The button numbers do not run in the order of the types: 1070 is 0 (colour), 1072 is 1
    // (black and white) and 1071 is 2 (photo).
    QCOMPARE(int(state.doc_type), type_button == 1070 ? 0 : type_button == 1072 ? 1 : 2);
  }
};

ORVEX_QTEST_MAIN(CompressionDialogsTest)
#include "CompressionDialogsTest.moc"

// The settings dialogs behind dialog 157's "Preferences...": 148 for colour
// documents, 159 for black-and-white documents, 149 for photos. Each starts
// from the session's records, couples every slider with its edit, and on OK
// checks the edits and stores them; Cancel stores nothing, also after
// "Defaults". Every control's object name is its id.
#pragma once

#include "model/CompressionForms.h"

#include <QDialog>
#include <QSpinBox>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSlider;

// The gamma spin: whole tenths 0..50, shown as "2.2".
class GammaSpinBox : public QSpinBox {
  Q_OBJECT
public:
  explicit GammaSpinBox(QWidget* parent = nullptr);

protected:
  QString textFromValue(int tenths) const override;
  int valueFromText(const QString& text) const override;
  QValidator::State validate(QString& text, int& pos) const override;
};

// The common part: OK checks the form and stores it, else shows why and
// selects the edit; "Defaults" (3) reloads the controls.
class CompressionPrefsDialog : public QDialog {
  Q_OBJECT
public:
  void accept() override;

protected:
  explicit CompressionPrefsDialog(QWidget* parent);
  // Adds OK, Cancel and "Defaults" under `content`.
  void finish_layout(QLayout* content);
  // A slider and its edit: the slider writes the edit at once, the edit
  // moves the slider when editing ends (focus lost or Enter).
  QLineEdit* add_edit(int id, QWidget* parent);
  QSlider* add_coupled_slider(int id, QLineEdit* edit, int min, int max, int ticks);
  QCheckBox* add_check(int id, const QString& text, QWidget* parent);
  QRadioButton* add_radio(int id, const QString& text, QWidget* parent);

  virtual std::optional<compression_forms::FieldError> check() const = 0;
  virtual void store() = 0;
  virtual void load_defaults() = 0;
};

// Dialog 148, "Color Document Compression Preferences ".
class CColorDocPrefsDlg : public CompressionPrefsDialog {
  Q_OBJECT
public:
  CColorDocPrefsDlg(ConversionSettings& settings, QWidget* parent);
  compression_forms::ColorDocumentForm form() const;
  void show_form(const compression_forms::ColorDocumentForm& form);

private:
  ConversionSettings& settings;
  QLineEdit *filter_level, *split_level, *document_dpi, *quality, *text_color_dpi, *background_dpi;
  QSlider *filter_slider, *split_slider, *quality_slider;
  QCheckBox *no_color, *no_size, *no_inversion, *automatic, *lossless, *no_thickening, *aggressive;
  GammaSpinBox* gamma;

  std::optional<compression_forms::FieldError> check() const override;
  void store() override;
  void load_defaults() override;
};

// Dialog 149, "Photo Compression Preferences".
class CPhotoPrefsDlg : public CompressionPrefsDialog {
  Q_OBJECT
public:
  CPhotoPrefsDlg(PhotoSettings& settings, QWidget* parent);
  compression_forms::PhotoForm form() const;
  void show_form(const compression_forms::PhotoForm& form);

private:
  PhotoSettings& settings;
  QLineEdit *quality, *gamma;
  QSlider *quality_slider, *gamma_slider;
  QRadioButton *default_colors, *full, *half, *eliminate;

  std::optional<compression_forms::FieldError> check() const override;
  void store() override;
  void load_defaults() override;
};

// Dialog 159, "Black & White Compression Preferences".
class CBWPrefsDlg : public CompressionPrefsDialog {
  Q_OBJECT
public:
  CBWPrefsDlg(ConversionSettings& settings, QWidget* parent);
  compression_forms::BlackAndWhiteForm form() const;
  void show_form(const compression_forms::BlackAndWhiteForm& form);

private:
  ConversionSettings& settings;
  QRadioButton *lossless, *lossy, *aggressive;
  QLineEdit* resolution;

  std::optional<compression_forms::FieldError> check() const override;
  void store() override;
  void load_defaults() override;
};

/*
 * Three modal dialogs that edit compression settings through a plain form structure. Each
 * constructor builds its widgets, fills them with show_form from the loaded settings and calls
 * finish_layout last; from then on form reads the widgets back whenever their contents are needed.
 * The shared accept runs check, and only a form without errors goes through store into the
 * settings. Cancel and Defaults leave the settings alone. The edits carry their control number as
 * object name, and that is how a failed check finds the field to correct.
 */
#include "CompressionPrefsDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace compression_forms;

namespace {
std::string text_of(const QLineEdit* edit) {
  return edit->text().toStdString();
}
void set_text(QLineEdit* edit, const std::string& text) {
  edit->setText(QString::fromStdString(text));
}
QLabel* label(const QString& text, QWidget* parent) {
  return new QLabel(text, parent);
}
} // namespace

// GammaSpinBox

GammaSpinBox::GammaSpinBox(QWidget* parent) : QSpinBox(parent) {
  // The spin box counts in tenths of gamma, so a step of 1 is 0.1 and a value of 22 means 2.2. The
  // three overrides below carry that over to the text.
  setRange(kMinGammaTenths, kMaxGammaTenths);
  setSingleStep(1);
}

QString GammaSpinBox::textFromValue(int tenths) const {
  return QString::fromStdString(gamma_text(tenths));
}

// Text that cannot be parsed leaves the current value in place.
int GammaSpinBox::valueFromText(const QString& text) const {
  return parse_gamma_tenths(text.toStdString()).value_or(value());
}

// An empty field and a lone point have to pass as Intermediate, because Invalid makes the spin box
// refuse the keystroke and the user could then neither clear the field nor start with a point.
QValidator::State GammaSpinBox::validate(QString& text, int&) const {
  if (text.isEmpty() || text == ".") return QValidator::Intermediate;
  return parse_gamma_tenths(text.toStdString()) ? QValidator::Acceptable : QValidator::Invalid;
}

// CompressionPrefsDialog

CompressionPrefsDialog::CompressionPrefsDialog(QWidget* parent) : QDialog(parent) {}

// Called last by each derived constructor: it takes the finished content, and the fixed size is
// computed from the size hint, which would miss anything added later.
void CompressionPrefsDialog::finish_layout(QLayout* content) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
  QPushButton* defaults = buttons->addButton("Defaults", QDialogButtonBox::ResetRole);
  defaults->setObjectName("3");
  // Otherwise Defaults would become the default button on getting the focus, and Enter would reset
  // the form.
  defaults->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &CompressionPrefsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CompressionPrefsDialog::reject);
  // ResetRole neither accepts nor rejects, so the dialog stays open and the defaults are only
  // shown until OK stores them.
  connect(defaults, &QPushButton::clicked, this, [this] { load_defaults(); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(content);
  layout->addWidget(buttons);
  setFixedSize(sizeHint());
}

// The number given here must be the one check reports in FieldError::control, as accept looks the
// field up by this name.
QLineEdit* CompressionPrefsDialog::add_edit(int id, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::number(id));
  edit->setMaximumWidth(edit->fontMetrics().averageCharWidth() * 8 + 12);
  return edit;
}

// Couples a slider to an edit in both directions. Dragging writes the position into the edit at
// once; typing moves the slider only on editingFinished, that is on Enter or when the focus
// leaves, so half-typed numbers do not make it jump. The edit stays the authority: form reads the
// text and never the slider.
QSlider* CompressionPrefsDialog::add_coupled_slider(int id, QLineEdit* edit, int min, int max,
                                                    int ticks) {
  auto* slider = new QSlider(Qt::Horizontal, edit->parentWidget());
  slider->setObjectName(QString::number(id));
  slider->setRange(min, max);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(ticks);
  slider->setMinimumWidth(180);
  connect(slider, &QSlider::valueChanged, edit,
          [edit](int position) { edit->setText(QString::number(position)); });
  connect(edit, &QLineEdit::editingFinished, slider, [slider, edit, min, max] {
    // Without the block, typing 150 next to a 20 to 100 slider could move the slider, whose
    // valueChanged would then replace the text with a number in range, and check would not see
    // what was typed.
    const QSignalBlocker quiet(slider); // the edit keeps what was typed
    slider->setValue(slider_position(text_of(edit), min, max, slider->value()));
  });
  return slider;
}

QCheckBox* CompressionPrefsDialog::add_check(int id, const QString& text, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::number(id));
  return box;
}

QRadioButton* CompressionPrefsDialog::add_radio(int id, const QString& text, QWidget* parent) {
  auto* button = new QRadioButton(text, parent);
  button->setObjectName(QString::number(id));
  return button;
}

// On an error from check this shows the message and puts the cursor in the field concerned, with
// its text selected for overtyping. The dialog stays open and nothing is stored.
void CompressionPrefsDialog::accept() {
  if (const std::optional<FieldError> error = check()) {
    QMessageBox box(QMessageBox::Warning, "Orvex", QString::fromStdString(error->message),
                    QMessageBox::Ok, this);
    box.setObjectName("range_message");
    box.exec();
    if (auto* edit = findChild<QLineEdit*>(QString::number(error->control))) {
      edit->setFocus();
      edit->selectAll();
    } else if (auto* spin = findChild<QSpinBox*>(QString::number(error->control))) {
      spin->setFocus();
      spin->selectAll();
    }
    return;
  }
  // Stored before closing, so the settings are up to date when exec returns to the caller.
  store();
  QDialog::accept();
}

// Dialog 148

CColorDocPrefsDlg::CColorDocPrefsDlg(ConversionSettings& s, QWidget* parent)
    : CompressionPrefsDialog(parent), settings(s) {
  setObjectName("color_prefs_dialog");
  setWindowTitle("Color Document Compression Preferences ");

  auto* separation = new QGroupBox("Text and background separation", this);
  filter_level = add_edit(color::kFilterLevel.control, separation);
  filter_slider = add_coupled_slider(1036, filter_level, -200, 200, 50);
  split_level = add_edit(color::kMaskSplitLevel.control, separation);
  split_slider = add_coupled_slider(1037, split_level, 0, 255, 32);
  no_color = add_check(1033, "No Color Filter", separation);
  no_size = add_check(1034, "No size filter", separation);
  no_inversion = add_check(1035, "No inversion filter", separation);
  auto* sep = new QGridLayout(separation);
  sep->addWidget(label("Filter level", separation), 0, 0);
  sep->addWidget(filter_slider, 0, 1);
  sep->addWidget(filter_level, 0, 2);
  sep->addWidget(label("Mask split level", separation), 1, 0);
  sep->addWidget(split_slider, 1, 1);
  sep->addWidget(split_level, 1, 2);
  auto* filters = new QHBoxLayout;
  filters->addWidget(no_color);
  filters->addWidget(no_size);
  filters->addWidget(no_inversion);
  sep->addLayout(filters, 2, 0, 1, 3);

  auto* encoding = new QGroupBox("Encoding", this);
  gamma = new GammaSpinBox(encoding);
  gamma->setObjectName("1052");
  quality = add_edit(color::kBackgroundQuality.control, encoding);
  quality_slider = add_coupled_slider(1045, quality, 20, 100, 10);
  lossless = add_check(1042, "Lossless mask", encoding);
  no_thickening = add_check(1043, "No character thickening", encoding);
  aggressive = add_check(1051, "Aggressive mask", encoding);
  // The two mask options exclude each other but may both be off, which radio buttons would not
  // offer. Clearing the other box emits toggled(false), which its handler ignores, so the pair
  // cannot loop.
  connect(lossless, &QCheckBox::toggled, this, [this](bool on) {
    if (on) aggressive->setChecked(false);
  });
  connect(aggressive, &QCheckBox::toggled, this, [this](bool on) {
    if (on) lossless->setChecked(false);
  });
  auto* enc = new QGridLayout(encoding);
  auto* gamma_label = label("Gamma", encoding);
  gamma_label->setObjectName("1048");
  enc->addWidget(gamma_label, 0, 0);
  enc->addWidget(gamma, 0, 2);
  enc->addWidget(label("Background quality", encoding), 1, 0);
  enc->addWidget(quality_slider, 1, 1);
  enc->addWidget(quality, 1, 2);
  auto* flags = new QHBoxLayout;
  flags->addWidget(lossless);
  flags->addWidget(no_thickening);
  flags->addWidget(aggressive);
  enc->addLayout(flags, 2, 0, 1, 3);

  auto* resolution = new QGroupBox("Resolution (dpi)", this);
  document_dpi = add_edit(color::kDocumentDpi.control, resolution);
  automatic = add_check(1040, "Automatic", resolution);
  text_color_dpi = add_edit(color::kTextColorDpi.control, resolution);
  background_dpi = add_edit(color::kBackgroundDpi.control, resolution);
  auto* res = new QGridLayout(resolution);
  res->addWidget(label("Document :", resolution), 0, 0);
  res->addWidget(document_dpi, 0, 1);
  res->addWidget(automatic, 0, 2);
  res->addWidget(label("Text color :", resolution), 1, 0);
  res->addWidget(text_color_dpi, 1, 1);
  res->addWidget(label("Background :", resolution), 2, 0);
  res->addWidget(background_dpi, 2, 1);
  res->setColumnStretch(3, 1);

  auto* content = new QVBoxLayout;
  content->addWidget(separation);
  content->addWidget(encoding);
  content->addWidget(resolution);
  show_form(load_color_form(settings));
  finish_layout(content);
}

// Numbers are passed on as typed text, unparsed, so that check can judge them and name the field
// at fault; gamma alone is a number already, kept in range by its spin box.
ColorDocumentForm CColorDocPrefsDlg::form() const {
  ColorDocumentForm f;
  f.filter_level = text_of(filter_level);
  f.mask_split_level = text_of(split_level);
  f.no_color_filter = no_color->isChecked();
  f.no_size_filter = no_size->isChecked();
  f.no_inversion_filter = no_inversion->isChecked();
  f.document_dpi = text_of(document_dpi);
  f.automatic_resolution = automatic->isChecked();
  f.gamma_tenths = gamma->value();
  f.background_quality = text_of(quality);
  f.lossless_mask = lossless->isChecked();
  f.no_thickening = no_thickening->isChecked();
  f.aggressive_mask = aggressive->isChecked();
  f.text_color_dpi = text_of(text_color_dpi);
  f.background_dpi = text_of(background_dpi);
  return f;
}

void CColorDocPrefsDlg::show_form(const ColorDocumentForm& f) {
  set_text(filter_level, f.filter_level);
  set_text(split_level, f.mask_split_level);
  set_text(document_dpi, f.document_dpi);
  set_text(quality, f.background_quality);
  set_text(text_color_dpi, f.text_color_dpi);
  set_text(background_dpi, f.background_dpi);
  // The sliders are derived from the texts set above, with their signals blocked: a quality of 150
  // would leave its slider at 100 or less, and the signal could then overwrite the text.
  for (auto [slider, edit] :
       {std::pair{filter_slider, filter_level}, std::pair{split_slider, split_level},
        std::pair{quality_slider, quality}}) {
    const QSignalBlocker quiet(slider);
    slider->setValue(slider_position(text_of(edit), slider->minimum(), slider->maximum(), 0));
  }
  no_color->setChecked(f.no_color_filter);
  no_size->setChecked(f.no_size_filter);
  no_inversion->setChecked(f.no_inversion_filter);
  automatic->setChecked(f.automatic_resolution);
  gamma->setValue(f.gamma_tenths);
  // Both at once without the exclusion clearing one of them.
  const QSignalBlocker quiet_lossless(lossless), quiet_aggressive(aggressive);
  lossless->setChecked(f.lossless_mask);
  no_thickening->setChecked(f.no_thickening);
  aggressive->setChecked(f.aggressive_mask);
}

std::optional<FieldError> CColorDocPrefsDlg::check() const {
  return check_color_form(form());
}

void CColorDocPrefsDlg::store() {
  store_color_form(form(), settings);
}

// The current form is passed in, so the result can depend on what is on screen. The settings
// change only if OK follows.
void CColorDocPrefsDlg::load_defaults() {
  show_form(color_defaults(form()));
}

// Dialog 149

CPhotoPrefsDlg::CPhotoPrefsDlg(PhotoSettings& s, QWidget* parent)
    : CompressionPrefsDialog(parent), settings(s) {
  setObjectName("photo_prefs_dialog");
  setWindowTitle("Photo Compression Preferences");

  auto* encoding = new QGroupBox("Encoding", this);
  quality = add_edit(photo::kQuality.control, encoding);
  quality_slider = add_coupled_slider(1056, quality, 20, 100, photo::kQualityTicks);
  gamma = add_edit(photo::kTargetGammaEdit, encoding);
  // Built by hand instead of with add_coupled_slider, which writes the bare position: here
  // position 22 has to appear as a gamma of 2.2, so text and slider are converted by gamma_text
  // and parse_gamma_tenths.
  gamma_slider = new QSlider(Qt::Horizontal, encoding);
  gamma_slider->setObjectName("1057");
  gamma_slider->setRange(kMinGammaTenths, kMaxGammaTenths);
  gamma_slider->setTickPosition(QSlider::TicksBelow);
  gamma_slider->setTickInterval(photo::kGammaTicks);
  connect(gamma_slider, &QSlider::valueChanged, gamma,
          [this](int tenths) { gamma->setText(QString::fromStdString(gamma_text(tenths))); });
  connect(gamma, &QLineEdit::editingFinished, gamma_slider, [this] {
    const QSignalBlocker quiet(gamma_slider);
    // Text that is no gamma leaves the slider where it was, while the edit keeps it for check to
    // judge.
    gamma_slider->setValue(parse_gamma_tenths(text_of(gamma)).value_or(gamma_slider->value()));
  });
  auto* enc = new QGridLayout(encoding);
  enc->addWidget(label("Image quality", encoding), 0, 0);
  enc->addWidget(quality_slider, 0, 1);
  enc->addWidget(quality, 0, 2);
  enc->addWidget(label("Target gamma", encoding), 1, 0);
  enc->addWidget(gamma_slider, 1, 1);
  enc->addWidget(gamma, 1, 2);

  auto* colors = new QGroupBox("Colors", this);
  // Radio buttons with the same parent exclude each other, so the group box also does the work of
  // a button group.
  default_colors = add_radio(1059, "Default", colors);
  full = add_radio(1054, "Full color encoding", colors);
  half = add_radio(1053, "Half color encoding", colors);
  eliminate = add_radio(1055, "Eliminate all colors", colors);
  auto* col = new QVBoxLayout(colors);
  for (QRadioButton* button : {default_colors, full, half, eliminate}) col->addWidget(button);

  auto* content = new QVBoxLayout;
  content->addWidget(encoding);
  content->addWidget(colors);
  show_form(load_photo_form(settings));
  finish_layout(content);
}

PhotoForm CPhotoPrefsDlg::form() const {
  PhotoForm f;
  f.quality = text_of(quality);
  f.target_gamma = text_of(gamma);
  // Default is the answer when none of the other three is checked.
  f.colors = full->isChecked()        ? PhotoForm::FullColor
             : half->isChecked()      ? PhotoForm::HalfColor
             : eliminate->isChecked() ? PhotoForm::EliminateColors
                                      : PhotoForm::Default;
  return f;
}

void CPhotoPrefsDlg::show_form(const PhotoForm& f) {
  set_text(quality, f.quality);
  set_text(gamma, f.target_gamma);
  {
    // Both sliders follow the new texts silently; a signal would write the position back over the
    // text just set.
    const QSignalBlocker quiet_quality(quality_slider), quiet_gamma(gamma_slider);
    quality_slider->setValue(slider_position(f.quality, 20, 100, quality_slider->value()));
    gamma_slider->setValue(parse_gamma_tenths(f.target_gamma).value_or(gamma_slider->value()));
  }
  // Indexed by the form's colors value, so the order here has to match the numbering of
  // PhotoForm's choices. Checking one button unchecks its siblings.
  QRadioButton* chosen[] = {default_colors, full, half, eliminate};
  chosen[f.colors]->setChecked(true);
}

std::optional<FieldError> CPhotoPrefsDlg::check() const {
  return check_photo_form(form());
}

void CPhotoPrefsDlg::store() {
  store_photo_form(form(), settings);
}

// Unlike in the colour dialog, the defaults take nothing from the current entries: the whole form
// is replaced.
void CPhotoPrefsDlg::load_defaults() {
  show_form(photo_defaults());
}

// Dialog 159

CBWPrefsDlg::CBWPrefsDlg(ConversionSettings& s, QWidget* parent)
    : CompressionPrefsDialog(parent), settings(s) {
  setObjectName("bw_prefs_dialog");
  setWindowTitle("Black & White Compression Preferences");

  auto* encoding = new QGroupBox("Encoding", this);
  lossless = add_radio(1080, "Lossless Encoding", encoding);
  lossy = add_radio(1081, "Lossy Encoding", encoding);
  aggressive = add_radio(1082, "Agressive Encoding", encoding);
  auto* enc = new QVBoxLayout(encoding);
  for (QRadioButton* button : {lossless, lossy, aggressive}) enc->addWidget(button);

  resolution = add_edit(black_and_white::kResolution.control, this);
  auto* res = new QHBoxLayout;
  res->addWidget(label("Document Resolution :", this));
  res->addWidget(resolution);
  res->addStretch();

  auto* content = new QVBoxLayout;
  content->addWidget(encoding);
  content->addLayout(res);
  show_form(load_black_and_white_form(settings));
  finish_layout(content);
}

BlackAndWhiteForm CBWPrefsDlg::form() const {
  BlackAndWhiteForm f;
  // Lossy is the fallback when neither of the other two is checked.
  f.encoding = lossless->isChecked()     ? BlackAndWhiteForm::Lossless
               : aggressive->isChecked() ? BlackAndWhiteForm::Aggressive
                                         : BlackAndWhiteForm::Lossy;
  f.resolution = text_of(resolution);
  return f;
}

void CBWPrefsDlg::show_form(const BlackAndWhiteForm& f) {
  // Indexed by the encoding value: the order must match the numbering in BlackAndWhiteForm, or a
  // loaded setting would show as a different one.
  QRadioButton* chosen[] = {lossless, lossy, aggressive};
  chosen[f.encoding]->setChecked(true);
  set_text(resolution, f.resolution);
}

std::optional<FieldError> CBWPrefsDlg::check() const {
  return check_black_and_white_form(form());
}

// Reads the widgets afresh through form. accept calls it straight after check has passed, so the
// values are the ones just checked.
void CBWPrefsDlg::store() {
  store_black_and_white_form(form(), settings);
}

void CBWPrefsDlg::load_defaults() {
  show_form(black_and_white_defaults());
}

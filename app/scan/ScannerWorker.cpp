/*
 * Drives one scanner through the SANE C interface and turns its answers into the program's own
 * options, bitmaps and messages. open_device stores the handle that the other calls use; scan then
 * applies the settings, takes pages from read_image and closes the device, so a further scan needs
 * a new open_device. The handle is replaced only under handle_lock, because cancel may come from
 * another thread. cancel_requested is the flag the scan loops poll, and only open_device clears
 * it.
 */
#include "ScannerWorker.h"

#include "core/GException.h"
#include "model/ScannedImage.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cstring>

namespace {

// Larger option values than this are not read (no real option is near it).
constexpr SANE_Int kLargestOption = 65536;
// Bytes asked of the device per read.
constexpr SANE_Int kReadSize = 256 * 1024;

QString status_text(SANE_Status status) {
  return QString::fromUtf8(sane_strstatus(status));
}

QString text_of(SANE_String_Const text) {
  return text ? QString::fromUtf8(text) : QString();
}

// A unit outside this list becomes None, so the option itself is still listed.
scan::OptionUnit unit_of(SANE_Unit unit) {
  switch (unit) {
  case SANE_UNIT_PIXEL:
    return scan::OptionUnit::Pixel;
  case SANE_UNIT_BIT:
    return scan::OptionUnit::Bit;
  case SANE_UNIT_MM:
    return scan::OptionUnit::Millimetre;
  case SANE_UNIT_DPI:
    return scan::OptionUnit::Dpi;
  case SANE_UNIT_PERCENT:
    return scan::OptionUnit::Percent;
  case SANE_UNIT_MICROSECOND:
    return scan::OptionUnit::Microsecond;
  default:
    return scan::OptionUnit::None;
  }
}

// Throws instead of falling back to a guessed layout; read_image catches it and passes the message
// on.
scan::FrameFormat frame_format(SANE_Frame frame) {
  switch (frame) {
  case SANE_FRAME_RGB:
    return scan::FrameFormat::Rgb;
  case SANE_FRAME_RED:
    return scan::FrameFormat::Red;
  case SANE_FRAME_GREEN:
    return scan::FrameFormat::Green;
  case SANE_FRAME_BLUE:
    return scan::FrameFormat::Blue;
  case SANE_FRAME_GRAY:
    return scan::FrameFormat::Gray;
  default:
    throw GException(GErrorKind::Unsupported, "The scanner sends its image in a form that "
                                              "cannot be read.");
  }
}

// SANE fixed-point words carry 16 fraction bits: the word 4915200 is 75.0. Other words are taken
// as whole numbers.
double number_of(const SANE_Option_Descriptor& d, SANE_Word word) {
  return d.type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

} // namespace

// Covers a device that was opened but never scanned; after a scan the handle is already null and
// this does nothing.
ScannerWorker::~ScannerWorker() {
  close_device();
}

bool ScannerWorker::start_session() {
  SANE_Int version = 0;
  return sane_init(&version, nullptr) == SANE_STATUS_GOOD;
}

void ScannerWorker::end_session() {
  sane_exit();
}

std::vector<ScanDevice> ScannerWorker::list_devices() {
  std::vector<ScanDevice> devices;
  const SANE_Device** list = nullptr;
  // SANE_FALSE asks for network scanners as well as local ones. A failed call gives the same empty
  // list as no scanner.
  if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return devices;
  // The array ends with a null pointer and belongs to SANE, which may replace it at the next
  // listing, so the strings are copied.
  for (int i = 0; list[i]; ++i) {
    const SANE_Device* d = list[i];
    // The name is what sane_open needs, so an entry without one could not be opened.
    if (!d->name || !*d->name) continue;
    QStringList words;
    for (SANE_String_Const w : {d->vendor, d->model, d->type})
      if (w && *w) words << QString::fromUtf8(w);
    devices.push_back({QString::fromUtf8(d->name), words.join(' ')});
  }
  return devices;
}

bool ScannerWorker::open_device(const QString& device, std::vector<scan::ScanOption>& options,
                                QString& error) {
  // Only one handle is kept, so a device still open has to be closed before the new handle takes
  // its place.
  close_device();
  cancel_requested = false;
  QString name = device;
  if (name.isEmpty()) {
    const std::vector<ScanDevice> devices = list_devices();
    if (devices.empty()) {
      error = "No scanner was found.";
      return false;
    }
    name = devices.front().name;
  }
  SANE_Handle opened = nullptr;
  // Opening may be slow and runs outside the lock, so cancel need not wait for it. A cancel in
  // that time finds a null handle and just sets the flag, which scan sees before its first page.
  const SANE_Status status = sane_open(name.toUtf8().constData(), &opened);
  if (status != SANE_STATUS_GOOD || !opened) {
    error = QString("The scanner %1 could not be opened: %2").arg(name, status_text(status));
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(handle_lock);
    handle = opened;
  }
  opened_name = name;
  // Needs the stored handle. If the options cannot be read the list is empty, but the device still
  // counts as open.
  options = read_options();
  return true;
}

// May be called repeatedly. The lock is held until the handle is null, so cancel cannot use a
// handle that has just been closed.
void ScannerWorker::close_device() {
  std::lock_guard<std::mutex> guard(handle_lock);
  if (!handle) return;
  sane_cancel(handle);
  sane_close(handle);
  handle = nullptr;
}

void ScannerWorker::cancel() {
  // Set before waiting for the lock, so the read loop can stop even while another thread holds it.
  cancel_requested = true;
  std::lock_guard<std::mutex> guard(handle_lock);
  // Allowed while another thread reads: the read then ends as cancelled.
  if (handle) sane_cancel(handle);
}

// Asks the device afresh on each call, since setting one option can change the values and the
// active state of others.
std::vector<scan::ScanOption> ScannerWorker::read_options() {
  std::vector<scan::ScanOption> options;
  SANE_Int count = 0;
  // Option 0 holds the number of options, itself included: a count of 5 means options 1 to 4
  // follow.
  if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
    return options;
  for (SANE_Int i = 1; i < count && i < 10000; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
    // Groups are headings and buttons are actions; neither has a value to show or set.
    if (!d || !d->name || !*d->name || d->type == SANE_TYPE_GROUP || d->type == SANE_TYPE_BUTTON)
      continue;
    scan::ScanOption o;
    o.name = d->name;
    o.title = d->title ? d->title : d->name;
    o.unit = unit_of(d->unit);
    o.active = SANE_OPTION_IS_ACTIVE(d->cap);
    o.settable = SANE_OPTION_IS_SETTABLE(d->cap);
    switch (d->type) {
    case SANE_TYPE_BOOL:
      o.type = scan::OptionType::Bool;
      break;
    case SANE_TYPE_INT:
      o.type = scan::OptionType::Int;
      break;
    case SANE_TYPE_FIXED:
      o.type = scan::OptionType::Fixed;
      break;
    case SANE_TYPE_STRING:
      o.type = scan::OptionType::String;
      break;
    default:
      break;
    }
    // The constraint members share a union, so the constraint type and the value type are both
    // checked before a member is read.
    const bool numeric = d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED;
    if (d->constraint_type == SANE_CONSTRAINT_RANGE && numeric && d->constraint.range) {
      o.constraint = scan::OptionConstraint::Range;
      o.min = number_of(*d, d->constraint.range->min);
      o.max = number_of(*d, d->constraint.range->max);
      o.quant = number_of(*d, d->constraint.range->quant);
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && numeric &&
               d->constraint.word_list) {
      o.constraint = scan::OptionConstraint::NumberList;
      // The first word is the length of the list: {3, 75, 150, 300} gives the three numbers at
      // positions 1 to 3.
      const SANE_Int n = std::min<SANE_Int>(d->constraint.word_list[0], 1000);
      for (SANE_Int k = 1; k <= n; ++k)
        o.numbers.push_back(number_of(*d, d->constraint.word_list[k]));
    } else if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->type == SANE_TYPE_STRING &&
               d->constraint.string_list) {
      o.constraint = scan::OptionConstraint::StringList;
      for (int k = 0; d->constraint.string_list[k] && k < 1000; ++k)
        o.strings.push_back(d->constraint.string_list[k]);
    }
    // The value: the first word of a number, a string up to its size.
    if (o.active && o.type != scan::OptionType::Other && d->size > 0 && d->size <= kLargestOption) {
      // The extra byte stays zero, so a string that fills its whole size still ends inside the
      // buffer.
      std::vector<char> value(static_cast<std::size_t>(d->size) + 1, 0);
      if (sane_control_option(handle, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) ==
          SANE_STATUS_GOOD) {
        if (o.type == scan::OptionType::String) {
          o.text.assign(value.data(), strnlen(value.data(), static_cast<std::size_t>(d->size)));
        } else if (d->size >= static_cast<SANE_Int>(sizeof(SANE_Word))) {
          SANE_Word word;
          std::memcpy(&word, value.data(), sizeof word);
          o.number = number_of(*d, word);
        }
      }
    }
    options.push_back(std::move(o));
  }
  return options;
}

// Finds the option by name among the device's current descriptors. Settings that do not apply
// count as success; a refusal by the device fills `error` and returns false.
bool ScannerWorker::set_option(const scan::OptionValue& value, QString& error) {
  SANE_Int count = 0;
  if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
    return false;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
    if (!d || !d->name || value.name != d->name) continue;
    // An option the device switched off for the chosen mode is left alone.
    if (!SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap)) return true;
    if (d->size <= 0 || d->size > kLargestOption) return true;
    std::vector<char> buffer(static_cast<std::size_t>(d->size), 0);
    if (d->type == SANE_TYPE_STRING) {
      // At most size - 1 bytes are copied into the zeroed buffer, so the terminator remains: with
      // size 8, a ten-byte value keeps its first seven.
      std::memcpy(buffer.data(), value.text.data(), std::min(value.text.size(), buffer.size() - 1));
    } else if (d->size >= static_cast<SANE_Int>(sizeof(SANE_Word))) {
      // SANE_FIX turns 215.9 into the word 14149222; for the other types the cast drops any
      // fraction.
      const SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(value.number)
                                                        : static_cast<SANE_Word>(value.number);
      // A number for an array option goes into every element.
      for (std::size_t at = 0; at + sizeof word <= buffer.size(); at += sizeof word)
        std::memcpy(buffer.data() + at, &word, sizeof word);
    } else {
      return true;
    }
    SANE_Int info = 0;
    const SANE_Status status =
        sane_control_option(handle, i, SANE_ACTION_SET_VALUE, buffer.data(), &info);
    if (status != SANE_STATUS_GOOD) {
      error = QString("The scanner refused the setting \"%1\": %2")
                  .arg(text_of(d->title), status_text(status));
      return false;
    }
    return true;
  }
  return true; // the device has no such option
}

// Gives the value the device reports now, which may differ from the one requested; 0 when no
// active resolution is found.
double ScannerWorker::resolution() {
  for (const scan::ScanOption& o : read_options())
    if (o.name == scan::kResolutionOption && o.active && o.number > 0) return o.number;
  return 0;
}

QString ScannerWorker::scan(const scan::ScanSettings& settings,
                            const std::function<void(const QByteArray&)>& image,
                            const std::function<void(int, int)>& progress) {
  if (!handle) return "The scanner is not open.";
  QString error;
  // The caller's order matters: an earlier value, such as the source, can switch later options on
  // or off. The first refusal ends the scan before any page.
  for (const scan::OptionValue& value : settings) {
    if (!set_option(value, error)) {
      close_device();
      return error;
    }
  }
  bool feeder = false;
  // Read after the settings are made, so that the source actually in force decides whether more
  // pages are fetched.
  for (const scan::ScanOption& o : read_options())
    if (o.name == scan::kSourceOption && o.active) feeder = scan::is_feeder_source(o.text);
  const double dpi = resolution();

  // A feeder's pages come until it is empty; a flatbed gives one image
  // (starting again would scan the glass again without end).
  for (int page = 1; !cancel_requested; ++page) {
    QByteArray bitmap;
    const int status = read_image(page, dpi, bitmap, error, progress);
    // Running empty is the normal end after a page: three sheets end at page 4. On page 1 it falls
    // through and is reported as an error.
    if (status == SANE_STATUS_NO_DOCS && feeder && page > 1) break;
    // The flag is tested too, since a cancel may come after the last read; the finished image is
    // then dropped.
    if (status == SANE_STATUS_CANCELLED || cancel_requested) break;
    if (status != SANE_STATUS_GOOD || bitmap.isEmpty()) {
      // A message set by read_image says more than the bare status, so it is kept.
      if (error.isEmpty()) error = status_text(static_cast<SANE_Status>(status));
      break;
    }
    image(bitmap);
    if (!feeder) break;
  }
  close_device();
  return cancel_requested ? QString() : error;
}

// Each frame has its own sane_start and is read to its end; a device that sends red, green and
// blue separately takes three rounds for one page.
int ScannerWorker::read_image(int page, double dpi, QByteArray& bitmap, QString& error,
                              const std::function<void(int, int)>& progress) {
  scan::ScannedImageBuilder builder;
  std::vector<unsigned char> buffer(kReadSize);
  try {
    while (!builder.complete()) {
      SANE_Status status = sane_start(handle);
      if (status != SANE_STATUS_GOOD) return status;
      SANE_Parameters p;
      // SANE guarantees exact parameters only after sane_start; before it they are estimates.
      status = sane_get_parameters(handle, &p);
      if (status != SANE_STATUS_GOOD) return status;
      builder.begin_frame({frame_format(p.format), p.last_frame != SANE_FALSE, p.bytes_per_line,
                           p.pixels_per_line, p.lines, p.depth});
      // A line count that is not positive means the length is unknown; `expected` is then 0 and
      // the percentage stays -1.
      const long long expected =
          p.lines > 0 ? static_cast<long long>(p.lines) * p.bytes_per_line : 0;
      long long received = 0;
      int shown = -1;
      for (;;) {
        if (cancel_requested) return SANE_STATUS_CANCELLED;
        SANE_Int length = 0;
        status = sane_read(handle, buffer.data(), kReadSize, &length);
        // Marks the end of this frame, not of the page; the outer loop decides whether another
        // follows.
        if (status == SANE_STATUS_EOF) break;
        if (status != SANE_STATUS_GOOD) return status;
        // Checked before the cast to an unsigned size, where a negative length would become huge.
        if (length < 0 || length > kReadSize) return SANE_STATUS_IO_ERROR;
        builder.add_data(buffer.data(), static_cast<std::size_t>(length));
        received += length;
        // With 3300 lines of 2550 bytes, 8415000 are expected; after eight full reads, 2097152
        // bytes, this gives 24.
        const int percent =
            expected > 0 ? static_cast<int>(std::min(100LL, received * 100 / expected)) : -1;
        // Reports changes only, at most 101 per frame. As `shown` starts at -1, a frame of unknown
        // length reports nothing.
        if (percent != shown) {
          shown = percent;
          progress(page, percent);
        }
      }
      builder.end_frame();
    }
    const std::vector<unsigned char> packed = builder.packed_bitmap(dpi);
    // Copies the bytes, because `packed` ends with this block.
    bitmap = QByteArray(reinterpret_cast<const char*>(packed.data()),
                        static_cast<qsizetype>(packed.size()));
    return SANE_STATUS_GOOD;
  } catch (const GException& e) {
    // `bitmap` is assigned last, so it is still untouched when an exception from the frame
    // handling arrives here.
    error = QString::fromUtf8(e.get_message());
    return SANE_STATUS_INVAL;
  }
}

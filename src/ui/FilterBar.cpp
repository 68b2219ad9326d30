/*
 * Builds the filter bar's pickers, speed and zone lists and Filtering button, keeps the two speed
 * boxes to digits, and turns a Filtering click into a range selection on the data module. The
 * constructor lays out the widgets, installs this widget as key filter on both speed boxes and
 * wires their text changes to the refill handlers. ButtonFilteringClick and ButtonPOIClick do
 * nothing until SetDataModule has given a data module. Each of them applies its selection through
 * the data module, records whether the range filter is on, updates the button through
 * ShowFilterPicture and then calls SelectionApplied, if set.
 */
#include "ui/FilterBar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QToolButton>

#include "store/DataModuleGeolark.h"
#include "ui/Accessibility.h"
#include "ui/Icons.h"
#include "ui/Translations.h"

namespace geolark {

// Splits the log value into calendar parts and rebuilds them as a Qt date and time; FromQDateTime
// goes the other way.
QDateTime ToQDateTime(DateTime value) {
  const DateParts p = DecodeDateTime(value);
  return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

// Seconds are the finest unit carried: any milliseconds of the Qt time are dropped.
DateTime FromQDateTime(const QDate& date, const QTime& time) {
  return EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                        time.second());
}

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption) {
  auto* l = new QLabel(QString::fromUtf8(caption), parent);
  l->setObjectName(QString::fromLatin1(name));
  MarkKind(l, TextKind::Label);
  return l;
}

QLabel* MakePicture(QWidget* parent, const char* name, const char* kind, const char* hint) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setPixmap(SmallPicture(kind));
  MarkKind(l, TextKind::Image);
  // An empty hint leaves the picture without a hint; the test reads only the first character.
  if (*hint) SetHint(l, QString::fromUtf8(hint));
  return l;
}

// Serves both the date and the time pickers, since both Qt types take a display format.
template <typename T>
T* MakePicker(QWidget* parent, const char* name, const char* format, const char* hint) {
  auto* p = new T(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setDisplayFormat(QString::fromLatin1(format));
  MarkKind(p, TextKind::Picker);
  SetHint(p, QString::fromUtf8(hint));
  return p;
}

QComboBox* MakeCombo(QWidget* parent, const char* name, const char* hint, bool editable) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setEditable(editable);
  // Typed text stays in the edit and never becomes a new list item.
  if (editable) c->setInsertPolicy(QComboBox::NoInsert);
  MarkKind(c, TextKind::ComboBox);
  SetHint(c, QString::fromUtf8(hint));
  return c;
}

// True only when the whole text parses as an int: empty text, or a value beyond the 32-bit range
// such as 3000000000, fails.
bool IsInt32Text(const QString& text) {
  bool ok = false;
  text.toInt(&ok);
  return ok;
}

}  // namespace

TFilterBar::TFilterBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sPanel4"));
  // The fixed height fits the 60-pixel Filtering button inside the row's 4-pixel top and bottom
  // margins.
  setFixedHeight(70);

  LabelFrom = MakeLabel(this, "LabelFrom", ">=");
  LabelTo = MakeLabel(this, "LabelTo", "<=");
  DatePickerStart = MakePicker<QDateEdit>(this, "DatePickerStart", "yyyy/MM/dd", "Date Start");
  TimePickerStart = MakePicker<QTimeEdit>(this, "TimePickerStart", "HH:mm:ss", "Time Satrt");
  DatePickerEnd = MakePicker<QDateEdit>(this, "DatePickerEnd", "yyyy/MM/dd", "Date End");
  TimePickerEnd = MakePicker<QTimeEdit>(this, "TimePickerEnd", "HH:mm:ss", "Time End");
  for (QDateEdit* d : {DatePickerStart, DatePickerEnd}) {
    d->setCalendarPopup(true);
    d->setMinimumDate(QDate(1900, 1, 1));
    // Wide enough for a full date in the yyyy/MM/dd format plus 44 pixels beyond the text itself.
    d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00")) + 44);
  }
  // Start and end times default to 00:00:00 and 23:59:59, so the default range spans whole days.
  TimePickerStart->setTime(QTime(0, 0, 0));
  TimePickerEnd->setTime(QTime(23, 59, 59));
  Image4 = MakePicture(this, "Image4", "calendar", "");
  MarkDecorative(Image4);
  Label1 = MakeLabel(this, "Label1", ">=");
  Label29 = MakeLabel(this, "Label29", "<=");
  ComboBoxSpeedOver = MakeCombo(this, "ComboBoxSpeedOver", "Speed Over", true);
  ComboBoxSpeedLower = MakeCombo(this, "ComboBoxSpeedLower", "Speed Lower", true);
  // Both lists get 21 steps of 10, the over box rising 0..200 and the lower box falling 200..0, so
  // index 0 is "0" in one and "200" in the other: the widest speed range.
  for (int v = 0; v <= 200; v += 10) {
    ComboBoxSpeedOver->addItem(QString::number(v));
    ComboBoxSpeedLower->addItem(QString::number(200 - v));
  }
  ComboBoxSpeedOver->setCurrentIndex(0);
  ComboBoxSpeedLower->setCurrentIndex(0);
  Image5 = MakePicture(this, "Image5", "speed", "");
  MarkDecorative(Image5);
  ImageTimeZone = MakePicture(this, "ImageTimeZone", "clock", "Time Zone");
  ComboBoxTimeZone = MakeCombo(this, "ComboBoxTimeZone", "Time Zone", false);
  // Zones run from 12 down to -12; the "0" entry sits at index 12 and becomes current.
  for (int h = 12; h >= -12; --h) ComboBoxTimeZone->addItem(QString::number(h));
  ComboBoxTimeZone->setCurrentIndex(ComboBoxTimeZone->findText(QStringLiteral("0")));
  ImageRecordInterval = MakePicture(this, "ImageRecordInterval", "interval", "Record Interval");
  ComboBoxRecordInterval = MakeCombo(this, "ComboBoxRecordInterval", "Record Interval", false);
  ComboBoxRecordInterval->addItems({"1", "2", "3", "5", "10", "15", "20", "30", "40", "50"});
  ComboBoxRecordInterval->setCurrentIndex(0);

  ButtonFiltering = new QToolButton(this);
  ButtonFiltering->setObjectName(QStringLiteral("ButtonFiltering"));
  ButtonFiltering->setFixedSize(60, 60);
  ButtonFiltering->setIconSize(QSize(52, 52));
  ButtonFiltering->setAutoRaise(true);
  MarkKind(ButtonFiltering, TextKind::Button);
  SetHint(ButtonFiltering, QStringLiteral("Filtering"));
  // Pressed while the range selection is on, so that a screen reader tells its state.
  ButtonFiltering->setCheckable(true);
  // Sets filterPicture_ to 0 and leaves the button unchecked before any click can be handled.
  ShowFilterPicture(0);
  BitButtonSetting = new QToolButton(this);
  BitButtonSetting->setObjectName(QStringLiteral("BitButtonSetting"));
  MarkKind(BitButtonSetting, TextKind::Button);
  SetHint(BitButtonSetting, QStringLiteral("Landmark"));
  // The landmark button exists but stays hidden.
  BitButtonSetting->setVisible(false);

  // Columns 0-2 hold the date-time rows, 3 the calendar picture over both rows, 4-5 the speed
  // rows, 6 the speed picture and 7-8 the time zone and record interval.
  auto* grid = new QGridLayout();
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(4);
  grid->setHorizontalSpacing(6);
  grid->addWidget(LabelFrom, 0, 0);
  grid->addWidget(DatePickerStart, 0, 1);
  grid->addWidget(TimePickerStart, 0, 2);
  grid->addWidget(LabelTo, 1, 0);
  grid->addWidget(DatePickerEnd, 1, 1);
  grid->addWidget(TimePickerEnd, 1, 2);
  grid->addWidget(Image4, 0, 3, 2, 1, Qt::AlignCenter);
  grid->addWidget(Label1, 0, 4);
  grid->addWidget(ComboBoxSpeedOver, 0, 5);
  grid->addWidget(Label29, 1, 4);
  grid->addWidget(ComboBoxSpeedLower, 1, 5);
  grid->addWidget(Image5, 0, 6, 2, 1, Qt::AlignCenter);
  grid->addWidget(ImageTimeZone, 0, 7);
  grid->addWidget(ComboBoxTimeZone, 0, 8);
  grid->addWidget(ImageRecordInterval, 1, 7);
  grid->addWidget(ComboBoxRecordInterval, 1, 8);
  for (QComboBox* c :
       {ComboBoxSpeedOver, ComboBoxSpeedLower, ComboBoxTimeZone, ComboBoxRecordInterval}) {
    c->setMinimumWidth(64);
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->addLayout(grid);
  row->addSpacing(10);
  row->addWidget(ButtonFiltering);
  row->addWidget(BitButtonSetting);
  // The stretch keeps the grid and buttons packed to the left edge.
  row->addStretch(1);

  for (QComboBox* c : {ComboBoxSpeedOver, ComboBoxSpeedLower}) {
    // Keys reach the combo box, which hands them to its line edit past any filter of the edit.
    c->installEventFilter(this);
    c->lineEdit()->installEventFilter(this);
    // Text that comes without keys (pasted, dropped) holds digits only as well.
    c->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), c));
    c->lineEdit()->setAccessibleName(Hint(c));
  }
  connect(ComboBoxSpeedOver, &QComboBox::editTextChanged, this,
          [this] { ComboBoxSpeedOverChange(); });
  connect(ComboBoxSpeedLower, &QComboBox::editTextChanged, this,
          [this] { ComboBoxSpeedLowerChange(); });
  // The button is checkable, so Qt toggles its checked state before this runs; re-applying the
  // stored picture index ties the check back to filterPicture_.
  connect(ButtonFiltering, &QToolButton::clicked, this, [this] {
    ButtonFilteringClick();
    // A click that applied nothing leaves the button as it was.
    ShowFilterPicture(filterPicture_);
  });
}

// Runs for each speed box and for its line edit; returning true swallows the event.
bool TFilterBar::eventFilter(QObject* watched, QEvent* event) {
  // ComboBoxSpeedOverKeyPress, ComboBoxSpeedLowerKeyPress: only digits, Backspace, Tab and Enter
  // reach a speed box; other typed characters are discarded (keys that type nothing pass).
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    // Editing and focus keys pass untouched, so the box can delete, move focus or accept.
    if (k == Qt::Key_Backspace || k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Return ||
        k == Qt::Key_Enter) {
      return false;
    }
    const QString text = key->text();
    // Keys with empty text, such as the arrows, fall through to the base filter.
    if (!text.isEmpty()) {
      for (const QChar c : text) {
        // One non-digit character is enough to discard the whole event.
        if (c < u'0' || c > u'9') return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

namespace {

// A speed box whose text is not a 32-bit integer reads `fallback`, selected, so that the digits
// typed next replace it rather than being added to it.
void RefillSpeedBox(QComboBox* box, const QString& fallback) {
  // Example: the user clears the over box; the empty text fails, "0" is put in and selected.
  // setEditText emits editTextChanged again, and this time the text parses, so the nested call
  // returns at once.
  if (IsInt32Text(box->currentText())) return;
  box->setEditText(fallback);
  box->lineEdit()->selectAll();
}

}  // namespace

void TFilterBar::ComboBoxSpeedOverChange() {
  RefillSpeedBox(ComboBoxSpeedOver, QStringLiteral("0"));
}

void TFilterBar::ComboBoxSpeedLowerChange() {
  RefillSpeedBox(ComboBoxSpeedLower, QStringLiteral("200"));
}

// Only index 1 checks the button; any other value shows the grey, unchecked picture.
void TFilterBar::ShowFilterPicture(int index) {
  filterPicture_ = index;
  ButtonFiltering->setIcon(QIcon(FilterImage(index)));
  ButtonFiltering->setChecked(index == 1);
}

// Only the dates change; the time pickers keep their values.
void TFilterBar::SetDatesToday() {
  const QDate today = QDate::currentDate();
  DatePickerStart->setDate(today);
  DatePickerEnd->setDate(today);
}

void TFilterBar::ShowRange(DateTime start, DateTime end) {
  // A value of 0 or below counts as no time and leaves that pair of pickers as it was.
  if (start > 0) {
    const QDateTime s = ToQDateTime(start);
    DatePickerStart->setDate(s.date());
    TimePickerStart->setTime(s.time());
  }
  if (end > 0) {
    const QDateTime e = ToQDateTime(end);
    DatePickerEnd->setDate(e.date());
    TimePickerEnd->setTime(e.time());
  }
}

void TFilterBar::ButtonFilteringClick() {
  // Without an open, non-empty log nothing is applied, and the constructor's click handler
  // restores the button.
  if (!dm_ || !dm_->CDSGeolark.Active() || dm_->CDSGeolark.IsEmpty()) return;
  const DateTime start = FromQDateTime(DatePickerStart->date(), TimePickerStart->time());
  const DateTime end = FromQDateTime(DatePickerEnd->date(), TimePickerEnd->time());
  // toInt gives 0 for text that does not parse; the refill handlers keep both boxes parseable.
  const int over = ComboBoxSpeedOver->currentText().toInt();
  const int lower = ComboBoxSpeedLower->currentText().toInt();
  dm_->SelectRange(start, end, over, lower);
  ShowFilterPicture(1);
  // The flag is set before SelectionApplied runs, so a listener reading it already sees the range
  // filter on.
  dm_->RangeFilterActive = true;
  if (SelectionApplied) SelectionApplied(true);
}

// Turns the range filter off: the picture returns to 0 and listeners are told that no summary
// refresh is needed.
void TFilterBar::ButtonPOIClick() {
  if (!dm_) return;
  dm_->SelectPointsOfInterest();
  dm_->RangeFilterActive = false;
  ShowFilterPicture(0);
  if (SelectionApplied) SelectionApplied(false);
}

}  // namespace geolark

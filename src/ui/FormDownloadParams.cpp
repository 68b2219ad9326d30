/*
 * Builds the modal parameters dialog with a daylight-saving list and a unit list, and converts
 * between their selections and numbers. SelectSettings preselects both lists before the dialog
 * runs; after it closes, ChosenDayLightSaving and ChosenUnit read the selections back. Each
 * showing reloads the hints from the language file and then centres the dialog over its parent.
 */
#include "ui/FormDownloadParams.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/LanguageFile.h"
#include "app/Settings.h"
#include "store/TextForms.h"
#include "ui/Icons.h"
#include "ui/Translations.h"

namespace geolark {

TFrmParameters::TFrmParameters(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FrmParameters"));
  setWindowTitle(UiText("CaptionParameters", "Parameters"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);

  auto picture = [this](const char* name, const char* kind, const char* hint) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(name));
    l->setPixmap(SmallPicture(kind));
    MarkKind(l, TextKind::Image);
    SetHint(l, QString::fromLatin1(hint));
    return l;
  };
  ImageDayLightSaving = picture("ImageDayLightSaving", "clock", "Daylight Saving time");
  ImageUnit = picture("ImageUnit", "unit", "Unit");

  ComboBoxDaylightSaving = new QComboBox(this);
  ComboBoxDaylightSaving->setObjectName(QStringLiteral("ComboBoxDaylightSaving"));
  // 28 entries from 12 down to -12, with 3.5 and -3.5 among them, and a final empty entry.
  ComboBoxDaylightSaving->addItems(
      {"12", "11", "10", "9",    "8",  "7",  "6",  "5",  "4",  "3.5", "3",   "2",   "1",   "0",
       "-1", "-2", "-3", "-3.5", "-4", "-5", "-6", "-7", "-8", "-9",  "-10", "-11", "-12", ""});
  // Nothing is selected until SelectSettings picks an item.
  ComboBoxDaylightSaving->setCurrentIndex(-1);
  MarkKind(ComboBoxDaylightSaving, TextKind::ComboBox);
  SetHint(ComboBoxDaylightSaving, QStringLiteral("Daylight Saving"));

  ComboBoxUnit = new QComboBox(this);
  ComboBoxUnit->setObjectName(QStringLiteral("ComboBoxUnit"));
  // The units in the user's language; the list's order is their number.
  constexpr const char* kUnitKeys[] = {"UnitMetric", "UnitImperial", "UnitNautical"};
  // Item i is unit number i, so ChosenUnit can return the index as it stands; the unit's own name
  // is the text used when the language lacks the key.
  for (int i = 0; i < 3; ++i) {
    const std::string name(UnitOf(i).name);
    ComboBoxUnit->addItem(UiText(kUnitKeys[i], name.c_str()));
  }
  ComboBoxUnit->setCurrentIndex(0);
  MarkKind(ComboBoxUnit, TextKind::ComboBox);
  SetHint(ComboBoxUnit, QStringLiteral("Unit"));

  sBitBtn1 = new QPushButton(UiText("ButtonOK", "OK"), this);
  sBitBtn1->setObjectName(QStringLiteral("sBitBtn1"));
  sBitBtn1->setDefault(true);
  // Closing is all the button does; nobody reads the result.
  connect(sBitBtn1, &QPushButton::clicked, this, &QDialog::reject);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->setHorizontalSpacing(6);
  grid->addWidget(ImageDayLightSaving, 0, 0);
  grid->addWidget(ComboBoxDaylightSaving, 0, 1);
  grid->addWidget(ImageUnit, 1, 0);
  grid->addWidget(ComboBoxUnit, 1, 1);
  grid->addWidget(sBitBtn1, 2, 1, Qt::AlignRight);
  setMinimumSize(192, 96);
}

void TFrmParameters::SelectSettings(double dayLightSavingTime, int mesureUnit) {
  // Example: -3.5 becomes "-3.5" and selects item 17; a value such as 2.25 matches no item,
  // findText gives -1 and the list shows nothing.
  ComboBoxDaylightSaving->setCurrentIndex(
      ComboBoxDaylightSaving->findText(QString::fromStdString(FloatToText(dayLightSavingTime))));
  // Unit numbers outside the list clear the selection rather than being clamped.
  ComboBoxUnit->setCurrentIndex(mesureUnit >= 0 && mesureUnit < ComboBoxUnit->count() ? mesureUnit
                                                                                      : -1);
}

double TFrmParameters::ChosenDayLightSaving() const {
  double v = 0;
  // The text is empty both with no selection and on the final item, and a failed parse falls back
  // to 0.
  return ParseDecimalText(ComboBoxDaylightSaving->currentText().toStdString(), v) ? v : 0.0;
}

int TFrmParameters::ChosenUnit() const {
  // Gives -1 while nothing is selected, for example after SelectSettings got an out-of-range unit.
  return ComboBoxUnit->currentIndex();
}

void TFrmParameters::showEvent(QShowEvent* event) {
  // Hints load on every show, before the base class shows the dialog; if the language file does
  // not load, the built-in hints stay.
  LoadTranslations();
  QDialog::showEvent(event);
  if (parentWidget()) {
    // The parent's centre minus half the dialog's size gives the top-left corner that centres the
    // dialog.
    move(parentWidget()->geometry().center() - rect().center());
  }
}

void TFrmParameters::LoadTranslations() {
  TLanguageFile file;
  if (LoadLanguageFile(file)) ApplyDialogHints(this, file);
}

}  // namespace geolark

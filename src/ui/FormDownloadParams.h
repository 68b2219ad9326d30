// The parameters dialog: the daylight-saving value and the unit of measure chosen before a
// download. It stores nothing itself; the download reads its two lists when it closes.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace geolark {

class TFrmParameters final : public QDialog {
 public:
  explicit TFrmParameters(QWidget* parent);

  QComboBox* ComboBoxDaylightSaving;
  QComboBox* ComboBoxUnit;
  QLabel* ImageDayLightSaving;
  QLabel* ImageUnit;
  QPushButton* sBitBtn1;

  // Selects the item whose text is the daylight-saving value in its shortest decimal form and
  // the unit by its index; nothing is selected when no item matches.
  void SelectSettings(double dayLightSavingTime, int mesureUnit);
  // The chosen daylight-saving value; 0 when nothing (or the empty item) is selected.
  double ChosenDayLightSaving() const;
  int ChosenUnit() const;

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow: the hints from the language file

 private:
  void LoadTranslations();
};

}  // namespace geolark

#include "ui/PhotoPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/Icons.h"
#include "ui/Translations.h"
#include "ui/mainForm.h"

namespace geolark {

TPhotoPanel::TPhotoPanel(TFrmMain& main, QWidget* parent) : QObject(parent), main_(main) {
  column_ = new QWidget(parent);
  column_->setObjectName(QStringLiteral("sPanel2"));
  column_->setFixedWidth(302);
  const QString background = QStringLiteral("background-color: rgb(240, 251, 255);");

  ImageEnView1 = new QLabel(column_);
  ImageEnView1->setObjectName(QStringLiteral("ImageEnView1"));
  ImageEnView1->setAccessibleName(QStringLiteral("Photo preview"));
  ImageEnView1->setFixedSize(300, 200);
  ImageEnView1->setAlignment(Qt::AlignCenter);
  ImageEnView1->setStyleSheet(background);

  sPanel5 = new QWidget(column_);
  sPanel5->setObjectName(QStringLiteral("sPanel5"));
  auto label = [this](const char* name, const char* caption) {
    auto* l = new QLabel(QString::fromLatin1(caption), sPanel5);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    MarkKind(l, TextKind::Label);
    return l;
  };
  LabelPhotoDatetime = label("LabelPhotoDatetime", "PhotoDatetime");
  LabelLongitude = label("LabelLongitude", "Longitude");
  LabelLatitude = label("LabelLatitude", "Latitude");
  auto button = [this](const char* name, const char* hint) {
    auto* b = new QToolButton(sPanel5);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(44, 44);
    b->setIcon(CommandIcon(name));
    b->setIconSize(QSize(34, 34));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::StrongFocus);
    MarkKind(b, TextKind::Button);
    SetHint(b, QString::fromUtf8(hint));
    return b;
  };
  ButtonManualPhotoMapping =
      button("ButtonManualPhotoMapping", "Photo mapping for certain waypoint");
  ButtonSinglePhotoMapping = button("ButtonSinglePhotoMapping", "Single Photo Auto-mapping");
  ButtonPhotoMapping = button("ButtonPhotoMapping", "Photo Auto mapping");
  ButtonDeleteSingleMapping = button("ButtonDeleteSingleMapping", "Delete single mapping");
  ButtonDeleteAllMapping = button("ButtonDeleteAllMapping", "Delete all mapping");
  ButtonOpenPhoto = button("ButtonOpenPhoto", "Open Photo folder");
  auto* panelLayout = new QVBoxLayout(sPanel5);
  panelLayout->setContentsMargins(6, 4, 6, 4);
  panelLayout->setSpacing(2);
  panelLayout->addWidget(LabelPhotoDatetime);
  panelLayout->addWidget(LabelLongitude);
  panelLayout->addWidget(LabelLatitude);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(2);
  for (QToolButton* b : {ButtonManualPhotoMapping, ButtonSinglePhotoMapping, ButtonPhotoMapping,
                         ButtonDeleteSingleMapping, ButtonDeleteAllMapping, ButtonOpenPhoto}) {
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  panelLayout->addLayout(buttons);

  ImageEnMView1 = new QListWidget(column_);
  ImageEnMView1->setObjectName(QStringLiteral("ImageEnMView1"));
  ImageEnMView1->setAccessibleName(QStringLiteral("Photos"));
  ImageEnMView1->setViewMode(QListView::IconMode);
  ImageEnMView1->setIconSize(QSize(93, 93));
  ImageEnMView1->setResizeMode(QListView::Adjust);
  ImageEnMView1->setMovement(QListView::Static);
  ImageEnMView1->setStyleSheet(background);

  auto* layout = new QVBoxLayout(column_);
  layout->setContentsMargins(1, 0, 1, 0);
  layout->setSpacing(0);
  layout->addWidget(ImageEnView1);
  layout->addWidget(sPanel5);
  layout->addWidget(ImageEnMView1, 1);
  (void)main_;
}

void TPhotoPanel::SetLabelCaptions() {
  LabelPhotoDatetime->setText(QStringLiteral("DateTime:"));
  LabelLongitude->setText(QStringLiteral("Longitude:"));
  LabelLatitude->setText(QStringLiteral("Latitude:"));
}

void TPhotoPanel::SetButtonsEnabled(bool enabled) {
  sPanel5->setEnabled(enabled);
}

void TPhotoPanel::dbgrd1CellClick() {}

}  // namespace geolark

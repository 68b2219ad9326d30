/*
 * Draws the interface's command icons, tree and filter pictures, small list pictures and splash
 * picture with QPainter. Each icon function starts from a transparent square canvas, turns on
 * antialiasing and, for command icons and small pictures, scales a fixed design grid to the
 * requested size. The drawing is chosen by a control name, kind or index, and anything unknown
 * falls back to a default picture. The palette constants and the Pen helper give the pictures a
 * common ink outline with round caps and joins; SplashPicture alone is opaque and of fixed size.
 */
#include "ui/Icons.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace geolark {
namespace {

const QColor kInk(0x2b, 0x4a, 0x6f);
const QColor kAccent(0x2f, 0x8f, 0xd8);
const QColor kWarm(0xe0, 0x6c, 0x2b);
const QColor kGreen(0x3c, 0x9a, 0x4c);

// The transparent fill is needed because a new QPixmap's pixels are undefined, and the icons must
// let the button show through.
QPixmap Canvas(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  return pm;
}

// Round caps and joins keep thick line ends and corners smooth once scaled.
void Pen(QPainter& p, const QColor& c, double width) {
  p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// Glyphs are drawn on a 48 x 48 grid and scaled.
void DrawGlyph(QPainter& p, std::string_view n) {
  p.setRenderHint(QPainter::Antialiasing);
  // Example: from (36,8) to (36,40) gives u=(0,1) and v=(-1,0), so the two head strokes run from
  // (36,40) to (28,31) and to (44,31).
  auto arrow = [&](QPointF from, QPointF to, const QColor& c) {
    Pen(p, c, 4);
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len, v(-u.y(), u.x());
    p.drawLine(to, to - u * 9 + v * 8);
    p.drawLine(to, to - u * 9 - v * 8);
  };
  // A small device outline with an accent screen, shared by the download and delete-log glyphs.
  auto logger = [&] {
    p.setBrush(QColor(0xf4, 0xf6, 0xf8));
    Pen(p, kInk, 2.5);
    p.drawRoundedRect(QRectF(8, 6, 20, 32), 4, 4);
    p.setBrush(kAccent);
    p.drawRect(QRectF(12, 11, 12, 9));
  };
  auto page = [&](const QColor& fill) {
    p.setBrush(fill);
    Pen(p, kInk, 2.5);
    QPolygonF poly({{10, 4}, {30, 4}, {38, 12}, {38, 44}, {10, 44}});
    p.drawPolygon(poly);
  };
  // Names are matched exactly; an unknown name gets the plain page from the final branch.
  if (n == "ButtonDownload") {
    logger();
    arrow({36, 8}, {36, 40}, kGreen);
  } else if (n == "ButtonDeleteLog") {
    logger();
    Pen(p, QColor(0xc0, 0x2b, 0x2b), 4);
    p.drawLine(QPointF(30, 26), QPointF(44, 40));
    p.drawLine(QPointF(44, 26), QPointF(30, 40));
  } else if (n == "ButtonOpenFile" || n == "ButtonOpenPhoto") {
    p.setBrush(QColor(0xf2, 0xc1, 0x4e));
    Pen(p, kInk, 2.5);
    p.drawPolygon(QPolygonF({{4, 12}, {18, 12}, {22, 16}, {42, 16}, {42, 40}, {4, 40}}));
    p.setBrush(QColor(0xf8, 0xd7, 0x7a));
    p.drawPolygon(QPolygonF({{4, 40}, {10, 22}, {46, 22}, {42, 40}}));
  } else if (n == "ButtonSaveFile") {
    p.setBrush(kAccent);
    Pen(p, kInk, 2.5);
    p.drawRoundedRect(QRectF(6, 6, 36, 36), 3, 3);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(13, 6, 20, 13));
    p.drawRect(QRectF(12, 27, 24, 15));
  } else if (n == "ButtonPOI") {
    p.setBrush(kWarm);
    Pen(p, kInk, 2.5);
    QPainterPath pin;
    pin.moveTo(24, 44);
    pin.cubicTo(14, 30, 10, 24, 10, 18);
    pin.arcTo(QRectF(10, 4, 28, 28), 180, -180);
    pin.cubicTo(38, 24, 34, 30, 24, 44);
    p.drawPath(pin);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(24, 18), 5, 5);
  } else if (n == "ButtonKMZ") {
    p.setBrush(QColor(0x5d, 0xa5, 0xe8));
    Pen(p, kInk, 2.5);
    p.drawEllipse(QRectF(6, 6, 36, 36));
    Pen(p, kInk, 1.8);
    p.drawEllipse(QRectF(16, 6, 16, 36));
    p.drawLine(QPointF(6, 24), QPointF(42, 24));
    p.setBrush(kGreen);
    p.drawRect(QRectF(28, 30, 16, 14));
  } else if (n == "ButtonGPSData") {
    p.setBrush(Qt::white);
    Pen(p, kInk, 2.5);
    p.drawRect(QRectF(6, 8, 36, 32));
    Pen(p, kInk, 1.8);
    // Lines at y 16, 24 and 32 split the sheet into four rows.
    for (int y = 16; y < 40; y += 8) p.drawLine(QPointF(6, y), QPointF(42, y));
    p.drawLine(QPointF(20, 8), QPointF(20, 40));
  } else if (n == "ButtonGMap") {
    p.setBrush(QColor(0xd9, 0xee, 0xd0));
    Pen(p, kInk, 2.5);
    p.drawPolygon(
        QPolygonF({{4, 10}, {16, 6}, {32, 10}, {44, 6}, {44, 40}, {32, 44}, {16, 40}, {4, 44}}));
    Pen(p, kWarm, 3);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{10, 36}, {18, 24}, {28, 30}, {38, 14}}));
  } else if (n == "ButtonSpeed") {
    Pen(p, kInk, 3);
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree: 0 to 180*16 draws the upper half circle, a gauge
    // face.
    p.drawArc(QRectF(6, 10, 36, 36), 0, 180 * 16);
    arrow({24, 28}, {36, 16}, kWarm);
  } else if (n == "ButtonAltitude") {
    p.setBrush(QColor(0x9c, 0xb8, 0x8e));
    Pen(p, kInk, 2.5);
    p.drawPolygon(QPolygonF({{2, 42}, {18, 14}, {26, 26}, {32, 18}, {46, 42}}));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({{14, 21}, {18, 14}, {22, 21}}));
  } else if (n == "ButtonSummary") {
    p.setBrush(QColor(0xf4, 0xf6, 0xf8));
    Pen(p, kInk, 2.5);
    p.drawRect(QRectF(8, 6, 32, 36));
    p.setBrush(kAccent);
    p.drawRect(QRectF(13, 28, 5, 10));
    p.drawRect(QRectF(21, 18, 5, 20));
    p.drawRect(QRectF(29, 23, 5, 15));
  } else if (n == "ButtonManualPhotoMapping" || n == "ButtonSinglePhotoMapping" ||
             n == "ButtonPhotoMapping") {
    p.setBrush(QColor(0x55, 0x5f, 0x6a));
    Pen(p, kInk, 2.5);
    p.drawRoundedRect(QRectF(4, 14, 32, 24), 3, 3);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(20, 26), 7, 7);
    // The badge colour tells the three mapping commands apart; the full mapping one also gets a
    // second dot.
    p.setBrush(n == "ButtonManualPhotoMapping"   ? kWarm
               : n == "ButtonSinglePhotoMapping" ? kAccent
                                                 : kGreen);
    p.drawEllipse(QPointF(38, 12), 8, 8);
    if (n == "ButtonPhotoMapping") p.drawEllipse(QPointF(38, 34), 6, 6);
  } else if (n == "ButtonDeleteSingleMapping" || n == "ButtonDeleteAllMapping") {
    p.setBrush(QColor(0x55, 0x5f, 0x6a));
    Pen(p, kInk, 2.5);
    p.drawRoundedRect(QRectF(4, 14, 32, 24), 3, 3);
    Pen(p, QColor(0xc0, 0x2b, 0x2b), 4);
    p.drawLine(QPointF(30, 6), QPointF(44, 20));
    p.drawLine(QPointF(44, 6), QPointF(30, 20));
    // The delete-all glyph adds a second cross below the first.
    if (n == "ButtonDeleteAllMapping") {
      p.drawLine(QPointF(30, 30), QPointF(44, 44));
      p.drawLine(QPointF(44, 30), QPointF(30, 44));
    }
  } else {
    page(Qt::white);
  }
}

}  // namespace

QIcon CommandIcon(std::string_view controlName, int size) {
  QPixmap pm = Canvas(size);
  QPainter p(&pm);
  // Example: size 24 scales by 0.5, so the glyph point (36,40) lands at (18,20).
  p.scale(size / 48.0, size / 48.0);
  DrawGlyph(p, controlName);
  p.end();
  QIcon icon(pm);
  // A copy at 35% opacity is drawn onto a second transparent canvas for the disabled state.
  QPixmap disabled = Canvas(size);
  QPainter d(&disabled);
  d.setOpacity(0.35);
  d.drawPixmap(0, 0, pm);
  d.end();
  // QIcon uses this pixmap for disabled buttons instead of greying the normal one itself.
  icon.addPixmap(disabled, QIcon::Disabled);
  return icon;
}

QPixmap TreeImage(int index) {
  QPixmap pm = Canvas(32);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  static const QColor kModeColours[] = {kInk, kAccent, QColor(0x8a, 0x5a, 0x2b), kGreen, kWarm};
  // Indexes 0 to 4 get a coloured disc with a letter; any other index, negatives included, gets a
  // flag.
  if (index >= 0 && index <= 4) {
    p.setBrush(kModeColours[index]);
    Pen(p, Qt::white, 2);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    static const char* kLetters[] = {"A", "G", "W", "T", "S"};
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QString::fromLatin1(kLetters[index]));
  } else {
    Pen(p, kInk, 2.5);
    p.drawLine(QPointF(8, 4), QPointF(8, 29));
    p.setBrush(kWarm);
    p.drawPolygon(QPolygonF({{8, 5}, {27, 10}, {8, 16}}));
  }
  return pm;
}

// The 60-pixel canvas matches the Filtering button's 60 x 60 size; index 1 paints the funnel warm
// with a green dot, any other index paints it grey.
QPixmap FilterImage(int index) {
  QPixmap pm = Canvas(60);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(index == 1 ? kWarm : QColor(0xb8, 0xc4, 0xcf));
  Pen(p, kInk, 2.5);
  p.drawPolygon(QPolygonF({{8, 10}, {52, 10}, {34, 32}, {34, 50}, {26, 46}, {26, 32}}));
  if (index == 1) {
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(48, 46), 8, 8);
  }
  return pm;
}

QPixmap SmallPicture(std::string_view kind, int size) {
  QPixmap pm = Canvas(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Small pictures are drawn on a 24 x 24 grid and scaled to the requested size.
  p.scale(size / 24.0, size / 24.0);
  Pen(p, kInk, 1.6);
  if (kind == "clock") {
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2, 2, 20, 20));
    p.drawLine(QPointF(12, 12), QPointF(12, 6));
    p.drawLine(QPointF(12, 12), QPointF(17, 12));
  } else if (kind == "interval") {
    p.setBrush(kAccent);
    // Four dots at x 4, 9.3, 14.6 and 19.9 along the middle line.
    for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(4 + i * 5.3, 12), 2, 2);
  } else if (kind == "speed") {
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(2, 5, 20, 20), 0, 180 * 16);
    p.drawLine(QPointF(12, 15), QPointF(18, 9));
  } else if (kind == "calendar") {
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 4, 18, 17));
    p.setBrush(kWarm);
    p.drawRect(QRectF(3, 4, 18, 5));
  } else if (kind == "unit") {
    p.drawLine(QPointF(2, 16), QPointF(22, 16));
    // Ticks fall at x 2, 7, 12, 17 and 22; those where x % 10 is 2 (2, 12, 22) rise to y 8, the
    // others only to 11.
    for (int x = 2; x <= 22; x += 5) p.drawLine(QPointF(x, 16), QPointF(x, x % 10 == 2 ? 8 : 11));
  } else {  // the logger
    p.setBrush(QColor(0xf4, 0xf6, 0xf8));
    p.drawRoundedRect(QRectF(6, 2, 12, 20), 3, 3);
    p.setBrush(kAccent);
    p.drawRect(QRectF(8.5, 5, 7, 6));
  }
  return pm;
}

QPixmap SplashPicture(const QString& version) {
  // A fixed 623 x 317 picture, filled white first so it is opaque.
  QPixmap pm(623, 317);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 317);
  sky.setColorAt(0, QColor(0xe8, 0xf3, 0xfc));
  sky.setColorAt(1, Qt::white);
  p.fillRect(pm.rect(), sky);
  // A track over hills.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xcf, 0xe5, 0xc4));
  QPainterPath hills;
  hills.moveTo(0, 317);
  hills.lineTo(0, 250);
  hills.cubicTo(120, 200, 220, 270, 340, 230);
  hills.cubicTo(450, 195, 540, 240, 623, 215);
  hills.lineTo(623, 317);
  p.drawPath(hills);
  Pen(p, kWarm, 5);
  p.setBrush(Qt::NoBrush);
  QPainterPath track;
  track.moveTo(60, 280);
  track.cubicTo(160, 230, 230, 300, 330, 250);
  track.cubicTo(420, 205, 470, 260, 560, 200);
  p.drawPath(track);
  p.setBrush(kAccent);
  Pen(p, Qt::white, 3);
  p.drawEllipse(QPointF(60, 280), 9, 9);
  p.setBrush(kGreen);
  p.drawEllipse(QPointF(560, 200), 9, 9);
  // The title.
  p.setPen(kInk);
  QFont f = p.font();
  f.setPixelSize(54);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRectF(40, 40, 560, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Geolark"));
  f.setPixelSize(20);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRectF(44, 110, 560, 30), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("GPS Application Software"));
  f.setPixelSize(13);
  p.setFont(f);
  p.setPen(QColor(0x55, 0x66, 0x77));
  p.drawText(QRectF(44, 142, 560, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Version %1").arg(version));
  // The 0.5 offset centres the 1-pixel pen on the outermost pixels, so the frame is sharp and lies
  // wholly inside the 623 x 317 picture.
  Pen(p, QColor(0xb8, 0xc4, 0xcf), 1);
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, 622, 316));
  return pm;
}

}  // namespace geolark

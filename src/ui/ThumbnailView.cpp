#include "ui/ThumbnailView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

#include "photo/PhotoExif.h"

namespace geolark {

namespace {

constexpr int kBorder = 2;            // around each thumbnail
constexpr int kSelected = 3;          // the red frame of the selected one
constexpr int kBatch = 8;             // thumbnails decoded by one task
constexpr qint64 kHead = 128 * 1024;  // where the EXIF segment of a photo stands

QSize Fitted(QSize size) {
  if (size.isEmpty()) return size;
  return size.scaled(TThumbnailModel::kThumbSize, TThumbnailModel::kThumbSize, Qt::KeepAspectRatio)
      .expandedTo(QSize(1, 1));
}

class ThumbnailDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {TThumbnailModel::kThumbSize,
            TThumbnailModel::kThumbSize + option.fontMetrics.height() + 2};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The 93 x 93 cell: a grey border, or the red frame of the selected thumbnail, at its edge
    // and the picture fitted inside.
    const int side = TThumbnailModel::kThumbSize;
    const QRect cell(option.rect.left() + (option.rect.width() - side) / 2, option.rect.top(), side,
                     side);
    const QRect box = cell.adjusted(kSelected, kSelected, -kSelected, -kSelected);
    p->save();
    p->fillRect(cell, Qt::white);
    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    if (!image.isNull()) {
      const QSize s = image.size().scaled(box.size(), Qt::KeepAspectRatio);
      const QRect target(box.left() + (box.width() - s.width()) / 2,
                         box.top() + (box.height() - s.height()) / 2, s.width(), s.height());
      p->setRenderHint(QPainter::SmoothPixmapTransform);
      p->drawImage(target, image);
    }
    p->setBrush(Qt::NoBrush);
    if (option.state & QStyle::State_Selected) {
      p->setPen(QPen(QColor(255, 0, 0), kSelected, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      p->drawRect(QRectF(cell).adjusted(kSelected / 2.0, kSelected / 2.0, -kSelected / 2.0,
                                        -kSelected / 2.0));
    } else {
      p->setPen(QPen(QColor(160, 160, 160), kBorder, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      p->drawRect(
          QRectF(cell).adjusted(kBorder / 2.0, kBorder / 2.0, -kBorder / 2.0, -kBorder / 2.0));
    }
    const QRect caption(option.rect.left(), cell.bottom() + 1, option.rect.width(),
                        option.fontMetrics.height() + 2);
    p->setPen(option.palette.color(QPalette::Text));
    p->drawText(caption, Qt::AlignHCenter | Qt::AlignTop,
                option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                              Qt::ElideMiddle, caption.width()));
    if (option.state & QStyle::State_HasFocus) {
      p->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
      p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    p->restore();
  }
};

}  // namespace

TThumbnailModel::TThumbnailModel(QObject* parent)
    : QAbstractListModel(parent),
      generation_(std::make_shared<std::atomic<int>>(0)),
      pool_(new QThreadPool(this)) {
  pool_->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

TThumbnailModel::~TThumbnailModel() {
  ++*generation_;
  pool_->clear();
  pool_->waitForDone();
}

int TThumbnailModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

QVariant TThumbnailModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= files_.size()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
      return QFileInfo(files_[index.row()]).fileName();
    case Qt::DecorationRole:
      return images_[row];
    default:
      return {};
  }
}

QImage TThumbnailModel::DecodeThumbnail(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = file.read(kHead);
  // The small picture a camera stores in the EXIF segment decodes in a fraction of the time of
  // the photo itself.
  const std::string_view thumb =
      ExifThumbnail(std::string_view(head.constData(), static_cast<std::size_t>(head.size())));
  if (!thumb.empty()) {
    QImage image;
    if (image.loadFromData(reinterpret_cast<const uchar*>(thumb.data()),
                           static_cast<int>(thumb.size()), "JPEG")) {
      return image.size().width() > kThumbSize || image.size().height() > kThumbSize
                 ? image.scaled(Fitted(image.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                 : image;
    }
  }
  file.seek(0);
  QImageReader reader(&file);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  // JPEG decodes straight to a reduced size, which is far quicker than the whole picture.
  if (size.isValid()) reader.setScaledSize(Fitted(size));
  QImage image = reader.read();
  if (!image.isNull() && (image.width() > kThumbSize || image.height() > kThumbSize)) {
    image = image.scaled(Fitted(image.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

void TThumbnailModel::SetFiles(const QStringList& files) {
  const int generation = ++*generation_;
  pool_->clear();
  beginResetModel();
  files_ = files;
  images_.assign(static_cast<std::size_t>(files.size()), QImage());
  decoded_ = 0;
  endResetModel();
  auto current = generation_;
  QPointer<TThumbnailModel> self(this);
  for (int first = 0; first < files.size(); first += kBatch) {
    const QStringList batch = files.mid(first, kBatch);
    pool_->start([self, current, generation, first, batch] {
      for (int i = 0; i < batch.size(); ++i) {
        if (current->load() != generation) return;
        const QImage image = DecodeThumbnail(batch[i]);
        if (current->load() != generation) return;
        // QImage is shared safely between threads; the model takes it on the main thread.
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, index = first + i, image] {
              if (self) self->Deliver(generation, index, image);
            },
            Qt::QueuedConnection);
      }
    });
  }
}

void TThumbnailModel::Deliver(int generation, int index, const QImage& image) {
  if (generation != generation_->load() || index < 0 || index >= files_.size()) return;
  images_[static_cast<std::size_t>(index)] = image;
  ++decoded_;
  const QModelIndex at = this->index(index);
  emit dataChanged(at, at, {Qt::DecorationRole});
  if (ThumbnailReady) ThumbnailReady(index);
}

TThumbnailView::TThumbnailView(QWidget* parent)
    : QListView(parent), model_(new TThumbnailModel(this)) {
  setObjectName(QStringLiteral("ImageEnMView1"));
  setAccessibleName(QStringLiteral("Photos"));
  setModel(model_);
  setItemDelegate(new ThumbnailDelegate(this));
  setViewMode(QListView::IconMode);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setWrapping(true);
  setFlow(QListView::LeftToRight);
  setUniformItemSizes(true);
  setLayoutMode(QListView::Batched);
  setBatchSize(200);
  setSpacing(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setStyleSheet(QStringLiteral("QListView { background-color: rgb(240, 251, 255); }"));
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (syncing_ || !current.isValid()) return;
            if (ImageSelect) ImageSelect(current.row());
          });
}

void TThumbnailView::Clear() {
  model_->SetFiles({});
}

void TThumbnailView::FillFromFolder(const QString& folder) {
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  }
  const QDir dir(folder);
  const QStringList names =
      dir.entryList(patterns, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
  QStringList files;
  files.reserve(names.size());
  for (const QString& name : names) files << dir.filePath(name);
  model_->SetFiles(files);
}

int TThumbnailView::ImageCount() const {
  return static_cast<int>(model_->Files().size());
}

QString TThumbnailView::ImageFileName(int index) const {
  if (index < 0 || index >= ImageCount()) return {};
  return model_->Files()[index];
}

int TThumbnailView::SelectedImage() const {
  const QModelIndexList rows = selectionModel()->selectedIndexes();
  return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void TThumbnailView::SetSelectedImage(int index) {
  if (index < 0 || index >= ImageCount()) return;
  syncing_ = true;
  selectionModel()->setCurrentIndex(model_->index(index), QItemSelectionModel::ClearAndSelect);
  syncing_ = false;
}

void TThumbnailView::CenterSelected() {
  const int selected = SelectedImage();
  if (selected >= 0) scrollTo(model_->index(selected), QAbstractItemView::PositionAtCenter);
}

}  // namespace geolark

/*
 * Shows the photos of one folder as thumbnails that are decoded only when needed. The list model
 * holds the file paths. Asking it for a picture it lacks queues that row, and Pump starts decodes
 * on a shared pool of two threads, at most two at a time, newest request first, skipping rows the
 * view no longer shows. Each result comes back to the model's thread through a shared Relay, whose
 * mutex and null pointer stop a deleted model from being called. A generation counter drops
 * results for a file list that SetFiles has since replaced. Decoded images are kept in a bounded
 * cache ordered by last use. The view fills the model from a folder and reports the user's
 * selection through ImageSelect.
 */
#include "ui/ThumbnailView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QStringDecoder>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

#include "ui/PhotoPicture.h"

namespace geolark {

namespace {

constexpr int kBorder = 2;    // around each thumbnail
constexpr int kSelected = 3;  // the red frame of the selected one

class ThumbnailDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // The height is the thumbnail plus one line of text and 2 px for the caption.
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
    // The picture box is inset by the selection frame's width on every side, so no picture lies
    // under either frame.
    const QRect box = cell.adjusted(kSelected, kSelected, -kSelected, -kSelected);
    p->save();
    p->fillRect(cell, Qt::white);
    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    if (!image.isNull()) {
      // The picture is fitted and centred. For example, a 400 x 300 image in an 87 x 87 box
      // becomes 87 x 65, placed 11 px down.
      const QSize s = image.size().scaled(box.size(), Qt::KeepAspectRatio);
      const QRect target(box.left() + (box.width() - s.width()) / 2,
                         box.top() + (box.height() - s.height()) / 2, s.width(), s.height());
      p->setRenderHint(QPainter::SmoothPixmapTransform);
      p->drawImage(target, image);
    }
    p->setBrush(Qt::NoBrush);
    if (option.state & QStyle::State_Selected) {
      p->setPen(QPen(QColor(255, 0, 0), kSelected, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      // A pen is centred on its path, so insetting by half the pen width keeps the whole stroke
      // inside the cell.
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
    // Long names are shortened in the middle to fit the caption width.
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

// Shared by the model and every decode task it starts, so it outlives the model. The mutex guards
// the model pointer.
struct TThumbnailModel::Relay {
  QMutex mutex;
  TThumbnailModel* model = nullptr;
};

namespace {

// Decodes run here. The pool is never destroyed, so that ending the program never waits for a
// decode that hangs (a file on a network folder that stopped answering).
QThreadPool* DecodePool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    // Two threads, matching the limit Pump keeps on running decodes.
    p->setMaxThreadCount(2);
    return p;
  }();
  return pool;
}

}  // namespace

TThumbnailModel::TThumbnailModel(QObject* parent)
    : QAbstractListModel(parent), relay_(std::make_shared<Relay>()) {
  relay_->model = this;
}

TThumbnailModel::~TThumbnailModel() {
  // Clearing under the lock waits for any task that is posting its result. Tasks that come later
  // find null and drop their image.
  QMutexLocker lock(&relay_->mutex);
  relay_->model = nullptr;
}

int TThumbnailModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

QVariant TThumbnailModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= files_.size()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return QFileInfo(files_[index.row()]).fileName();
    case Qt::ToolTipRole: {
      // A tool tip that looks like markup would be rendered as rich text.
      const QString name = QFileInfo(files_[index.row()]).fileName();
      // The pre style keeps runs of spaces in the name as they are.
      return Qt::mightBeRichText(name) ? QStringLiteral("<p style=\"white-space:pre\">") +
                                             name.toHtmlEscaped() + QStringLiteral("</p>")
                                       : name;
    }
    case Qt::DecorationRole: {
      // On a miss, a decode is requested and an empty image is returned. The delegate paints a
      // blank cell until Deliver signals dataChanged.
      const auto it = cache_.find(index.row());
      if (it == cache_.end()) {
        Request(index.row());
        return QImage();
      }
      // A hit moves the row's node to the front of the use order. splice keeps the iterator stored
      // in cache_ valid.
      order_.splice(order_.begin(), order_, it->second.second);
      return it->second.first;
    }
    default:
      return {};
  }
}

QImage TThumbnailModel::DecodeThumbnail(const QString& path) {
  return ReadPhotoPicture(path, QSize(kThumbSize, kThumbSize), true).image;
}

void TThumbnailModel::SetFiles(const QStringList& files) {
  beginResetModel();
  // The new generation makes decodes still running stale. running_ is not reset, because those
  // decodes still reach Deliver, which counts them down.
  ++generation_;
  files_ = files;
  decoded_ = 0;
  decodedRows_.clear();
  order_.clear();
  cache_.clear();
  queue_.clear();
  asked_.clear();
  endResetModel();
}

void TThumbnailModel::Request(int row) const {
  // Rows already cached, queued or being decoded are ignored, so a row repainted many times starts
  // only one decode.
  if (row < 0 || row >= files_.size() || cache_.count(row) || asked_.count(row)) return;
  asked_.insert(row);
  queue_.push_back(row);
  Pump();
}

void TThumbnailModel::Pump() const {
  constexpr int kRunning = 2;
  while (running_ < kRunning && !queue_.empty()) {
    // The back of the queue is the latest request, so the rows painted last are decoded first.
    const int row = queue_.back();
    queue_.pop_back();
    // Without a Wanted test, every queued row is decoded.
    if (Wanted && !Wanted(row)) {
      asked_.erase(row);  // asked for again when it comes into view
      continue;
    }
    ++running_;
    const QString path = files_[row];
    const int generation = generation_;
    DecodePool()->start([relay = relay_, path, generation, row] {
      QImage image = DecodeThumbnail(path);
      // A failed decode gets a placeholder, so the row is cached and not requested again and
      // again.
      if (image.isNull()) image = PicturePlaceholder(kThumbSize);
      QMutexLocker lock(&relay->mutex);
      if (!relay->model) return;
      TThumbnailModel* model = relay->model;
      // Posted while the model cannot go away; a model deleted before the call drops it.
      QMetaObject::invokeMethod(
          model, [model, generation, row, image] { model->Deliver(generation, row, image); },
          Qt::QueuedConnection);
    });
  }
}

void TThumbnailModel::Remember(int row, const QImage& image) const {
  order_.push_front(row);
  // cache_ maps a row to its image and its node in order_.
  cache_[row] = {image, order_.begin()};
  while (static_cast<int>(cache_.size()) > kCacheSize) {
    // The least recently used rows are evicted from the back until at most kCacheSize remain; the
    // row just added is at the front.
    cache_.erase(order_.back());
    order_.pop_back();
  }
}

void TThumbnailModel::Deliver(int generation, int row, const QImage& image) {
  // Every finished decode frees a slot, stale or not, and the Pump call at the end refills it.
  --running_;
  if (generation == generation_ && row >= 0 && row < files_.size()) {
    asked_.erase(row);
    if (!cache_.count(row)) Remember(row, image);
    // decodedRows_ makes decoded_ count each row once per file list, even when an evicted row is
    // decoded again.
    if (decodedRows_.insert(row).second) ++decoded_;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {Qt::DecorationRole});
    if (ThumbnailReady) ThumbnailReady(row);
  }
  Pump();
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
  // Only the thumbnails in view are decoded.
  model_->Wanted = [this](int row) {
    // This is checked when a decode would start. A row scrolled away meanwhile is dropped from
    // asked_ and is requested again when it is next painted.
    return isVisible() && viewport()->rect().intersects(visualRect(model_->index(row)));
  };
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // syncing_ is set only while SetSelectedImage runs, so only the user's own changes
            // reach ImageSelect.
            if (syncing_ || !current.isValid()) return;
            if (ImageSelect) ImageSelect(current.row());
          });
}

void TThumbnailView::Clear() {
  model_->SetFiles({});
}

void TThumbnailView::FillFromFolder(const QString& folder) {
  skipped_.clear();
  QStringList names;
  const QByteArray local = QFile::encodeName(folder);
  // A folder that cannot be opened gives an empty list, and the model is still reset.
  if (DIR* dir = ::opendir(local.constData())) {
    while (const dirent* entry = ::readdir(dir)) {
      const QByteArray raw(entry->d_name);
      if (raw == "." || raw == "..") continue;
      // A new decoder for each name, so an error in one name does not carry over to the next.
      QStringDecoder utf8(QStringDecoder::Utf8);
      const QString name = utf8.decode(raw);
      if (!IsPhotoFileName(name)) continue;
      // The photo-name test comes first, so only names that look like photos are listed in
      // skipped_.
      if (utf8.hasError()) {
        // This name has no form the rest of the program can open it by.
        skipped_ << name;
        continue;
      }
      // Regular files only (a link is followed): a FIFO or device named like a photo is none.
      struct stat st {};
      if (::stat((local + '/' + raw).constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      names << name;
    }
    ::closedir(dir);
  }
  const auto byName = [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    // Names are compared without regard to case, with a case-sensitive tie-break that gives a
    // strict order. For example, "a.jpg" comes before "B.jpg", and "A.jpg" before "a.jpg".
    return c != 0 ? c < 0 : a < b;
  };
  std::sort(names.begin(), names.end(), byName);
  std::sort(skipped_.begin(), skipped_.end(), byName);
  const QDir dir(folder);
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
  // Selection is single, so the first selected index is the selected one, or -1 when there is
  // none.
  return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void TThumbnailView::SetSelectedImage(int index) {
  if (index < 0 || index >= ImageCount()) return;
  syncing_ = true;
  // The index becomes current and the only selected one; syncing_ keeps ImageSelect from firing.
  selectionModel()->setCurrentIndex(model_->index(index), QItemSelectionModel::ClearAndSelect);
  syncing_ = false;
}

void TThumbnailView::CenterSelected() {
  const int selected = SelectedImage();
  // Nothing happens when no image is selected.
  if (selected >= 0) scrollTo(model_->index(selected), QAbstractItemView::PositionAtCenter);
}

}  // namespace geolark

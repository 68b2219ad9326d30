// The thumbnail view ImageEnMView1: the photos of one folder as 93 x 93 thumbnails, the selected
// one framed in red. The list fills at once; pictures are decoded on worker threads only for the
// thumbnails in view (the photo's own EXIF thumbnail when it has one), appear as they come, and
// are kept in a cache of bounded size. A photo that cannot be shown gets a placeholder.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QString>
#include <QStringList>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace geolark {

class TThumbnailModel final : public QAbstractListModel {
 public:
  explicit TThumbnailModel(QObject* parent);
  // Never waits for a decode under way: its result is dropped when it comes.
  ~TThumbnailModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  // The picture of a row not decoded yet is asked for (when Wanted says the row is in view)
  // and is null until it comes.
  QVariant data(const QModelIndex& index, int role) const override;

  // Replaces the list by these files (full paths).
  void SetFiles(const QStringList& files);
  const QStringList& Files() const { return files_; }
  // Thumbnails decoded (or refused) for this list so far.
  int Decoded() const { return decoded_; }
  // Pictures held in the cache now.
  int Cached() const { return static_cast<int>(cache_.size()); }
  // Asks for the picture of `row` (a row out of range is ignored).
  void Request(int row) const;
  // Told on the main thread each time a thumbnail has been decoded (index).
  std::function<void(int)> ThumbnailReady;
  // Whether a row is worth decoding now (in view); every row when not set.
  std::function<bool(int)> Wanted;

  static constexpr int kThumbSize = 93;
  // At most this many pictures are kept; the least recently shown go first.
  static constexpr int kCacheSize = 400;
  // A picture of at most kThumbSize x kThumbSize for one photo file; null when it cannot be read.
  static QImage DecodeThumbnail(const QString& path);

 private:
  struct Relay;
  void Pump() const;
  void Deliver(int generation, int row, const QImage& image);
  void Remember(int row, const QImage& image) const;

  QStringList files_;
  int decoded_ = 0;
  int generation_ = 0;
  // Cache of pictures by row, in the order of last use (front: most recent).
  mutable std::list<int> order_;
  mutable std::unordered_map<int, std::pair<QImage, std::list<int>::iterator>> cache_;
  mutable std::vector<int> queue_;  // asked for, not started (the last asked first)
  mutable std::unordered_set<int> asked_;
  std::unordered_set<int> decodedRows_;
  mutable int running_ = 0;
  std::shared_ptr<Relay> relay_;
};

class TThumbnailView final : public QListView {
 public:
  explicit TThumbnailView(QWidget* parent);
  TThumbnailModel* Model() const { return model_; }

  void Clear();
  // Every photo of `folder` (JPEG, and raw files while their previews can be read): regular
  // files only, in name order. Names that are not valid UTF-8 cannot be opened by this program;
  // they are left out and kept in SkippedNames (shown with replacement characters).
  void FillFromFolder(const QString& folder);
  const QStringList& SkippedNames() const { return skipped_; }
  int ImageCount() const;
  // The full path of thumbnail i; empty for an index out of range.
  QString ImageFileName(int index) const;
  // The selected thumbnail, -1 when none.
  int SelectedImage() const;
  // Selects a thumbnail (and makes it the current one) without telling ImageSelect; an index out
  // of range is ignored.
  void SetSelectedImage(int index);
  // Scrolls so that the selected thumbnail stands in the middle.
  void CenterSelected();
  // The user selected thumbnail i.
  std::function<void(int)> ImageSelect;

 private:
  TThumbnailModel* model_;
  QStringList skipped_;
  bool syncing_ = false;
};

}  // namespace geolark

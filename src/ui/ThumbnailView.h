// The thumbnail view ImageEnMView1: the image files of one folder as 93 x 93 thumbnails, the
// selected one framed in red. The list fills at once; the pictures are decoded on worker threads
// (the photo's own EXIF thumbnail when it has one) and appear as they come.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThreadPool;

namespace geolark {

class TThumbnailModel final : public QAbstractListModel {
 public:
  explicit TThumbnailModel(QObject* parent);
  ~TThumbnailModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Replaces the list by these files (full paths) and starts decoding their pictures.
  void SetFiles(const QStringList& files);
  const QStringList& Files() const { return files_; }
  // Thumbnails decoded so far.
  int Decoded() const { return decoded_; }
  // Told on the main thread each time a thumbnail has been decoded (index).
  std::function<void(int)> ThumbnailReady;

  static constexpr int kThumbSize = 93;
  // A picture of at most kThumbSize x kThumbSize for one image file; null when it cannot be read.
  static QImage DecodeThumbnail(const QString& path);

 private:
  void Deliver(int generation, int index, const QImage& image);

  QStringList files_;
  std::vector<QImage> images_;
  int decoded_ = 0;
  // Work of an earlier folder stops when this moves on.
  std::shared_ptr<std::atomic<int>> generation_;
  QThreadPool* pool_;
};

class TThumbnailView final : public QListView {
 public:
  explicit TThumbnailView(QWidget* parent);
  TThumbnailModel* Model() const { return model_; }

  void Clear();
  // Every file of `folder` whose extension names a readable image format, in name order.
  void FillFromFolder(const QString& folder);
  int ImageCount() const;
  // The full path of thumbnail i; empty for an index out of range.
  QString ImageFileName(int index) const;
  // The selected thumbnail, -1 when none.
  int SelectedImage() const;
  // Selects a thumbnail without telling ImageSelect; an index out of range is ignored.
  void SetSelectedImage(int index);
  // Scrolls so that the selected thumbnail stands in the middle.
  void CenterSelected();
  // The user selected thumbnail i.
  std::function<void(int)> ImageSelect;

 private:
  TThumbnailModel* model_;
  bool syncing_ = false;
};

}  // namespace geolark

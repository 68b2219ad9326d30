// The in-memory log: every record of the loaded file in ascending GPS_DATETIME order (equal times
// keep the file's order), the filtered view over it and one current record of the view.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/NavFile.h"

namespace geolark {

// Told when a walk over the log starts and ends, so that a display can stop repainting.
class ILogDisplay {
 public:
  virtual ~ILogDisplay() = default;
  virtual void DisableControls() = 0;
  virtual void EnableControls() = 0;
};

class TLogDataSet {
 public:
  using Predicate = std::function<bool(const LogRecord&)>;
  using Bookmark = std::uint32_t;

  bool Active() const { return active_; }
  // Replaces the log by `data` (records in any order) and opens it, unfiltered.
  void Open(LogData data);
  void Close();

  // The selection predicate; while filtered, the view holds the records that pass it.
  void SetPredicate(Predicate predicate) { predicate_ = std::move(predicate); }
  void SetFiltered(bool filtered);
  // Switches the predicate on or off without rebuilding the view; the next Refilter applies it.
  void SetFilteredFlag(bool filtered) { filtered_ = filtered; }
  bool Filtered() const { return filtered_; }
  // Rebuilds the view from the whole log, calling `visit` for each record that passes, in order,
  // with its index in the whole log's time order (see OrderedRecord).
  void Refilter(const std::function<void(const LogRecord&, std::size_t)>& visit = {});
  // The same with the selection's own test in place of the predicate (the owner's, inlined: a
  // walk of a long log calls both once per record).
  template <class Pass, class Visit>
  void RefilterWith(Pass&& pass, Visit&& visit) {
    view_.clear();
    for (std::size_t i = 0; i < order_.size(); ++i) {
      const std::uint32_t id = order_[i];
      const LogRecord& r = records_[id];
      if (!filtered_ || pass(r)) {
        view_.push_back(id);
        visit(r, i);
      }
    }
    First();
  }

  // The view.
  std::size_t RecordCount() const { return view_.size(); }
  std::size_t RecNo() const { return view_.empty() ? 0 : pos_ + 1; }  // 1-based, 0 when empty
  bool IsEmpty() const { return view_.empty(); }
  void First();
  void Last();
  void Next();   // past the last record sets Eof
  void Prior();  // before the first sets Bof
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool MoveTo(std::size_t recNo);  // 1-based

  const LogRecord& Current() const { return records_[view_[pos_]]; }
  const RecordTexts& CurrentTexts() const { return TextsOf(Current()); }
  const LogRecord& ViewRecord(std::size_t index) const { return records_[view_[index]]; }
  const RecordTexts& TextsOf(const LogRecord& record) const { return texts_[record.texts]; }
  // Whether any stored texts (of any record, in the view or not, and perhaps of texts no record
  // holds any more) satisfy `match`: false means no record has such texts. The texts are few
  // (records with a photo), so this answers far quicker than a walk of the view.
  template <class Match>
  bool AnyTexts(Match&& match) const {
    for (const RecordTexts& t : texts_) {
      if (match(t)) return true;
    }
    return false;
  }

  // Makes the first record of the view with this time current; false (current unchanged) if none.
  bool Locate(DateTime value);
  bool Locate(std::string_view navDateTime);

  // Editing: Edit or Insert fill the buffer, Post stores it and makes it current in its place of
  // the time order (a record whose time equals others' goes after them), Cancel drops it.
  void Edit();
  void Insert();
  LogRecord& Buffer() { return buffer_; }
  RecordTexts& BufferTexts() { return bufferTexts_; }
  void Post();
  void Cancel() { state_ = State::Browse; }
  bool Editing() const { return state_ != State::Browse; }

  Bookmark GetBookmark() const { return view_[pos_]; }
  bool GotoBookmark(Bookmark bookmark);

  // Deletes the current record; the next one (or the new last) becomes current.
  void Delete();

  // Changes (posts and deletions) since the log was opened or last marked saved: Modified() is
  // true while the log holds something that no file holds.
  bool Modified() const { return changes_ != savedAt_; }
  void MarkSaved() { savedAt_ = changes_; }

  // Suspends and resumes the display's refresh while a walk runs; calls nest.
  void SetDisplay(ILogDisplay* display) { display_ = display; }
  void DisableControls();
  void EnableControls();

  // The whole log in time order (ignores the selection), for walks that need every record.
  std::size_t TotalCount() const { return order_.size(); }
  const LogRecord& OrderedRecord(std::size_t index) const { return records_[order_[index]]; }

  // A per-record memo for values computed from a record and its predecessor in the time order
  // (the statistics keep step distances here). Emptied whenever the order or a record changes.
  std::vector<double>& StepMemo() { return stepMemo_; }

 private:
  enum class State { Browse, Edit, Insert };
  std::size_t UpperBoundInOrder(DateTime t) const;
  std::size_t UpperBoundInView(DateTime t) const;
  std::size_t FindInView(std::uint32_t id) const;  // view_.size() when absent
  void RemoveFromOrderAndView(std::uint32_t id);
  void Place(std::uint32_t id);
  bool Passes(const LogRecord& r) const { return !filtered_ || !predicate_ || predicate_(r); }

  bool active_ = false;
  bool filtered_ = false;
  std::vector<LogRecord> records_;  // storage, in load order; deleted records stay unreferenced
  std::vector<RecordTexts> texts_{RecordTexts{}};
  std::vector<std::uint32_t> order_;  // ids in time order
  std::vector<std::uint32_t> view_;   // ids of the view in time order
  std::vector<double> stepMemo_;      // by time-order index; empty when not filled
  std::size_t pos_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  Predicate predicate_;
  State state_ = State::Browse;
  LogRecord buffer_;
  RecordTexts bufferTexts_;
  std::uint32_t editing_ = 0;
  ILogDisplay* display_ = nullptr;
  int disabled_ = 0;
  std::uint64_t changes_ = 0;
  std::uint64_t savedAt_ = 0;
};

// A field of a record as the log's text form gives it (empty for null).
std::string FieldAsText(const LogRecord& record, const RecordTexts& texts, Field field);

}  // namespace geolark

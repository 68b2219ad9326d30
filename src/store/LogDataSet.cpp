/*
 * Keeps a loaded log in memory as record storage plus two lists of record ids in time order:
 * order_ for the whole log and view_ for the records that pass the filter, with pos_ marking the
 * current record in view_. Open sorts the ids once. After that, Post and Delete keep both lists
 * sorted by removing and reinserting single ids with binary searches on the stored times, and
 * every lookup by time depends on that order. Texts are stored apart in texts_, where entry 0
 * means none, and each record refers to its entry by index. Edit and Insert copy into a buffer
 * that only Post writes back, and each post or deletion counts as a change for Modified.
 */
#include "store/LogDataSet.h"

#include <algorithm>
#include <numeric>

#include "store/TextForms.h"

namespace geolark {

void TLogDataSet::Open(LogData data) {
  Close();
  records_ = std::move(data.records);
  texts_ = std::move(data.texts);
  // Entry 0 must exist because every record without texts refers to it.
  if (texts_.empty()) texts_.emplace_back();
  order_.resize(records_.size());
  // Ids are the records' storage indexes, starting in file order: 0, 1, 2 and so on.
  std::iota(order_.begin(), order_.end(), 0u);
  // Records with equal times keep the file's order; the null date-time (0) stands first.
  // A logger writes its fixes in time order, so most files need no sorting at all.
  const auto earlier = [this](std::uint32_t a, std::uint32_t b) {
    return records_[a].dateTime < records_[b].dateTime;
  };
  // stable_sort keeps records with equal times in file order, and the is_sorted check skips the
  // sort for logs that are already ordered.
  if (!std::is_sorted(order_.begin(), order_.end(), earlier)) {
    std::stable_sort(order_.begin(), order_.end(), earlier);
  }
  // The view starts as the whole log, whatever the filter flag holds, until the next Refilter.
  view_ = order_;
  active_ = true;
  First();
}

void TLogDataSet::Close() {
  active_ = false;
  // Closing counts as saved, so Modified is false for the empty log.
  savedAt_ = changes_;
  records_ = {};
  texts_ = {RecordTexts{}};
  order_ = {};
  view_ = {};
  stepMemo_ = {};
  pos_ = 0;
  eof_ = bof_ = true;
  state_ = State::Browse;
}

void TLogDataSet::SetFiltered(bool filtered) {
  filtered_ = filtered;
  Refilter();
}

void TLogDataSet::Refilter(const std::function<void(const LogRecord&, std::size_t)>& visit) {
  view_.clear();
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const std::uint32_t id = order_[i];
    const LogRecord& r = records_[id];
    if (Passes(r)) {
      view_.push_back(id);
      // visit receives i, the record's index in order_, not its position in the view.
      if (visit) visit(r, i);
    }
  }
  First();
}

void TLogDataSet::First() {
  pos_ = 0;
  // An empty view sets both Eof and Bof; a view with records clears both.
  eof_ = bof_ = view_.empty();
}

void TLogDataSet::Last() {
  pos_ = view_.empty() ? 0 : view_.size() - 1;
  eof_ = bof_ = view_.empty();
}

void TLogDataSet::Next() {
  bof_ = false;
  // At the last record, Next leaves pos_ where it is and only sets Eof.
  if (pos_ + 1 < view_.size()) {
    ++pos_;
  } else {
    eof_ = true;
  }
}

void TLogDataSet::Prior() {
  eof_ = false;
  if (pos_ > 0) {
    --pos_;
  } else {
    bof_ = true;
  }
}

bool TLogDataSet::MoveTo(std::size_t recNo) {
  // recNo is 1-based, so 3 makes pos_ 2. A recNo of 0, or one larger than the view, fails without
  // moving.
  if (recNo < 1 || recNo > view_.size()) return false;
  pos_ = recNo - 1;
  eof_ = bof_ = false;
  return true;
}

bool TLogDataSet::Locate(DateTime value) {
  auto it =
      std::lower_bound(view_.begin(), view_.end(), value,
                       [this](std::uint32_t id, DateTime t) { return records_[id].dateTime < t; });
  // lower_bound finds the first id with that time, so among equal times the earliest in order
  // wins.
  if (it == view_.end() || records_[*it].dateTime != value) return false;
  pos_ = static_cast<std::size_t>(it - view_.begin());
  eof_ = bof_ = false;
  return true;
}

bool TLogDataSet::Locate(std::string_view navDateTime) {
  const auto value = ParseNavDateTime(navDateTime);
  // Text that does not parse is looked up as the null date-time 0.
  return Locate(value.value_or(kNullDateTime));
}

void TLogDataSet::Edit() {
  if (view_.empty()) return;
  // The id being edited is kept so that Post writes back to the same storage slot.
  editing_ = view_[pos_];
  buffer_ = records_[editing_];
  bufferTexts_ = texts_[buffer_.texts];
  state_ = State::Edit;
}

void TLogDataSet::Insert() {
  buffer_ = LogRecord{};
  bufferTexts_ = RecordTexts{};
  state_ = State::Insert;
}

std::size_t TLogDataSet::UpperBoundInOrder(DateTime t) const {
  return static_cast<std::size_t>(
      std::upper_bound(order_.begin(), order_.end(), t,
                       [this](DateTime v, std::uint32_t id) { return v < records_[id].dateTime; }) -
      order_.begin());
}

std::size_t TLogDataSet::UpperBoundInView(DateTime t) const {
  return static_cast<std::size_t>(
      std::upper_bound(view_.begin(), view_.end(), t,
                       [this](DateTime v, std::uint32_t id) { return v < records_[id].dateTime; }) -
      view_.begin());
}

std::size_t TLogDataSet::FindInView(std::uint32_t id) const {
  const DateTime t = records_[id].dateTime;
  auto it = std::lower_bound(view_.begin(), view_.end(), t, [this](std::uint32_t v, DateTime x) {
    return records_[v].dateTime < x;
  });
  // Several ids may share a time, and the scan walks them from the first. For example, ids 4, 9
  // and 2 at one time are checked in that order.
  for (; it != view_.end() && records_[*it].dateTime == t; ++it) {
    if (*it == id) return static_cast<std::size_t>(it - view_.begin());
  }
  return view_.size();
}

void TLogDataSet::RemoveFromOrderAndView(std::uint32_t id) {
  const DateTime t = records_[id].dateTime;
  // The search uses the record's stored time, so this must run before that time is overwritten.
  auto it = std::lower_bound(order_.begin(), order_.end(), t, [this](std::uint32_t v, DateTime x) {
    return records_[v].dateTime < x;
  });
  while (it != order_.end() && *it != id) ++it;
  if (it != order_.end()) order_.erase(it);
  const std::size_t at = FindInView(id);
  if (at < view_.size()) view_.erase(view_.begin() + static_cast<std::ptrdiff_t>(at));
}

void TLogDataSet::Place(std::uint32_t id) {
  const DateTime t = records_[id].dateTime;
  // upper_bound returns the position past the last record with an equal time.
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(UpperBoundInOrder(t)), id);
  if (Passes(records_[id])) {
    const std::size_t at = UpperBoundInView(t);
    view_.insert(view_.begin() + static_cast<std::ptrdiff_t>(at), id);
    pos_ = at;
    eof_ = bof_ = false;
  } else if (!view_.empty()) {
    pos_ = std::min(pos_, view_.size() - 1);
  }
}

void TLogDataSet::Post() {
  if (state_ == State::Browse) return;
  ++changes_;
  // The step memo is emptied on every post because the order or the values may have changed.
  stepMemo_.clear();
  // Texts: reuse the record's own entry, or take a new one when it had none.
  auto storeTexts = [this](std::uint32_t current) -> std::uint32_t {
    if (bufferTexts_.Empty()) return 0;
    if (current != 0) {
      texts_[current] = std::move(bufferTexts_);
      return current;
    }
    texts_.push_back(std::move(bufferTexts_));
    return static_cast<std::uint32_t>(texts_.size() - 1);
  };
  if (state_ == State::Edit) {
    const std::uint32_t id = editing_;
    const bool moved = buffer_.dateTime != records_[id].dateTime;
    const std::uint32_t ownTexts = records_[id].texts;
    // Removal must come before the record is overwritten, because RemoveFromOrderAndView finds the
    // id by its old time.
    if (moved) RemoveFromOrderAndView(id);
    buffer_.texts = storeTexts(ownTexts);
    // When the edit clears the texts, the old entry is emptied but stays in texts_, unreferenced.
    if (buffer_.texts == 0 && ownTexts != 0) texts_[ownTexts] = RecordTexts{};
    records_[id] = buffer_;
    // An edit that keeps the time leaves the record at its place in both lists.
    if (moved) Place(id);
  } else {
    buffer_.texts = storeTexts(0);
    records_.push_back(buffer_);
    // A new record's id is its storage index at the end of records_.
    Place(static_cast<std::uint32_t>(records_.size() - 1));
  }
  state_ = State::Browse;
}

bool TLogDataSet::GotoBookmark(Bookmark bookmark) {
  // A bookmark is a storage id. A deleted or filtered-out id is not in the view, so FindInView
  // misses it and this fails.
  if (bookmark >= records_.size()) return false;
  const std::size_t at = FindInView(bookmark);
  if (at == view_.size()) return false;
  pos_ = at;
  eof_ = bof_ = false;
  return true;
}

void TLogDataSet::Delete() {
  if (view_.empty()) return;
  ++changes_;
  stepMemo_.clear();
  const std::uint32_t id = view_[pos_];
  RemoveFromOrderAndView(id);
  // The record stays in storage, unreferenced, and its texts entry is emptied.
  if (records_[id].texts != 0) texts_[records_[id].texts] = RecordTexts{};
  // pos_ is kept, so the record after the deleted one now sits there; only when pos_ falls off the
  // end does it step back one.
  if (pos_ >= view_.size() && !view_.empty()) pos_ = view_.size() - 1;
  eof_ = bof_ = view_.empty();
}

void TLogDataSet::DisableControls() {
  // Only the outermost call reaches the display, so two Disables need two Enables.
  if (disabled_++ == 0 && display_) display_->DisableControls();
}

void TLogDataSet::EnableControls() {
  // An Enable without a matching Disable is ignored.
  if (disabled_ > 0 && --disabled_ == 0 && display_) display_->EnableControls();
}

std::string FieldAsText(const LogRecord& r, const RecordTexts& t, Field field) {
  std::string out;
  switch (field) {
    case Field::GPS_DATETIME:
      // The null date-time is written as empty text, like every other null field.
      if (r.dateTime != kNullDateTime) AppendNavDateTime(out, r.dateTime);
      break;
    case Field::LONGITUDE:
      if (!r.IsNull(LogRecord::kLongitudeNull)) AppendFloatText(out, r.longitude);
      break;
    case Field::LATITUDE:
      if (!r.IsNull(LogRecord::kLatitudeNull)) AppendFloatText(out, r.latitude);
      break;
    case Field::SPEED:
      if (!r.IsNull(LogRecord::kSpeedNull)) AppendFloatText(out, r.speed);
      break;
    case Field::ALTITUDE:
      if (!r.IsNull(LogRecord::kAltitudeNull)) AppendInteger(out, r.altitude);
      break;
    case Field::MODE:
      if (!r.IsNull(LogRecord::kModeNull)) AppendInteger(out, r.mode);
      break;
    case Field::JOURNEY_INDEX:
      if (!r.IsNull(LogRecord::kJourneyNull)) AppendInteger(out, r.journeyIndex);
      break;
    case Field::EW:
      out = r.EW();
      break;
    case Field::NS:
      out = r.NS();
      break;
    case Field::PATH:
      out = t.path;
      break;
    case Field::FILENAME:
      out = t.filename;
      break;
    case Field::RESERVED:
      out = t.reserved;
      break;
  }
  return out;
}

}  // namespace geolark

// One worker thread of the window: runs one piece of work at a time and keeps the message of a
// failure for the main thread, which joins it once the work has ended.
#pragma once

#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <new>
#include <thread>
#include <utility>

#include "ui/Translations.h"

namespace geolark {

class TWorkerThread {
 public:
  TWorkerThread() = default;
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;
  ~TWorkerThread() { Join(); }

  // A worker exists (started and not yet joined).
  bool Exists() const { return thread_.joinable(); }
  // The work has come to its end (also after a failure).
  bool Ended() const { return ended_.load(std::memory_order_acquire); }

  // Starts `work` on a new thread; false (nothing started) while a worker exists.
  bool Start(std::function<void()> work) {
    if (Exists()) return false;
    ended_ = false;
    error_.clear();
    thread_ = std::thread([this, work = std::move(work)] {
      try {
        work();
      } catch (const std::bad_alloc&) {
        error_ = UiText("MessageOutOfMemory", "Not enough memory for this command.");
      } catch (const std::exception& e) {
        error_ = ErrorText(e);
      } catch (...) {
        error_ = UiText("MessageUnknownError", "Unknown error.");
      }
      ended_.store(true, std::memory_order_release);
    });
    return true;
  }

  // Waits for the worker's end; answers its failure message (empty when it succeeded).
  QString Join() {
    if (thread_.joinable()) thread_.join();
    return std::exchange(error_, QString());
  }

 private:
  std::thread thread_;
  std::atomic<bool> ended_{false};
  QString error_;
};

}  // namespace geolark

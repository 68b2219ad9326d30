// Deflate (raw, for a zip entry) of a long text on several threads. The text is cut into blocks;
// each is compressed with the 32 KB before it as its dictionary and ended by a sync flush (the
// last one by the final block), so that the pieces written one after the other form a single
// deflate stream that any inflater reads. The compression level is the caller's (9 for a KMZ
// document); the CRC-32 and the sizes the zip entry needs are counted on the way.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace geolark {

class ParallelDeflate {
 public:
  // The compressed stream goes to the open file `outFd`, in order; `outName` names it in errors.
  // `threads` 0: one per processor.
  ParallelDeflate(int outFd, std::string outName, int level, unsigned threads = 0);
  ~ParallelDeflate();
  ParallelDeflate(const ParallelDeflate&) = delete;
  ParallelDeflate& operator=(const ParallelDeflate&) = delete;

  void Write(std::string_view data);
  // Compresses what is left, ends the stream and writes it out; throws GeolarkError naming the
  // file when it cannot be written.
  void Finish();

  std::uint64_t Size() const { return size_; }
  std::uint64_t CompressedSize() const { return compressedSize_; }
  std::uint32_t Crc() const { return crc_; }

 private:
  struct Job {
    std::string input;
    std::string dictionary;
    std::size_t inputSize = 0;
    bool last = false;
    bool done = false;
    bool failed = false;
    std::string output;
    std::uint32_t crc = 0;
  };

  void Submit(bool last);
  void WriteFinished(bool all);
  void Work();
  static void Compress(Job& job, int level);

  int fd_;
  std::string outName_;
  int level_;
  std::size_t maxInFlight_;
  std::string block_;
  std::string dictionary_;
  std::uint64_t size_ = 0;
  std::uint64_t compressedSize_ = 0;
  std::uint32_t crc_ = 0;
  bool finished_ = false;

  std::mutex mutex_;
  std::condition_variable wake_;           // a job to take, a job done, or the end
  std::deque<std::unique_ptr<Job>> jobs_;  // in stream order; the front is written first
  std::size_t nextToTake_ = 0;             // index into jobs_ of the first job not taken
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace geolark

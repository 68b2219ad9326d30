/*
 * Compresses a text into one raw deflate stream on worker threads. Write gathers the text into 1
 * MB blocks, and Submit queues each as a Job carrying the 32 KB of text before it. Workers take
 * jobs in queue order and compress them without the lock. WriteFinished then writes done jobs from
 * the front of the queue, in stream order, and combines their CRC-32 values. mutex_ guards jobs_,
 * nextToTake_, stopping_ and every job's done flag, and Size, CompressedSize and Crc are final
 * only after Finish.
 */
#include "export/ParallelDeflate.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "store/NavFile.h"

namespace geolark {

namespace {

// Text per job; 32768 is deflate's largest window, so a longer dictionary would not help.
constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr std::size_t kWindow = 32768;

}  // namespace

ParallelDeflate::ParallelDeflate(int outFd, std::string outName, int level, unsigned threads)
    : fd_(outFd), outName_(std::move(outName)), level_(level) {
  // hardware_concurrency may report 0, hence the floor of one; at most eight workers run and twice
  // their number of jobs may be queued, e.g. 4 threads allow 8.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, 8u);
  maxInFlight_ = 2 * static_cast<std::size_t>(threads);
  block_.reserve(kBlock);
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

// Workers return only once stopping_ is set and no job is left to take, so queued jobs are still
// compressed before join returns, though not written.
ParallelDeflate::~ParallelDeflate() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void ParallelDeflate::Compress(Job& job, int level) {
  job.crc = static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(job.input.data()), job.input.size()));
  z_stream z{};
  // Window bits of -15 give a raw stream without zlib header or trailer.
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    job.failed = true;
    return;
  }
  if (!job.dictionary.empty() &&
      deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(job.dictionary.data()),
                           static_cast<uInt>(job.dictionary.size())) != Z_OK) {
    deflateEnd(&z);
    job.failed = true;
    return;
  }
  job.output.resize(deflateBound(&z, static_cast<uLong>(job.input.size())) + 64);
  z.next_in = reinterpret_cast<Bytef*>(job.input.data());
  z.avail_in = static_cast<uInt>(job.input.size());
  z.next_out = reinterpret_cast<Bytef*>(job.output.data());
  z.avail_out = static_cast<uInt>(job.output.size());
  // One call must take the whole input, so the output is sized above deflateBound. A non-last
  // block is complete only when Z_SYNC_FLUSH used all input, which ends its bytes on a byte
  // boundary so the next block's bytes can follow directly.
  const int result = deflate(&z, job.last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool complete = job.last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0);
  job.output.resize(z.total_out);
  deflateEnd(&z);
  job.failed = !complete;
  // Freeing input and dictionary leaves a done job holding only its output; inputSize keeps the
  // length for the CRC combine.
  std::string().swap(job.input);
  std::string().swap(job.dictionary);
}

void ParallelDeflate::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || nextToTake_ < jobs_.size(); });
    if (nextToTake_ >= jobs_.size()) return;  // stopping, nothing left
    // The reference stays valid unlocked: jobs_ holds unique_ptrs, and a taken job is not popped
    // before it is done.
    Job& job = *jobs_[nextToTake_++];
    lock.unlock();
    Compress(job, level_);
    lock.lock();
    job.done = true;
    wake_.notify_all();
  }
}

void ParallelDeflate::Submit(bool last) {
  auto job = std::make_unique<Job>();
  // The job gets the dictionary as it stood before this block. Example: after a 1 MB block
  // dictionary_ becomes its last 32 KB; a 10 KB block then appends to 42 KB, trimmed from the
  // front to 32 KB. The first job gets none.
  job->dictionary = dictionary_;
  job->inputSize = block_.size();
  // The next block's dictionary: the last 32 KB of the text so far.
  if (block_.size() >= kWindow) {
    dictionary_.assign(block_, block_.size() - kWindow, kWindow);
  } else {
    dictionary_.append(block_);
    if (dictionary_.size() > kWindow) dictionary_.erase(0, dictionary_.size() - kWindow);
  }
  size_ += block_.size();
  job->input = std::move(block_);
  job->last = last;
  // A moved-from string is valid but unspecified, hence the clear before reuse.
  block_.clear();
  block_.reserve(kBlock);
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
  // The caller's thread does the file output, and blocks here while the queue is full.
  WriteFinished(last);
}

void ParallelDeflate::WriteFinished(bool all) {
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      // Wait while the front is not done and either everything must be written or too many
      // blocks are in flight (the memory held stays bounded).
      wake_.wait(lock, [&] {
        return jobs_.empty() || jobs_.front()->done || (!all && jobs_.size() < maxInFlight_);
      });
      // Returning without a done front ends the call: with `all` false the queue was below its
      // limit, with `all` true only once jobs_ is empty.
      if (jobs_.empty() || !jobs_.front()->done) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // The popped front had been taken, so every index, nextToTake_ included, moves down by one.
      --nextToTake_;
    }
    if (job->failed) {
      throw GeolarkError("ErrorCannotWrite", "Cannot write \"%1\": %2.",
                         {outName_, UserText("CauseCompressionFailed", "the compression failed")});
    }
    // Joining by block length gives the CRC of the whole text from blocks checksummed in parallel.
    crc_ = static_cast<std::uint32_t>(
        crc32_combine(crc_, job->crc, static_cast<z_off_t>(job->inputSize)));
    std::string_view data = job->output;
    while (!data.empty()) {
      const ssize_t n = ::write(fd_, data.data(), data.size());
      // Interrupted writes retry, short writes go on with the rest, and a write of zero bytes is
      // reported as ENOSPC.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        throw GeolarkError("ErrorCannotWrite", "Cannot write \"%1\": %2.",
                           {outName_, SystemCause(n < 0 ? errno : ENOSPC)});
      }
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    compressedSize_ += job->output.size();
  }
}

void ParallelDeflate::Write(std::string_view data) {
  if (finished_) throw std::logic_error("ParallelDeflate: written after Finish");
  while (!data.empty()) {
    // A 2.5 MB write into an empty block submits two full blocks and keeps 0.5 MB.
    const std::size_t n = std::min(data.size(), kBlock - block_.size());
    block_.append(data.substr(0, n));
    data.remove_prefix(n);
    if (block_.size() == kBlock) Submit(false);
  }
}

void ParallelDeflate::Finish() {
  if (finished_) return;
  // Set before Submit, so any later call returns at once; the last block may be short or empty,
  // and Z_FINISH still ends the stream.
  finished_ = true;
  Submit(true);
}

}  // namespace geolark

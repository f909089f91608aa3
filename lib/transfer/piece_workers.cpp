#include "lib/transfer/piece_workers.h"

#include <algorithm>

namespace transfer {

PieceWorkers::PieceWorkers(std::size_t threads) {
  for (std::size_t i = 0; i < threads; ++i)
    threads_.emplace_back([this] {
      for (;;) {
        std::function<void()> job;
        {
          std::unique_lock lock(mutex_);
          wake_.wait(lock, [this] { return ending_ || taken_ < jobs_.size(); });
          if (taken_ == jobs_.size()) return;  // ending, and nothing left
          job = std::move(jobs_[taken_++]);
          if (taken_ == jobs_.size()) jobs_.clear(), taken_ = 0;
        }
        job();
      }
    });
}

PieceWorkers::~PieceWorkers() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void PieceWorkers::run(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

std::size_t PieceWorkers::threadsForPieces() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

OrderedWriter::OrderedWriter(std::function<bool(std::string_view)> write) : write_(std::move(write)) {
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
      if (waiting_.empty()) return;  // ending, and nothing left
      auto [block, length] = std::move(waiting_.front());
      waiting_.erase(waiting_.begin());
      writing_ = true;
      const bool skip = failed_;
      lock.unlock();
      const bool written = skip || write_(std::string_view(block.data(), length));
      lock.lock();
      writing_ = false;
      if (!written) failed_ = true;
      spare_.push_back(std::move(block));
      changed_.notify_all();
    }
  });
}

OrderedWriter::~OrderedWriter() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool OrderedWriter::hand(std::string block, std::size_t length) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return failed_ || waiting_.size() < kMostWaiting; });
  if (failed_) return false;
  waiting_.emplace_back(std::move(block), length);
  changed_.notify_all();
  return true;
}

std::string OrderedWriter::spare() {
  std::lock_guard lock(mutex_);
  if (spare_.empty()) return {};
  std::string block = std::move(spare_.back());
  spare_.pop_back();
  return block;
}

bool OrderedWriter::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.empty() && !writing_; });
  return !failed_;
}

}  // namespace transfer

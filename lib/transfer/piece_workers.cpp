/*
 * Fixed threads take jobs from one mutex-guarded queue in the order run() queued them, and the
 * destructor drains the queue before joining.
 */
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
          // Woken with nothing left means ending_ is set, so queued jobs still run before the
          // threads exit.
          if (taken_ == jobs_.size()) return;  // ending, and nothing left
          job = std::move(jobs_[taken_++]);
          // Once every job is taken, the queue restarts empty so it does not keep growing.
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

}  // namespace transfer

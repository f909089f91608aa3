// A file read in pieces of whole lines, each piece worked on by one of a few threads and the
// results taken back in file order on the calling thread.
//
// A thread of its own reads (a piece ends after the last line feed read, the part of a line
// after it going to the next piece), the calling thread takes the results, and the workers do
// what lies between: classifying, splitting, sizing, building records. A few pieces are in
// hand at once, so memory stays bounded whatever the file's size.
#pragma once

#include <condition_variable>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/os/files.h"
#include "platform/runtime/status.h"

namespace transfer {

// Threads that run jobs handed to them, in the order handed.
class PieceWorkers {
 public:
  explicit PieceWorkers(std::size_t threads);
  // Finishes the jobs handed out, then ends the threads.
  ~PieceWorkers();
  PieceWorkers(const PieceWorkers&) = delete;
  PieceWorkers& operator=(const PieceWorkers&) = delete;

  void run(std::function<void()> job);
  // How many threads work on pieces: the processors the machine has, up to four (more gain
  // little, the reading and writing being one thread's).
  static std::size_t threadsForPieces();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::function<void()>> jobs_;
  std::size_t taken_ = 0;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

enum class PieceRun {
  kDone,
  kFailed,       // a read failed (the status says why)
  kStopped,      // `merge` asked to stop
  kLineTooLong,  // a line longer than the longest allowed: no piece can hold it whole
};

// Reads `file` in pieces of about `pieceBytes` bytes of whole lines (the file's last piece
// may end without a line end), has `work(index, piece)` return a `Result` for each on the
// workers, and hands the results to `merge(index, result, piece, bytesRead)` in file order on
// this thread (false stops the run). A line of more than `longestLine` bytes ends the run.
// `work` must be safe to run on several threads at once.
template <typename Result, typename Work, typename Merge>
PieceRun runLinePieces(const os::File& file, std::size_t pieceBytes, std::size_t longestLine, Work&& work,
                       Merge&& merge, rt::Status& status) {
  const std::size_t threads = PieceWorkers::threadsForPieces();
  const std::size_t depth = threads * 2;
  struct Slot {
    std::string buffer;  // holds the piece in its first `size` bytes
    std::size_t size = 0;
    std::uint64_t end = 0;  // the file offset after the piece
    std::optional<Result> result;
    std::exception_ptr failure;
    bool ready = false;
  };
  std::vector<Slot> slots(depth);
  std::mutex mutex;
  std::condition_variable ready;
  std::string carry;  // the part of a line after the last piece read
  std::uint64_t offset = 0;
  bool atEnd = false;
  // Reads the next piece into `slot`: false at the end of the file (nothing left), or on a
  // failure or a line too long (`outcome`). The buffers keep their size from piece to piece,
  // so that reading into them does not fill them first.
  PieceRun outcome = PieceRun::kDone;
  auto read = [&](Slot& slot) {
    if (slot.buffer.size() < carry.size() + pieceBytes) slot.buffer.resize(carry.size() + pieceBytes);
    std::memcpy(slot.buffer.data(), carry.data(), carry.size());
    slot.size = carry.size();
    carry.clear();
    for (;;) {
      const std::size_t kept = slot.size;
      if (slot.buffer.size() < kept + pieceBytes) slot.buffer.resize(kept + pieceBytes);
      auto got = file.readAt(offset, slot.buffer.data() + kept, pieceBytes);
      if (!got) {
        status = got.status();
        outcome = PieceRun::kFailed;
        return false;
      }
      slot.size = kept + got.value();
      offset += got.value();
      if (got.value() == 0) {
        atEnd = true;
        slot.end = offset;
        return slot.size > 0;
      }
      const std::string_view bytes(slot.buffer.data(), slot.size);
      const std::size_t lastLf = bytes.find_last_of('\n');
      if (lastLf != std::string_view::npos && lastLf >= kept) {
        carry.assign(bytes.substr(lastLf + 1));
        slot.size = lastLf + 1;
        slot.end = offset - carry.size();
        return true;
      }
      if (slot.size > longestLine + 1) {
        outcome = PieceRun::kLineTooLong;
        return false;
      }
    }
  };
  // The pieces are read on a thread of their own, ahead of the workers; the results are
  // merged on this one. Under `mutex`: how many pieces were handed out and merged, the slots'
  // results, whether the reading is over and how it ended, and whether to stop it.
  std::size_t handedOut = 0, merged = 0;
  bool readingOver = false, stopReading = false;
  PieceWorkers workers(threads);  // before the reader, which hands it the pieces
  std::thread reader([&] {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return stopReading || handedOut - merged < depth; });
        if (stopReading) break;
      }
      const std::size_t index = handedOut;  // written by this thread alone
      Slot& slot = slots[index % depth];
      if (!read(slot)) break;
      {
        std::lock_guard lock(mutex);
        slot.ready = false;
      }
      workers.run([&, index] {
        Slot& s = slots[index % depth];
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
          result.emplace(work(index, std::string_view(s.buffer.data(), s.size)));
        } catch (...) {
          failure = std::current_exception();
        }
        std::lock_guard lock(mutex);
        s.result = std::move(result);
        s.failure = failure;
        s.ready = true;
        ready.notify_all();
      });
      {
        std::lock_guard lock(mutex);
        ++handedOut;
      }
      ready.notify_all();
      if (atEnd) break;
    }
    std::lock_guard lock(mutex);
    readingOver = true;
    ready.notify_all();
  });
  // Whatever way this ends, the reader stops and is waited for first, then the workers.
  struct StopReader {
    std::mutex& mutex;
    std::condition_variable& ready;
    bool& stopReading;
    std::thread& reader;
    ~StopReader() {
      {
        std::lock_guard lock(mutex);
        stopReading = true;
      }
      ready.notify_all();
      reader.join();
    }
  } stopReader{mutex, ready, stopReading, reader};
  for (;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(mutex);
      ready.wait(lock, [&] {
        return (merged < handedOut && slots[merged % depth].ready) ||
               (readingOver && (merged == handedOut || outcome != PieceRun::kDone));
      });
      if (merged == handedOut || !slots[merged % depth].ready) break;  // the reading is over
      slot = &slots[merged % depth];
    }
    if (slot->failure) std::rethrow_exception(slot->failure);
    if (!merge(merged, std::move(*slot->result), std::string_view(slot->buffer.data(), slot->size), slot->end))
      return PieceRun::kStopped;
    slot->result.reset();
    {
      std::lock_guard lock(mutex);
      ++merged;
    }
    ready.notify_all();
  }
  std::lock_guard lock(mutex);
  return outcome;
}

}  // namespace transfer

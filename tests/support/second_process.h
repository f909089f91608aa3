// A second process for tests of what two workstations do at once: it is fork()ed, so it starts
// with this process's open tables, but its locks and opens are its own.
#pragma once

#include <functional>

namespace testsupport {

// Runs `hold` in a second process (true when it got what it wanted: a lock, an open), reports
// back, then keeps what it holds until release(). The constructor returns once the second
// process has reported.
class Holder {
 public:
  explicit Holder(const std::function<bool()>& hold);
  ~Holder();
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool held() const { return held_; }
  // Lets the second process end and waits for it.
  void release();

 private:
  int pid_ = -1;
  int up_[2] = {-1, -1}, down_[2] = {-1, -1};
  bool held_ = false;
};

// Runs `work` in a second process and gives its exit code (99 when it did not exit normally).
int inChild(const std::function<int()>& work);

}  // namespace testsupport

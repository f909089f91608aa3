/*
 * Starts the test program again as a second process through /proc/self/exe, with its standard
 * input and output on pipes, and drives it by the one-byte protocol. Holder waits up to the
 * timeout for its report, release sends the let-go byte and waits for the exit, and kill ends it
 * with SIGKILL. runInSecondProcess only waits. ForkedHolder and inChild instead run a function in
 * a forked copy of this process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/support/second_process.h"
#include "tests/support/second_process_protocol.h"

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// The test program started again as a second process, its standard input and output on pipes.
struct Started {
  pid_t pid = -1;
  int orders = -1;   // the child's standard input
  int reports = -1;  // the child's standard output
};

Started startSelf(const char* flag, const std::string& action, const ActionArguments& arguments) {
  std::vector<std::string> words = {"/proc/self/exe", flag, action};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int down[2], up[2];
  // O_CLOEXEC keeps these pipe ends out of the new program; dup2 does not copy that flag, so the
  // copies made as descriptors 0 and 1 survive exec.
  if (::pipe2(down, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (::pipe2(up, O_CLOEXEC) != 0) {
    ::close(down[0]), ::close(down[1]);
    throw std::runtime_error("pipe");
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only what is safe between fork() and exec(): the pipes become the standard handles.
    ::dup2(down[0], 0);
    ::dup2(up[1], 1);
    ::execv("/proc/self/exe", argv.data());
    ::_exit(protocol::kNoSuchAction);
  }
  ::close(down[0]);
  ::close(up[1]);
  if (pid < 0) {
    ::close(down[1]), ::close(up[0]);
    throw std::runtime_error("fork");
  }
  return {pid, down[1], up[0]};
}

// The child's exit code once it has ended, within the timeout; otherwise it is killed and the
// code is kDidNotEnd.
int waitForEnd(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // A child killed by a signal has no exit code and counts as kDidNotEnd, as does a waitpid
    // error.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : protocol::kDidNotEnd;
    if (done < 0) return protocol::kDidNotEnd;
    if (Clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return protocol::kDidNotEnd;
    }
    // Polling with WNOHANG every 5 ms lets the deadline be checked without a blocking wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

struct Holder::Child {
  Started process;
};

Holder::Holder(const std::string& action, const ActionArguments& arguments)
    : child_(new Child{startSelf(protocol::kHoldFlag, action, arguments)}) {
  pollfd p{child_->process.reports, POLLIN, 0};
  // poll bounds the wait for the single report byte. A child that exits first gives end of file,
  // so the read returns 0 and is taken as no report.
  const int waited =
      ::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kSecondProcessTimeout).count()));
  char answer = 0;
  if (waited == 1 && ::read(child_->process.reports, &answer, 1) == 1) {
    held_ = answer == protocol::kHolding;
    if (!held_) ADD_FAILURE() << "the second process's " << action << " did not get what it wanted";
  } else {
    ADD_FAILURE() << "the second process's " << action << " ended or hung without reporting";
    // kill clears child_, so the destructor's later release does nothing.
    kill();
  }
}

Holder::~Holder() { release(); }

void Holder::release() {
  if (!child_) return;
  const char order = protocol::kLetGo;
  (void)!::write(child_->process.orders, &order, 1);
  ::close(child_->process.orders);
  const int code = waitForEnd(child_->process.pid, Clock::now() + kSecondProcessTimeout);
  ::close(child_->process.reports);
  delete child_;
  child_ = nullptr;
  if (code != 0) ADD_FAILURE() << "the second process ended with " << code << " once let go";
}

void Holder::kill() {
  if (!child_) return;
  ::kill(child_->process.pid, SIGKILL);
  int status = 0;
  ::waitpid(child_->process.pid, &status, 0);
  ::close(child_->process.orders);
  ::close(child_->process.reports);
  delete child_;
  child_ = nullptr;
}

int runInSecondProcess(const std::string& action, const ActionArguments& arguments) {
  Started s;
  try {
    s = startSelf(protocol::kRunFlag, action, arguments);
  } catch (const std::exception&) {
    return protocol::kDidNotEnd;
  }
  ::close(s.orders);
  // With orders closed, a child reading its input gets end of file at once; its exit code is
  // awaited up to the timeout.
  const int code = waitForEnd(s.pid, Clock::now() + kSecondProcessTimeout);
  ::close(s.reports);
  return code;
}

// The child runs hold on its forked copy of this process, answers Y or N, then blocks until
// release sends G.
ForkedHolder::ForkedHolder(const std::function<bool()>& hold) {
  if (::pipe(up_) != 0 || ::pipe(down_) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    char ok = hold() ? 'Y' : 'N';
    (void)!::write(up_[1], &ok, 1);
    char c;
    (void)!::read(down_[0], &c, 1);
    ::_exit(0);  // no destructors: the parent's areas were copied into this process
  }
  char c = 'N';
  (void)!::read(up_[0], &c, 1);
  held_ = c == 'Y';
}

ForkedHolder::~ForkedHolder() { release(); }

void ForkedHolder::release() {
  if (pid_ <= 0) return;
  char c = 'G';
  (void)!::write(down_[1], &c, 1);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  for (int fd : {up_[0], up_[1], down_[0], down_[1]}) ::close(fd);
}

int inChild(const std::function<int()>& work) {
  pid_t pid = ::fork();
  // _exit ends the copy without running its copied destructors or atexit handlers; work's return
  // value becomes the exit code.
  if (pid == 0) ::_exit(work());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

}  // namespace testsupport

/*
 * The forked child runs hold, reports Y or N on one pipe, then blocks reading the other until
 * release writes G, so what it took stays held. release then reaps it and closes all four pipe
 * ends. inChild forks work and maps an abnormal end to 99.
 */
#include "tests/support/second_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

Holder::Holder(const std::function<bool()>& hold) {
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

Holder::~Holder() { release(); }

void Holder::release() {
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
  if (pid == 0) ::_exit(work());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

}  // namespace testsupport

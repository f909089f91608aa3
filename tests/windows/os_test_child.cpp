// A small Windows program the process tests start: it shows what it received as its C runtime
// read it from the command line, so the tests see exactly the arguments a program gets.
//   os_test_child args A B ...   writes each argument on a line of its own to standard output
//   os_test_child env A B ...    writes the value of each environment variable on a line
//   os_test_child exit N         ends with exit code N
//   os_test_child input          reads standard input to its end; exit code: bytes read % 256
//   os_test_child sleep MS       waits MS milliseconds, then ends with 0
//   os_test_child touch FILE T   writes T into FILE, then ends with 0
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "args") {
    for (int i = 2; i < argc; ++i) std::printf("%s\n", argv[i]);
    return 0;
  }
  if (mode == "env") {
    for (int i = 2; i < argc; ++i)
      std::printf("%s\n", std::getenv(argv[i]) ? std::getenv(argv[i]) : "<none>");
    return 0;
  }
  if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
  if (mode == "input") {
    long count = 0;
    while (std::getchar() != EOF) ++count;
    return static_cast<int>(count % 256);
  }
  if (mode == "sleep" && argc > 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[2])));
    return 0;
  }
  if (mode == "touch" && argc > 3) {
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 2;
    std::fputs(argv[3], f);
    std::fclose(f);
    return 0;
  }
  return 100;
}

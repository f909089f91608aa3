// The Windows forms of the process, opener, process list, digest, user folder and file time
// facilities, against a real Windows program (tests/windows/os_test_child.cpp, built beside
// this test) whose C runtime reads back the command line it was given.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/os/desktop.h"
#include "platform/os/file_digest.h"
#include "platform/os/file_times.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/os/process_list.h"
#include "platform/os/system_info.h"
#include "platform/os/user_folders.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

// The child is looked for beside this test's own executable: the folder part of executablePath (up
// to fileNameStart) with os_test_child.exe appended, so no PATH entry is needed.
std::string child() {
  const std::string self = executablePath();
  return self.substr(0, fileNameStart(self)) + "os_test_child.exe";
}

// Polls up to 500 times at 10 ms, about five seconds, then reports whether the file exists; used
// for files written by a child that keeps running after the call that started it has returned.
bool waitFor(const std::filesystem::path& p) {
  for (int i = 0; i < 500 && !std::filesystem::exists(p); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(p);
}

TEST(WindowsProcess, EveryArgumentArrivesWholeAndNothingReadsItAsACommand) {
  // Spaces, an empty string, inner quotes, a trailing backslash, a backslash before a quote and
  // cmd.exe's special characters: any wrong quoting in windowsCommandLine, or any pass through an
  // interpreter, would change what the child echoes back.
  const ArgumentList args{"a b",    "",       "say \"hi\"",        "C:\\com espaco\\",
                          "a\\\"b", "%PATH%", "x&echo PWNED|y<z>", "^~!"};
  ArgumentList argv{child(), "args"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto got = runAndCapture(argv, 10000);
  ASSERT_TRUE(got) << got.status().message();
  std::string expected;
  // The child prints each argument it received on its own line, in order, so the whole list can be
  // compared in one string.
  for (const std::string& a : args) expected += a + "\r\n";  // the child writes text lines
  EXPECT_EQ(got->output, expected);
  EXPECT_EQ(got->errors, "");
  EXPECT_EQ(got->exitCode, 0);
}

TEST(WindowsProcess, ExitCodesInputAndTimeOuts) {
  auto code = runAndWait({child(), "exit", "7"});
  ASSERT_TRUE(code) << code.status().message();
  EXPECT_EQ(*code, 7);
  // An addition replaces a variable of the same name whatever its case; the rest is inherited.
  auto withEnvironment =
      runAndCapture({child(), "env", "AMPLIAR_TESTE", "PATH"}, 10000, {{"ampliar_teste", "sim"}});
  ASSERT_TRUE(withEnvironment);
  // The addition is spelled in lower case while the child asks for AMPLIAR_TESTE, so "sim" shows
  // environmentBlock matched the name regardless of case; PATH printed unchanged shows the other
  // entries were kept.
  EXPECT_EQ(withEnvironment->output, "sim\r\n" + environment("PATH").value_or("") + "\r\n");

  // 300 bytes through the pipe: the exit code is their count modulo 256.
  auto counted = runWithInput({child(), "input"}, std::string(300, 'k'), 10000);
  ASSERT_TRUE(counted) << counted.status().message();
  // 300 % 256 is 44, which the child can only return if all 300 bytes arrived through the writer
  // thread before the pipe was closed.
  EXPECT_EQ(*counted, 300 % 256);

  // A 300 ms limit against a 20000 ms sleep: the deadline passes, the child is terminated, and
  // lateFailure's message comes back instead of a result.
  auto late = runAndCapture({child(), "sleep", "20000"}, 300);
  ASSERT_FALSE(late);
  EXPECT_NE(late.status().message().find("did not end in time"), std::string::npos);
  // With empty input the writer closes the pipe at once; the wait still times out on the sleeping
  // child, so an error is returned.
  auto lateInput = runWithInput({child(), "sleep", "20000"}, "", 300);
  EXPECT_FALSE(lateInput);
}

TEST(WindowsProcess, MissingProgramsAndUnsafeBatchArguments) {
  testsupport::TempDir dir;
  // The path has a separator but nothing exists there, so resolveProgram's GetFileAttributesA
  // fails and the system's code 2 is carried in the status.
  auto missing = runAndWait({(dir / "nao_existe.exe").string()});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.status().osCode(), 2);
  // Without a separator only the PATH folders are searched, and the "not found in PATH" status
  // also carries code 2.
  auto notInPath = runAndWait({"programa_que_nao_existe_em_lugar_algum"});
  ASSERT_FALSE(notInPath);
  EXPECT_EQ(notInPath.status().osCode(), 2);

  // A batch file runs inside cmd.exe, which would act on "&": such an argument is refused.
  testsupport::writeFile(dir / "lote.bat", "@exit /b 4\r\n");
  // "&" is one of safeForBatch's characters, so resolveProgram refuses with InvalidArgument before
  // anything is started.
  auto refused = runAndWait({(dir / "lote.bat").string(), "a&del x"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.status().kind(), rt::Status::Kind::InvalidArgument);
  auto plain = runAndWait({(dir / "lote.bat").string(), "a"});
  ASSERT_TRUE(plain) << plain.status().message();
  // With a harmless argument the batch file runs, and its exit /b 4 becomes the exit code.
  EXPECT_EQ(*plain, 4);
}

TEST(WindowsProcess, CommandLinesGoToTheInterpreterAsWritten) {
  testsupport::TempDir dir;
  // Working inside the temporary folder makes the relative file name written by the command land
  // there.
  testsupport::ScopedChdir cd(dir.path());
  // The inner quotes, ">" and "&" reach cmd.exe as written between the outer quotes that /s drops;
  // the redirect must create a file whose name holds spaces, and exit 3 sets the code.
  auto code = runCommandLine("echo linha>\"saida com espaco.txt\"& exit 3");
  ASSERT_TRUE(code) << code.status().message();
  EXPECT_EQ(*code, 3);
  EXPECT_EQ(testsupport::readFile(dir / "saida com espaco.txt"), "linha\r\n");
  // Output goes to NUL, but the interpreter's exit code is still returned.
  auto quiet = runCommandLineQuietly("echo nada & exit 5");
  ASSERT_TRUE(quiet);
  EXPECT_EQ(*quiet, 5);
  // A name without extension is found through PATHEXT, as the shell finds it.
  EXPECT_FALSE(findProgram("cmd.exe").empty());
  // "cmd" has no extension, so programFileAt tries the PATHEXT extensions in turn; upperFileName
  // keeps a difference of letter case from failing the comparison.
  EXPECT_EQ(upperFileName(findProgram("cmd")), upperFileName(findProgram("cmd.exe")));
}

TEST(WindowsProcess, DetachedProgramsAreWatchedThenLeftRunning) {
  // A 10000 ms watch gives the quick child time to end, so ended is set and its exit code filled
  // in.
  auto quick = startDetached({child(), "exit", "3"}, 10000);
  ASSERT_TRUE(quick) << quick.status().message();
  EXPECT_TRUE(quick->ended);
  EXPECT_EQ(quick->exitCode, 3);

  testsupport::TempDir dir;
  const std::string marker = (dir / "feito.txt").string();
  // With watchMs 0 the call returns while the child still runs; the marker it writes afterwards
  // shows it kept running.
  auto later = startDetached({child(), "touch", marker, "ok"}, 0);
  ASSERT_TRUE(later);
  EXPECT_TRUE(waitFor(marker));
}

TEST(WindowsProcessList, ListsTheUsersProgramAndStopsItOnlyOnce) {
  testsupport::TempDir dir;
  // The name holds this process's id, so the copy can be picked out of the process list by name
  // alone.
  const std::string name = "filho_" + std::to_string(processId()) + ".exe";
  std::filesystem::copy_file(child(), dir / name);
  auto started = startDetached({(dir / name).string(), "sleep", "60000"}, 0);
  ASSERT_TRUE(started) << started.status().message();

  ProcessEntry found;
  // The new process may not be listed at once, so the list is read again up to 200 times at 10 ms.
  for (int i = 0; i < 200 && found.pid == 0; ++i) {
    auto list = listProcesses();
    ASSERT_TRUE(list);
    for (const ProcessEntry& p : *list)
      if (p.name == name) found = p;
    if (found.pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(found.pid, 0) << name << " not listed";
  EXPECT_EQ(found.uid, currentUserId());
  EXPECT_NE(found.startTicks, 0u);
  EXPECT_EQ(std::filesystem::path(found.executablePath).filename().string(), name);

  // Another process under the same id (a reused id) is never touched.
  ProcessEntry stale = found;
  // A different start time makes the entry describe another process under the same pid; Gone here,
  // then Killed for the real entry, shows the stale one left it running.
  stale.startTicks += 1;
  EXPECT_EQ(stopProcess(stale, 1000), StopOutcome::Gone);
  EXPECT_EQ(stopProcess(found, 5000), StopOutcome::Killed);
  EXPECT_EQ(stopProcess(found, 1000), StopOutcome::Gone);
  auto after = listProcesses();
  ASSERT_TRUE(after);
  for (const ProcessEntry& p : *after) EXPECT_FALSE(p.pid == found.pid && p.name == name);
}

TEST(WindowsShell, OpensAProgramWithItsParametersAndTellsAMissingFile) {
  testsupport::TempDir dir;
  const std::string marker = (dir / "aberto.txt").string();
  EXPECT_EQ(shellExecute("open", child(), "touch \"" + marker + "\" sim"), kShellOk);
  ASSERT_TRUE(waitFor(marker));
  // The file may exist before its contents are written, so this polls until "sim" is read.
  for (int i = 0; i < 100 && testsupport::readFile(marker) != "sim"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(testsupport::readFile(marker), "sim");
  EXPECT_EQ(shellExecute("open", (dir / "falta.txt").string()), kShellFileNotFound);
  // An empty file name is reported the same way as a missing file.
  EXPECT_EQ(shellExecute("open", ""), kShellFileNotFound);
}

TEST(WindowsDigest, Sha256OfAFileThroughTheSystemsCng) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "abc.txt", "abc");
  testsupport::writeFile(dir / "vazio.txt", "");
  struct Case {
    const char* file;
    const char* hex;
  };
  // Each expected hex string is parsed with parseSha256 and compared through sameDigest; the empty
  // file is covered too.
  const Case cases[] = {{"abc.txt", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                        {"vazio.txt", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}};
  for (const Case& c : cases) {
    auto digest = fileSha256((dir / c.file).string());
    ASSERT_TRUE(digest) << c.file;
    EXPECT_TRUE(sameDigest(*digest, *parseSha256(c.hex))) << c.file;
  }
  EXPECT_FALSE(fileSha256((dir / "falta.txt").string()));
}

TEST(WindowsUserFolders, TheShellsKnownFolders) {
  const std::string desktop = shellFolder("DESKTOP");
  ASSERT_FALSE(desktop.empty());
  EXPECT_TRUE(std::filesystem::is_directory(desktop)) << desktop;
  EXPECT_EQ(userFolder("DESKTOP").value_or(""), desktop);
  // userFolder's DOCUMENTS and shellFolder's MYDOCUMENTS must give the same folder.
  EXPECT_EQ(userFolder("DOCUMENTS").value_or(""), shellFolder("MYDOCUMENTS"));
  EXPECT_FALSE(shellFolder("FONTS").empty());
  // An unknown name gives "" from shellFolder and nullopt from userFolder.
  EXPECT_EQ(shellFolder("NAOEXISTE"), "");
  EXPECT_EQ(userFolder("NAOEXISTE"), std::nullopt);
  EXPECT_FALSE(homeFolder().empty());
  EXPECT_FALSE(dataHome().empty());
}

TEST(WindowsFileTimes, ACopyKeepsTheDatesAndTheOwnerIsNamed) {
  testsupport::TempDir dir;
  // 3 * kCopyChunk + 5 bytes make four chunks: three full and one of 5 bytes.
  testsupport::writeFile(dir / "origem.dbf", std::string(3 * kCopyChunk + 5, 'x'));
  // A modification time 400 days back cannot match a copy that merely received the current time.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  std::filesystem::last_write_time(dir / "origem.dbf", old);
  int calls = 0;
  // The callback always returns true (++calls > 0), so the copy runs to the end while counting the
  // calls.
  ASSERT_TRUE(copyFileKeepingTimes((dir / "origem.dbf").string(), (dir / "copia.dbf").string(),
                                   [&](std::uint64_t, std::uint64_t) { return ++calls > 0; })
                  .isOk());
  EXPECT_EQ(calls, 5);  // before the first chunk and after each of the four
  auto from = fileTimes((dir / "origem.dbf").string());
  auto to = fileTimes((dir / "copia.dbf").string());
  ASSERT_TRUE(from && to);
  EXPECT_EQ(to->modified, from->modified);
  EXPECT_EQ(to->size, 3 * kCopyChunk + 5);
  EXPECT_FALSE(to->isFolder);
  EXPECT_FALSE(to->owner.empty());
  EXPECT_EQ(testsupport::readFile(dir / "copia.dbf"), testsupport::readFile(dir / "origem.dbf"));

  // Cancelled after the first chunk: the destination is as it was, no temporary file is left.
  testsupport::writeFile(dir / "copia.dbf", "antes");
  const rt::Status cancelled =
      copyFileKeepingTimes((dir / "origem.dbf").string(), (dir / "copia.dbf").string(),
                           [](std::uint64_t done, std::uint64_t) { return done == 0; });
  EXPECT_EQ(cancelled.osCode(), kCopyCancelled);
  EXPECT_EQ(testsupport::readFile(dir / "copia.dbf"), "antes");
  // The two files are origem.dbf and the untouched copia.dbf.
  EXPECT_EQ(countFilesIn(dir.str()), 2);
  EXPECT_FALSE(mountPointOf(dir.str()).empty());
  // A path that does not exist gives an empty mount point.
  EXPECT_EQ(mountPointOf((dir / "nada").string()), "");
}

}  // namespace
}  // namespace os

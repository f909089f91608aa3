# What the Windows build leaves out, each with its reason:
#   AMPLIAR_LEFT_OUT_SOURCES  sources of a module's folder (path inside the folder) not built;
#   AMPLIAR_SKIPPED_TESTS     test files not built;
#   AMPLIAR_SKIPPED_CASES     GoogleTest cases not run (Suite.Case patterns).

# platform/os facilities with no Windows implementation yet. Nothing kept in the Windows build
# calls them: their callers are the lib/os, lib/web, lib/mail, lib/print and lib/transfer folders, which the
# Windows build leaves out (top CMakeLists.txt).
set(AMPLIAR_LEFT_OUT_SOURCES
  http_client.cpp       # libcurl is not shipped for mingw; WinHTTP is the way on Windows
  zip_writer.cpp        # libzip is not shipped for mingw
  file_digest.cpp       # libcrypto is not shipped for mingw; BCrypt is the way on Windows
  sealed_text.cpp       # libcrypto again (the proxy password of lib/web)
  zip_reader.cpp        # libzip again (the spreadsheet reader of lib/transfer)
  print_queues.cpp      # the CUPS queues (lpstat) of lib/print; Windows print jobs go to winspool
  process.cpp           # programs started by the library (CreateProcess)
  process_list.cpp      # the process list (Toolhelp snapshots)
  desktop.cpp           # desktop shortcuts
  launcher_trust.cpp    # trust of downloaded programs
  mail_handoff.cpp      # handing files to the mail program
  user_folders.cpp      # the user's known folders
  file_times.cpp        # file stamps and owners
)

set(AMPLIAR_SKIPPED_TESTS
  # Facilities left out above: nothing to test.
  desktop_test.cpp file_times_test.cpp http_client_test.cpp mail_handoff_test.cpp process_list_test.cpp
  process_test.cpp user_folders_test.cpp zip_writer_test.cpp print_queues_test.cpp sealed_text_test.cpp
  zip_reader_test.cpp
  clipboard_test.cpp      # checks the choice of the Linux desktop's clipboard tools (wl-copy, xclip, xsel)
  pe_version_test.cpp     # its program-file fixtures are made by the Linux binutils at test time
  # A real terminal driven through tmux, which Wine's console is not.
  browse_terminal_test.cpp form_terminal_test.cpp keyboard_terminal_test.cpp terminal_test.cpp
  # Second processes made by fork(), which Windows has not (the locks between two Wine
  # processes are checked by tests/windows/end_to_end.py; between two opens of one process by
  # files_win32_test.cpp).
  lock_test.cpp bulk_append_test.cpp record_append_write_test.cpp
  # Linux programs run through a shell (python3-dbf/dbfread, Perl XBase, the test binary itself
  # through /proc/self/exe and a shell pipe), which a Windows program cannot start. The same
  # independent readers check the Windows program's tables in tests/windows/end_to_end.py, and
  # piped keys reach ampliar.exe and rodar.exe there.
  interop_test.cpp ntx_bulk_build_test.cpp headless_test.cpp
)
set(AMPLIAR_SKIPPED_CASES
  # The Linux path rules: drive letters dropped, "/" as the host's separator, names that differ
  # only in case told apart, a backslash inside a name, symbolic links made by the test.
  Paths.HostFormOfWindowsAndHostPaths Paths.UpperCasesOnlyTheFileName Paths.FindsNamesWhateverTheirCase
  Folders.SearchListsOnlyFilesThatCanHoldATable
)

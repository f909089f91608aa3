# What the Windows build leaves out, each with its reason:
#   AMPLIAR_LEFT_OUT_SOURCES  sources of a module's folder (path inside the folder) not built;
#   AMPLIAR_SKIPPED_TESTS     test files not built;
#   AMPLIAR_SKIPPED_CASES     GoogleTest cases not run (Suite.Case patterns).

# platform/os facilities with no Windows implementation yet. Nothing kept in the Windows build
# calls them: their callers are the lib/os, lib/web, lib/mail and lib/print folders, which the
# Windows build leaves out (top CMakeLists.txt).
set(AMPLIAR_LEFT_OUT_SOURCES
  http_client.cpp       # libcurl is not shipped for mingw; WinHTTP is the way on Windows
  zip_writer.cpp        # libzip is not shipped for mingw
  zip_archive.cpp       # minizip is not shipped for mingw
  file_digest.cpp       # libcrypto is not shipped for mingw; BCrypt is the way on Windows
  process.cpp           # programs started by the library (CreateProcess)
  process_list.cpp      # the process list (Toolhelp snapshots)
  desktop.cpp           # desktop shortcuts
  launcher_trust.cpp    # trust of downloaded programs
  mail_handoff.cpp      # handing files to the mail program
  user_folders.cpp      # the user's known folders
  file_times.cpp        # file stamps and owners
)

set(AMPLIAR_SKIPPED_TESTS)
set(AMPLIAR_SKIPPED_CASES)

# What the Windows build leaves out, each with its reason:
#   AMPLIAR_LEFT_OUT_SOURCES  sources of a module's folder (path inside the folder) not built;
#   AMPLIAR_SKIPPED_TESTS     test files not built;
#   AMPLIAR_SKIPPED_CASES     GoogleTest cases not run (Suite.Case patterns).

# Every platform/os facility has its Windows form, on what Windows has where Debian ships no
# mingw library: WinHTTP for libcurl, XmlLite for libxml2, CNG for libcrypto, zlib with a ZIP
# reader and writer of our own for libzip, winspool for CUPS. No source is left out.
set(AMPLIAR_LEFT_OUT_SOURCES)

# Besides these, every *_posix_test.cpp file is built on Linux only (cmake/modules.cmake), each
# opening with its reason. Those that hold the Linux-only cases of a file built here as well:
#   lib/tables structure_change_posix_test.cpp  processes killed at every step of the copy and
#     the swap, a full disk (setrlimit()), other workstations as fork()ed processes, a second
#     file system (/dev/shm), the case of each file's name kept and names that differ only in
#     case (Windows tells no case apart), a symbolic link, a backslash inside a folder's name;
#   lib/tables table_pack_posix_test.cpp, index_generation_posix_test.cpp  packs killed mid-way
#     (fork()), a full disk (setrlimit()), another workstation, ampliar run on the folder, and
#     the tables and indexes read back by python3-dbfread and Perl XBase through a shell;
#   lib/config settings_file_posix_test.cpp  the .CFG of a .SYS name found whatever its case, a
#     file left untouched (its inode and nanosecond time), owners and permission bits kept for
#     a second user (fork(), setuid(), chown());
#   lib/files maintenance_log_posix_test.cpp  two fork()ed processes writing one log, the
#     inode, owner and permission bits kept, the user from USER, LOGNAME and the password
#     database;
#   lib/os system_queries_posix_test.cpp  WINVER, NUMFILES (setrlimit()) and INFOREDE (USER) as
#     Linux answers them; processes_posix_test.cpp  children started under names of the test's
#     choosing through symbolic links, found in /proc, stopped by signals, another user's
#     process; file_details_posix_test.cpp  owners from the password database, times set by
#     utime(), program files made by the Linux binutils at test time. Their Windows forms are
#     checked against a real Windows program by process_win32_test.cpp.
# The swap under Windows share modes and the locks between two Wine processes are checked by
# tests/windows/end_to_end.py.
set(AMPLIAR_SKIPPED_TESTS
  # CUPS's queues: lpstat's listings parsed and a stand-in lpstat (a shell script on PATH); the
  # winspool queues are checked by print_queues_win32_test.cpp, the ports' queues on both
  # systems by print_queue_port_test.cpp.
  print_queues_test.cpp
  # lib/print: _IMPCOMP and STATUSIMP against a stand-in lpstat (a shell script first on PATH)
  # in every case; the winspool queues they read on Windows are checked by
  # print_queues_win32_test.cpp.
  shared_printers_test.cpp
  # The POSIX ZIP reader's archives are written by Python's zipfile started through a shell; the
  # Windows reader is checked on a committed archive of zipfile's, the Windows writer's archives
  # and archives laid out byte by byte (zip_reader_win32_test.cpp).
  zip_reader_test.cpp
  # The page reader's rows compared with libxml2's HTML parser, which the Windows build has not
  # (html_page_test.cpp runs on both).
  html_page_libxml2_test.cpp
  # The sealed value opened by Python's AES-GCM, a Linux program started through a shell; on
  # Windows the seal is checked byte for byte against a value that same Python made
  # (SealedText.TheSameBytesOnEverySystem in sealed_text_test.cpp).
  sealed_text_python_test.cpp
  # The ZIP writer's archives read by Linux's unzip, zipinfo and Python's zipfile started through
  # a shell (a file-size limit of setrlimit() as the full disk), and WINDOWS_ZIP's by unzip and
  # zipinfo. The Windows writer is read back by a reader of the test's own
  # (zip_writer_win32_test.cpp), and the archives of rodar.exe by those same Linux tools in
  # tests/windows/end_to_end.py.
  zip_writer_test.cpp folder_zip_test.cpp
  # lib/mail: every case of ATTACHMAIL checks what a stand-in xdg-email (a shell script first on
  # PATH) received; the Windows hand-off to the mail program is checked by
  # mail_handoff_win32_test.cpp. (_COMPACTA's and _ZIPMAIL's tests are built: their archives are
  # read by the tests' own ZIP reader; the cases that mail through the stand-in are below.)
  attach_mail_test.cpp
  # The POSIX mail hand-off with xdg-email stand-ins; the registry's mail program is checked by
  # mail_handoff_win32_test.cpp.
  mail_handoff_test.cpp
  shell_copies_disk_full_test.cpp  # a full disk made by setrlimit() in a fork()ed process
  desktop_shortcut_test.cpp  # its launchers checked by desktop-file-validate; the .lnk by desktop_shortcut_win32_test.cpp
  # The POSIX forms of processes, the process list, the opener, the user folders and file
  # times, checked with Linux programs, /proc, symbolic links, xdg-open stand-ins and
  # user-dirs.dirs; their Windows forms are checked against a real Windows program by
  # process_win32_test.cpp (tests/windows/os_test_child.cpp).
  desktop_test.cpp file_times_test.cpp process_list_test.cpp process_test.cpp user_folders_test.cpp
  clipboard_test.cpp      # checks the choice of the Linux desktop's clipboard tools (wl-copy, xclip, xsel)
  pe_version_test.cpp     # its program-file fixtures are made by the Linux binutils at test time
  # A real terminal driven through tmux, which Wine's console is not.
  browse_terminal_test.cpp form_terminal_test.cpp keyboard_terminal_test.cpp terminal_test.cpp
  # Linux programs run through a shell (python3-dbf/dbfread, Perl XBase, the test binary itself
  # through /proc/self/exe and a shell pipe), which a Windows program cannot start. The same
  # independent readers check the Windows program's tables in tests/windows/end_to_end.py, and
  # piped keys reach ampliar.exe and rodar.exe there.
  interop_test.cpp ntx_bulk_build_test.cpp headless_test.cpp
  # lib/os: the remote-support download from a local web server (tests/support/web_server,
  # POSIX sockets and threads) run through shell-script stand-ins.
  remote_support_test.cpp
)
set(AMPLIAR_SKIPPED_CASES
  # The Linux path rules: drive letters dropped, "/" as the host's separator, names that differ
  # only in case told apart, a backslash inside a name, symbolic links made by the test, the
  # folder part of a path keeping its case.
  Paths.HostFormOfWindowsAndHostPaths Paths.UpperCasesOnlyTheFileName Paths.FindsNamesWhateverTheirCase
  Folders.SearchListsOnlyFilesThatCanHoldATable
  PathNames.TrueNameAndFolderPart Folders.CreateChangeAndCurrent TempNames.FreshNamesNeverRepeatTheLastOne
  TempNames.ByDateOsAndMemory TempNames.RenameReplacesTheTargetAndGivesUpSilently
  ReadIni.AnIncludeThatCannotBeRemovedIsNotMerged  # /proc/version, a file no one may remove
  # POSIX permission bits kept across a rewrite; Windows files have only the read-only mark.
  EditIni.CtrlWWritesTheEditKeepingThePermissions
  # A file Windows writes carries the archive mark as well (value 33), for which the error
  # dialog shows no attribute, as the system shows none.
  Handler.AttributeSuffixOfTheFile
  # The browse editor's two-workstation cases: the other workstation is a second process of
  # their own (tests/support/second_process.h, which runs here), but the tables they leave are
  # read back by python3-dbfread, a Linux program started through a shell.
  Editor.ACellHeldByAnotherWorkstationIsWrittenOnceItIsFreeAndKeepsTheOtherWrites
  Editor.TwoWorkstationsEditingDifferentRecordsBothKeepTheirChanges
  Editor.AnEditOfAnEmptyTableWaitsForTheAppendLockAnotherWorkstationHolds
  # The special folders read from a user-dirs.dirs file the test writes (XDG); the shell's
  # known folders behind them on Windows are checked by WindowsUserFolders (process_win32_test.cpp).
  SpecialFoldersTest.WindowsNamesOnTheDesktopsFolders SpecialFoldersTest.DownloadsLocalAppDataAndProgramFilesFromTheirSources
  SpecialFoldersTest.WithoutAUserDirsFileTheDesktopIsInTheHome
  # lib/os: shell scripts (#!/bin/sh) that stand in for the desktop opener, the spooler, a
  # program started and the interpreter, writing what they received; a line in the POSIX
  # shell's syntax; /proc as a mount point. The Windows forms of what they reach (CreateProcess,
  # ShellExecuteExW, COMSPEC) are checked in platform/os (process_win32_test.cpp).
  Shell.OpensThePathThroughTheDesktopOpenerAsOneArgument DriveName.DrivesSharesAndMountPoints
  ShellExecute.ActionAndModeAreLoggedAsGiven ShellExecute.ParametersReachTheProgramAsArguments
  OpenFolder.AFolderOrTheFolderOfAFileGoesToTheOpener RunCommand.ALineRunsThroughTheInterpreterAndIsWaitedFor
  RunCommand.StartAndNetworkPathsGoToTheDesktopShell TemporaryPrompt.OpensThePromptAndPutsEverythingBack
  # The mail choice offered when a shell script stands in for xdg-email in PATH; what the
  # stand-in received when _ZIPMAIL mails the archive.
  FileOffer.ChoicesForFilesFoldersAndLongNames
  ZipMail.CollectsByMaskConfirmsAndMailsTheRenamedArchive ZipMail.TheSecondChoiceMailsTheArchive
  # The browse editor's tables read back by python3-dbfread, a Linux program started through a
  # shell (the Windows program's tables are read by it in tests/windows/end_to_end.py).
  Editor.EnterEditsOneCellUnderTheRecordLockAndOnlyThatCellChanges Editor.AMemoCellIsEditedInAWindowOfItsOwnAndSavedWithCtrlW
  Editor.ActionKeysLoseTheirHotKeysForTheBrowseAndGetThemBackAndOddResultsGoOn Editor.DelAsksAndDeletesOnlyOnYes
  Editor.InsAppendsARecordUnderTheAppendLockAndEditsIt ByName.AKeyRoutineWrittenAsABlockRunsTheEditorAndItsActionsWorkOnTheBrowse
  Dialogs.CampovalorChangesOneFieldOfTheRecordFoundByItsKeyAndLogsTheBlock
  Dialogs.DbedtfieldAddsANewNumericFieldAfterConfirming Dialogs.DbedtfieldWidensAFieldThroughTheStructureChangeAndLogsOneLine
  # lib/web: the proxy of the environment (http_proxy, no_proxy), which a Windows program does
  # not read: there the system's proxy is the user's Internet settings in the registry, checked
  # by system_proxy_win32_test.cpp.
  ProxyTest.TheObjectAnswersItsMessagesAndReadsTheModes ThroughProxyTest.ModeThreeTakesTheProxyOfTheEnvironment
  WebDownloadTest.TheProxySettingsChooseTheWay
  # lib/print: printer tables written and read back by python3-dbf and python3-dbfread
  # (tests/tools/printer_tables.py), Linux programs started through a shell.
  ConfirmPrint.SkipsOncePrintsThroughWindowsAndOpensTheDialog LoadPrinter.ABlankPrinterNameCountsAsAPagePrinter
  LoadPrinter.SequencesAreEvaluatedAndAnOlderTableIsCompleted LoadPrinter.TheChoiceOfThePrinter
  PrinterDialog.TheFirstCtrlPCreatesTheTableAndChoosesThePrinter PrinterDialog.EditingAPrinterWritesTheRecordAndLoadsIt
  PrinterDialog.ASequenceThatIsNotATextIsRefused PrinterDialog.DeletingAndAddingPrinters
  PrinterDialog.ThePopUpMenuDuplicatesExportsAndImports
  PrinterTable.CreatedWithTheSeventeenFieldsAndTheStandardPrinter
  PrinterTable.AnOlderTableWrittenByAnotherProgramIsCompletedAndKeepsItsRecords
  PrinterTable.TheMailPrinterIsAppendedAndItsFolderMade PrintOutput.ConfiguredSequencesReachThePrintFileByteForByte
  # lib/print: shell scripts (#!/bin/sh) that stand in for the spooler (lp), the browser of
  # CMDNAVEG, the opener and the print relay, writing what they received; SETPRINT given a line
  # in the POSIX shell's syntax.
  HtmlPage.AHostPrintFileGoesToTheSpoolerQueueOfTheShare PrintOutput.APortGoesToTheSpoolerAndAMissingSpoolerIsSaid
  HtmlPage.CmdnavegHandsThePageOverAsOneArgument HtmlPage.TheOfferOpensThePage
  RelayFolder.TheFetchedRelayRunsOnlyWithTheConfiguredDigest PortQueries.SetprintRunsTheLineQuietlyAndKeepsTheScreen
  # lib/transfer: the tables read back by python3-dbfread and the CSV files by Python's csv
  # module, Linux programs started through a shell (a CSV and a workbook imported by rodar.exe
  # are read back by python3-dbfread in tests/windows/end_to_end.py).
  CsvExport.OptionsReadBackByPythonCsv CsvImport.HeaderNamesQuotedSeparatorsAndWidths
  CsvImport.BlankLineBeforeTheHeaderImportsTheHeaderToo CsvImport.WithoutHeaderTheSeparatorsAfterTheFirstLineCount
  CsvImport.EncodingDecidedByContent CsvImport.HeaderTextsReachTheCallersList CsvImport.LineEndsAndLongLines
  CsvImport.RecordsAcrossTheBlocksWrittenArriveInOrder CsvImport.TemporaryTableGivesItsFullPathClosed
  CsvImport.ColumnsSizedOnTheDecodedLines CsvImport.LinesAcrossThePiecesReadSizeTheirColumns
  # lib/transfer: the imported tables read back by python3-dbfread, and workbooks written by
  # Python scripts of the test's own, through a shell (an .xlsx of xlsxwriter's is imported by
  # rodar.exe and read back in tests/windows/end_to_end.py). The workbooks of
  # tests/tools/make_workbook.py and make_ods.py are written for the Windows tests by
  # test_servers.py, so the cases that need only those run.
  SpreadsheetImport.SharedStringsAndRichText SpreadsheetImport.OpenDocumentSheet
  SpreadsheetImport.DisplayedTextsOfTheActiveSheet SpreadsheetImport.LongSheetInConstantMemory
)

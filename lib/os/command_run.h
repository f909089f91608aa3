// The command interpreter and what runs through it: _CMD, MYRUN, RODADOS, and the console
// title (WINTITULO).
//
// The system's command lines are written for the Windows interpreter: "<_CMD()> /C START
// <document>", "<_CMD()> /C <command>", "<_CMD()> /K prompt <text>". MYRUN reads those forms
// and does the same on this host: START opens the document through the desktop shell (the
// path as one argument), /C runs the command through the host's interpreter, /K opens an
// interactive prompt. Any other line is run by the host's interpreter as it is: running the
// line it is given is MYRUN's job.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace los {

// _CMD(mode): 1 the ordinary interpreter (default), 2 the print utility, 3 COMSPEC unchanged.
// The path followed by one blank; a single blank when COMSPEC is not set.
std::string interpreterPath(int mode = 1);

// What a command line asks of the interpreter.
struct InterpreterRequest {
  enum class Kind { Line, Start, Prompt } kind = Kind::Line;
  std::string text;     // Line: the command line; Start: the document; Prompt: the PROMPT text
  std::string command;  // Prompt: a command run before the prompt is offered ("/K dir")
};
// Reads a command line: an optional interpreter (the path _CMD gives, or a name ending in
// CMD.EXE or COMMAND.COM), then "/C START x", "/C x", "/K PROMPT x" or "/K x" (switches in any
// case). Anything else is a Line of the whole text.
InterpreterRequest readCommandLine(std::string_view commandLine);

// The prompt of the host's interactive interpreter for a Windows PROMPT text: $P the current
// folder, $G ">", $L "<", $B "|", $Q "=", $S " ", $_ a new line, $$ "$"... Characters the
// host's interpreter would expand are left out of the literal parts.
std::string hostPrompt(std::string_view windowsPrompt);

// MYRUN(commandLine, parameters): a line beginning "\\" goes to SHELL_EXECUTE (open, window 1,
// the parameters) and is not waited for; any other line (with a blank and the parameters
// appended when given) runs and is waited for, with the text screen handed over meanwhile.
void runCommand(std::string_view commandLine, std::optional<std::string> parameters = std::nullopt);

// RODADOS: a temporary command prompt until the user types EXIT. Always true.
bool temporaryPrompt();

// WINTITULO(newTitle): the console title before the call; sets the new one when given.
std::string consoleTitle(std::optional<std::string> newTitle = std::nullopt);

}  // namespace los

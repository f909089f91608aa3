// START: the small dialog that tells where a file was written and offers to open its folder,
// open the file itself or mail it. Choices, matched by their text: "Ok", "P=Abrir Pasta",
// "A=Abrir Arquivo", "E-Enviar e-mail".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace los {

// Start modes: 1 offer only the folder, 2 the folder and the file, 3 act at once (the folder
// when a folder is given, else the file). Absent: 1 when the path contains ".TXT", else 2.
inline constexpr int kStartFolderOnly = 1;
inline constexpr int kStartFolderAndFile = 2;
inline constexpr int kStartAtOnce = 3;

// START(path, mode, message, offerMail). The message defaults to
// "O arquivo está disponível em:;" + path + ";Selecione a ação".
void offerFile(std::string_view path, std::optional<int> mode = std::nullopt,
               std::optional<std::string> message = std::nullopt, bool offerMail = false);

// The choices START would offer for the path and mode (empty when it would show nothing); for
// tests and for callers that build their own dialog.
std::vector<std::string> fileOfferChoices(std::string_view path, std::optional<int> mode = std::nullopt,
                                          bool offerMail = false);

}  // namespace los

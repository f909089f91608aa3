// ATTACHMAIL: hands files to the user's mail program, which opens a new message with them
// attached (through the platform's mail hand-off, os::handOffMail).
//
// Bottom-row texts: "Carregando e-mail padrão..." while the mail program is called;
// "Aguardando preparação do e-mail..." while a file to be deleted waits; "Sendmail não
// encontrado !" when there is no mail program (nothing is sent, nothing deleted, and the screen
// is left as it is).
//
// A file handed over is deleted only once the user says the mail is prepared (a key; Esc keeps
// waiting no longer): on this host a file can be deleted while the mail program still has to
// read it, so its own failing deletion cannot tell when the mail is ready.
#pragma once

#include <string>
#include <vector>

namespace mail {

// ATTACHMAIL(files, deleteAfterwards). The files are made full paths before they are handed
// over. With deleteAfterwards every file handed over is deleted once the mail is prepared.
void attachToMail(const std::vector<std::string>& files, bool deleteAfterwards = false);

}  // namespace mail

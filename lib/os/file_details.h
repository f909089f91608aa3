// FGETFILEDETAIL, FGETFILEINFO, FGETFILEINFONAME and FGETFILEVERSION: the columns a file
// listing shows about one file, by column number and by column title.
//
// The file-detail map: column number -> {title -> the file's text}. On this host the columns
// are ours, numbered as a Portuguese Windows numbers the same facts (code page 850 titles):
//    0 Nome                   the file's name with its extension
//    1 Tamanho                "532 bytes", "1,30 KB", "22,9 KB", "2,28 MB" (three figures)
//    2 Tipo                   "Pasta de arquivos", "Arquivo DBF", or "Arquivo" without extension
//    3 Data de modificação    "dd/mm/yyyy hh:mm"
//    4 Data de criação        the same, "" where the file system keeps no birth time
//    5 Data de acesso         the same
//    6 Atributos              the letters R (read-only), H (hidden), D (folder)
//   10 Proprietário           the owner's account name
// and, only for a Windows program or library whose version resource can be read
// (platform/os/pe_version.h):
//   25 Direitos autorais, 33 Empresa, 34 Descrição do arquivo, 156 Versão do arquivo,
//   270 Nome do produto, 271 Versão do produto
// A file that does not exist has an empty map.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace los {

// The title key of a column title: accents removed (TROCAACENTO modes 1 and 4), upper case,
// no blanks. "Versão do produto" -> "VERSAODOPRODUTO".
std::string titleKey(std::string_view title);

// The size text of the Tamanho column.
std::string sizeText(unsigned long long bytes);

rt::Value fileDetail(std::string_view path);
rt::Value fileInfo(std::string_view path, int column);
rt::Value fileInfoByName(std::string_view path, const rt::Value& titles);
rt::Value fileVersion(std::string_view path);

}  // namespace los

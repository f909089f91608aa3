// Renaming: RENFILE (with its self-closing retry dialog or ten silent attempts) and NOMELONGO.
#pragma once

#include <string>
#include <string_view>

namespace files {

// RENFILE: deletes an existing `to` first, then renames. With ask, a failure shows "DOS Erro n
// !;;Não foi possível renomear o arquivo;..." with "Tentar novamente"/"Cancelar", closing by
// itself after 3 seconds (which retries); without ask, 10 attempts in all. True on success.
// Callers for whom `to` holds the only copy of something must not name it as target.
bool renameFile(std::string_view from, std::string_view to, bool ask = false);

// RENFILE for paths that are already the host's own (a folder listing's, the table store's):
// used exactly as written, never translated or looked up without regard to case; the file
// replaced is only the one at exactly `to`.
bool renameHostFile(const std::string& from, const std::string& to, bool ask = false);

// NOMELONGO: rename with folder joining and the "já existe" / "Repetir" questions.
bool renameLong(std::string_view from, std::string_view to, std::string_view folder = "",
                bool replace = true);

}  // namespace files

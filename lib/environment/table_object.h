// tTabela (module TTABELA), ABRETABELA and FIELDX: an object that opens a table, or borrows it
// when it is already open, and gives everything back on Close -- and on the release of the last
// value that holds it, so also when an error unwinds past the code that made it: the table's
// scopes, order and record as they were, the table closed when the object opened it (left open
// when it was borrowed), and the work area that was selected before selected again.
//
// Members: lEstavaAberto, cAlias, nRecAnt, nIndexAnt, aOrdScope ({top, bottom}), nAreaAnt.
// Methods: Init, FieldGet, FieldPos, Found, Seek, Lista, CriaIndice, Close, GetPut, MsgNotFound.
// A message that is none of these is a field of the table: obj:CODIGO reads the field of the
// current record, obj:CODIGO := x writes it under the record's lock (GetPut). A name that is no
// field shows "Erro na classe tTabela!;Objeto: "NOME" não é um metodo, propriedade ou campo da
// tabela "ALIAS"" and gives nil.
#pragma once

#include <span>

#include "platform/runtime/value.h"

namespace environment {

inline constexpr const char* kTableClass = "TTABELA";

// ABRETABELA(table, indexes, mode, order, area, alias, driver, connection, password).
rt::Value openTableObject(std::span<rt::Value> args);

// FIELDX(name or number[, value]) on the current work area: reads the field, or stores the
// value and gives it.
rt::Value fieldx(const rt::Value& field, const rt::Value* value = nullptr);

}  // namespace environment

// Two maintenance dialogs of the general library (module DUZAZERO) that work on one table:
//
// DBEDTFIELD (Ctrl+B) adds a field to a table or widens one, through the structure change
// engine (CRIACAMPO: the table is rebuilt beside the old one and swapped in, crash-safe), and
// writes one line per change to EDTCAMPO.LOG:  <table> ==> <type>, <length>, <decimals>
//
// CAMPOVALOR (Alt+B) changes one field of one record, found by an index key (or the field
// REGISTRO), under the record's lock, and writes the change to ALTB.LOG as the block
//   Arquivo : <table>
//   Ntx     : <index>
//   Chave   : <key expression>
//   Registro: <record key>
//   Campo   : <field>
//   Valor   : <new value as X_TO_C gives it>
#pragma once

#include <string>

namespace tabedit {

inline constexpr int kCtrlBKey = 514;  // Ctrl+B as the system's keyboard layer reports it

inline constexpr const char* kFieldLog = "EDTCAMPO.LOG";
inline constexpr const char* kValueLog = "ALTB.LOG";

void editTableField();   // DBEDTFIELD
void changeFieldValue(); // CAMPOVALOR

// VERALTB: seeks the key in the current table; when not found, the first record whose trimmed
// REGISTRO equals the trimmed key. False (after "Registro não encontrado") when neither finds it.
bool findRecordKey(const std::string& key);

}  // namespace tabedit

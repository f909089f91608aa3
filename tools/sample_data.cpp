// Writes a sample data folder for trying ampliar: item tables with memos, deleted records and
// accented code page 850 texts, and product tables in the folder and its sub-folders.
//   ampliar_sample_data <folder>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/tablestore/table_store.h"

namespace {

// Item rows take PRODUTO from kProducts[i % 5], and every product table lists all five codes, so
// each item's product appears in each product table.
const char* const kProducts[] = {"PARAFUSO-001", "PORCA-0002", "ARRUELA-03", "BROCA-10MM", "CHAVE-FENDA"};

rt::Value text(const std::string& s) { return rt::Value(s); }

// The installation's tables are written in code page 850 and say so in their header (mark 0x02),
// so that readers that go by the mark decode the accented texts of the sample rightly.
constexpr std::uint8_t kCodePage850 = 0x02;

// Creates the table with nine fields and appends `records` rows. For example, record 7 gets
// REGISTRO 00001002 (1000 + 7/3), ITEM 2 (7 % 3 + 1), PRODUTO ARRUELA-03, and is marked deleted
// because 7 % 7 is 0.
void itemTable(const std::string& path, int records) {
  ts::TableStore& store = ts::store();
  ts::TableStructure s = {{"REGISTRO", 'C', 8, 0}, {"ITEM", 'C', 3, 0},     {"PRODUTO", 'C', 14, 0},
                          {"DESCRICAO", 'C', 40, 0}, {"QTDE", 'N', 14, 5}, {"VALOR", 'N', 12, 2},
                          {"DATA", 'D', 8, 0},      {"ATIVO", 'L', 1, 0},  {"OBS", 'M', 10, 0}};
  store.create(path, s, {}, kCodePage850);
  ts::OpenRequest open;
  open.path = path;
  open.alias = "SAMPLE";
  open.mode = ts::OpenMode::Exclusive;
  // If the open fails, the function returns without filling the table, and main goes on to the
  // next file.
  if (!store.open(open)) return;
  // Every call uses the alias SAMPLE, and each one closes its area before returning.
  ts::WorkArea* a = store.area(store.areaOf("SAMPLE"));
  // The _cp850 literals give the accented texts as code page 850 bytes, matching the header mark.
  const std::string descriptions[] = {"Ação de manutenção"_cp850.str(), "Pedido de São Paulo"_cp850.str(),
                                      "Peça com acabamento em açúcar"_cp850.str(), "Nota fiscal de importação"_cp850.str()};
  for (int i = 1; i <= records; ++i) {
    a->appendBlank();
    char reg[16];
    // Integer division makes REGISTRO change every three records. Records 3, 4 and 5 share
    // 00001001 and get ITEM 1, 2 and 3.
    std::snprintf(reg, sizeof reg, "%08d", 1000 + i / 3);
    a->fieldPut("REGISTRO", text(reg));
    a->fieldPut("ITEM", text(std::to_string(i % 3 + 1)));
    a->fieldPut("PRODUTO", text(kProducts[i % 5]));
    a->fieldPut("DESCRICAO", text(descriptions[i % 4]));
    a->fieldPut("QTDE", rt::Value::number(i * 1.5, 5));
    a->fieldPut("VALOR", rt::Value::number(i * 10.25, 2));
    // The day runs from 1 to 28, so it exists in the month.
    a->fieldPut("DATA", rt::Value(rt::Date::fromYmd(2016, 11, 1 + i % 28)));
    a->fieldPut("ATIVO", rt::Value(i % 2 == 0));
    // Every fourth record gets a two-line memo with a CR LF break.
    if (i % 4 == 0) a->fieldPut("OBS", rt::Value::memo("Observação do item "_cp850.str() + std::to_string(i) +
                                                      "\r\nentregue em mãos"_cp850.str()));
    // Deletion comes after the fields are written, so deleted rows keep their data; 2000 records
    // yield 285 deleted.
    if (i % 7 == 0) a->deleteRecord();
  }
  store.close(a->number());
}

void productTable(const std::string& path) {
  ts::TableStore& store = ts::store();
  store.create(path, {{"CODIGO", 'C', 14, 0}, {"NOME", 'C', 30, 0}, {"PRECO", 'N', 12, 2}}, {}, kCodePage850);
  ts::OpenRequest open;
  open.path = path;
  open.alias = "SAMPLE";
  open.mode = ts::OpenMode::Exclusive;
  if (!store.open(open)) return;
  ts::WorkArea* a = store.area(store.areaOf("SAMPLE"));
  int i = 0;
  for (const char* code : kProducts) {
    a->appendBlank();
    a->fieldPut("CODIGO", text(code));
    // i is incremented before use, so names run from 1 to 5 and PRECO uses the same i: product 1
    // costs 3.50, product 5 costs 17.50.
    a->fieldPut("NOME", text("Produto número "_cp850.str() + std::to_string(++i)));
    a->fieldPut("PRECO", rt::Value::number(i * 3.5, 2));
  }
  store.close(a->number());
}

}  // namespace

// Exits with 2 when no folder is given. A QuitRequest thrown while writing ends the program with
// that request's exit code.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  try {
    namespace fs = std::filesystem;
    fs::path root = argv[1];
    // create_directories also makes the root folder and both levels of LOJA2/ARQUIVO when they are
    // missing.
    fs::create_directories(root / "LOJA1");
    fs::create_directories(root / "LOJA2" / "ARQUIVO");
    itemTable((root / "RIITEM.DBF").string(), 2000);
    itemTable((root / "RINFES.DBF").string(), 300);
    itemTable((root / "CEITEM.DBF").string(), 150);
    // The same five-row product table is written at each folder level.
    productTable((root / "RIPROD.DBF").string());
    productTable((root / "LOJA1" / "RIPROD.DBF").string());
    productTable((root / "LOJA2" / "ARQUIVO" / "RIPROD.DBF").string());
  } catch (const rt::QuitRequest& q) {
    return q.exitCode;
  }
  return 0;
}

// The table of operating-system error texts (MS-DOS and Windows numbering). Rows are looked up
// in order; no code occurs twice. Every hint begins with ";", and the lookup puts another ";"
// before it, so a dialog shows the hint after one empty line.
#include "lib/errors/dos_messages.h"

#include <string_view>

#include "lib/errors/error_handler.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"

namespace err {

namespace {

// One row of the table, matched on code alone.
struct DosRow {
  int code;
  std::string text;  // code page 850 bytes
  // Empty when the row has no hint.
  std::string hint;
};

// The rows in the order the system keeps them (1130 before 112). The hint of 1202 is
// completed at each lookup with the description of the error being handled.
const DosRow kRows[] = {
    // built once at start-up
    {0, "Bem sucedido", ""},
    {2, "Arquivo näo existe"_cp850, ""},
    {3, "Caminho näo existe"_cp850, ""},
    {4, "Muitos arquivos abertos"_cp850, ""},
    {5, "Acesso negado"_cp850, ";Verifique se o arquivo/dispositivo esta em uso ou direitos de acesso"_cp850},
    {6, "Invalid handle"_cp850, ";O arquivo pode estar corrompido"_cp850},
    {8, "Memoria insulficiente"_cp850, ""},
    {15, "Especificaçäo de drive invalido"_cp850, ""},
    {19, "Disco protegido contra gravaçäo"_cp850, ""},
    {21, "Drive näo preparado"_cp850, ""},
    {23, "Dados CRC erro"_cp850, ""},
    {29, "Erro na gravaçäo"_cp850, ";Verifique o espaco disponivel ou direitos de gravação"_cp850},
    {30, "Erro na leitura"_cp850, ";Verifique os direitos de leitura"_cp850},
    {32, "Violação de compartilhamento"_cp850,
     ";Verifique se o arquivo/dispositivo esta em uso ou direitos de acesso"_cp850},
    {33, "Violaçäo de bloqueio"_cp850, ";Verifique seus direitos de acesso"_cp850},
    {34, "Mudança de disco inválido"_cp850, ""},
    {35, "FCB indisponível"_cp850, ""},
    {36, "Partilha de estouro de buffer"_cp850, ""},
    {38, "Não foi possível concluir a operação"_cp850, ""},
    {50, "pedido de rede não suportada"_cp850, ""},
    {51, "computador remoto não escuta"_cp850, ""},
    {52, "Nome duplicado na rede"_cp850, ""},
    {53, "Caminho de rede não encontrado"_cp850, ""},
    {54, "Rede ocupada"_cp850, ""},
    {55, "Dispositivo de rede já não existe"_cp850, ""},
    {56, "NETBIOS comando limite excedido"_cp850, ""},
    {57, "Erro de sistema, NETBIOS erro"_cp850, ""},
    {58, "Resposta incorreta da rede"_cp850, ""},
    {59, "erro de rede inesperado"_cp850, ""},
    {60, "Adaptador incompatível remoto"_cp850, ""},
    {61, "Fila de impressão cheia"_cp850, ""},
    {62, "Não há espaço suficiente para o arquivo de impressão"_cp850, ""},
    {63, "Arquivo de impressão foi cancelado"_cp850, ""},
    {64, "O Nome de rede não está mais disponível"_cp850, ";Verifique a conexão com o servidor"_cp850},
    {65, "Acesso negado"_cp850, ""},
    {66, "Tipo de dispositivo de rede incorreto"_cp850, ""},
    {67, "O nome da rede não encontrado"_cp850, ""},
    {68, "O nome da rede ultrapassou limite"_cp850, ""},
    {69, "NETBIOS ultrapassado o limite da sessão"_cp850, ""},
    {70, "Compartilhamento temporariamente em pausa"_cp850, ""},
    {71, "Pedido de rede não aceito"_cp850, ""},
    {72, "Impressora ou redirecionamento do disco está em pausa"_cp850, ""},
    {80, "O arquivo já existe"_cp850, ""},
    {82, "Não é possível criar a pasta ou arquivo"_cp850, ""},
    {83, "Falha no INT 24"_cp850, ""},
    {84, "Limite de redirecionamentos"_cp850, ""},
    {85, "Redirecionamento já está em uso"_cp850, ""},
    {86, "Senha inválida"_cp850, ""},
    {87, "Parâmetro inválido"_cp850, ""},
    {88, "Falha de gravação na rede"_cp850, ""},
    {89, "Função não suportada pela rede"_cp850, ""},
    {90, "Componente obrigatório do sistema não foi instalado"_cp850, ""},
    {1130,
     "Não há espaço suficiente no servidor para processar a tarefa ou não foi possível detectar por falta de acesso a unidade"_cp850,
     ";Libere espaço no disco ou verifique direitos de acesso"_cp850},
    {112, "Espaço insuficiente no disco"_cp850, ";Libere espaço no disco"_cp850},
    {1202, "Nome local já está em uso"_cp850, ";Verifique as conexões em uso ou já mapeadas;"_cp850},
};

// The one code whose hint gets the current error's description appended.
constexpr int kLocalNameInUse = 1202;

}  // namespace

// A linear scan returns the first row with the code, and "" when none matches. Any mode other than
// 2 gives the text alone. dosMessage(5, 2) gives "Acesso negado" + ";" + a hint that starts with
// ";", so the two separators leave an empty line before the hint.
std::string dosMessage(int osCode, int mode) {
  for (const DosRow& row : kRows) {
    if (row.code != osCode) continue;
    std::string result(row.text);
    if (mode == 2 && !row.hint.empty()) {
      result += ';';
      result += row.hint;
      // The hint of 1202 ends with ";", so the appended description starts on a line of its own.
      if (row.code == kLocalNameInUse) {
        // Outside the handler there is no current error: the hint ends after its own text.
        if (const rt::ErrorRecord* current = currentError()) result += current->description;
      }
    }
    return result;
  }
  return "";
}

std::string dosErrorMessage(int osCode) { return dosMessage(osCode, 2); }

namespace {

rt::Value dosMessageRoutine(std::span<rt::Value> args) {
  // A missing code becomes 0, which has a row of its own. A missing mode becomes 1, the text
  // alone.
  return rt::Value(
      dosMessage(static_cast<int>(rt::arg(args, 0).intOr(0)), static_cast<int>(rt::arg(args, 1).intOr(1))));
}

rt::Value dosErrorMessageRoutine(std::span<rt::Value> args) {
  return rt::Value(dosErrorMessage(static_cast<int>(rt::arg(args, 0).intOr(0))));
}

// Both routines are registered at static initialization and are then callable by these names.
const rt::RoutineRegistration kRegistration{
    {"_DOSMSG", dosMessageRoutine},
    {"DOSERRORMSG", dosErrorMessageRoutine},
};

}  // namespace

}  // namespace err

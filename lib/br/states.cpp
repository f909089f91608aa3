/*
 * Holds a fixed table of the 27 federative units, built once on first use, and serves lookups from
 * it. findFederativeUnit scans the table for an exact code. federativeUnitInfo turns a hit into a
 * two-element list {name, capital} and a miss into an empty array. The routine registered as
 * INFOUFBRASIL passes its first argument through to that function, treating any non-text argument
 * as an empty code.
 */
#include "lib/br/states.h"

#include <vector>

#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"

namespace br {

std::span<const FederativeUnit> federativeUnits() {
  // The function-local static is built once, so the span, and every pointer that
  // findFederativeUnit hands out, stays valid after the call returns. The entries are ordered by
  // unit name, not by code: AP (Amapá) comes before AM (Amazonas).
  static const std::vector<FederativeUnit> units = {
      {"AC", "Acre", "Rio Branco"},
      {"AL", "Alagoas", "Maceió"_cp850},
      {"AP", "Amapá"_cp850, "Macapá"_cp850},
      {"AM", "Amazonas", "Manaus"},
      {"BA", "Bahia", "Salvador"},
      {"CE", "Ceará"_cp850, "Fortaleza"},
      {"DF", "Distrito Federal", "Brasília"_cp850},
      {"ES", "Espírito Santo"_cp850, "Vitória"_cp850},
      {"GO", "Goiás"_cp850, "Goiânia"_cp850},
      {"MA", "Maranhão"_cp850, "São Luís"_cp850},
      {"MT", "Mato Grosso", "Cuiabá"_cp850},
      {"MS", "Mato Grosso do Sul", "Campo Grande"},
      {"MG", "Minas Gerais", "Belo Horizonte"},
      {"PA", "Pará"_cp850, "Belém"_cp850},
      {"PB", "Paraíba"_cp850, "João Pessoa"_cp850},
      {"PR", "Paraná"_cp850, "Curitiba"},
      {"PE", "Pernambuco", "Recife"},
      {"PI", "Piauí"_cp850, "Teresina"},
      {"RJ", "Rio de Janeiro", "Rio de Janeiro"},
      {"RN", "Rio Grande do Norte", "Natal"},
      {"RS", "Rio Grande do Sul", "Porto Alegre"},
      {"RO", "Rondônia"_cp850, "Porto Velho"},
      {"RR", "Roraima", "Boa Vista"},
      {"SC", "Santa Catarina", "Florianópolis"_cp850},
      {"SP", "São Paulo"_cp850, "São Paulo"_cp850},
      {"SE", "Sergipe", "Aracaju"},
      {"TO", "Tocantins", "Palmas"},
  };
  // The returned span views the static vector, so no copy is made.
  return units;
}

// A linear scan over the 27 entries. The comparison is exact, so no case folding or trimming
// happens: "sp" and " SP" both return nullptr.
const FederativeUnit* findFederativeUnit(std::string_view code) {
  for (const FederativeUnit& u : federativeUnits())
    if (u.code == code) return &u;
  return nullptr;
}

rt::Value federativeUnitInfo(std::string_view code) {
  const FederativeUnit* u = findFederativeUnit(code);
  // An unknown code gives an empty array rather than an error.
  return u == nullptr ? rt::Value::array() : rt::list(u->name, u->capital);
}

namespace {

rt::Value infoUfBrasil(std::span<rt::Value> args) {
  // Pushes a call frame under this routine name for as long as the call lasts.
  RT_FRAME("DUZAZERO", "INFOUFBRASIL");
  const rt::Value& code = rt::arg(args, 0);
  // A number such as 35 becomes the empty view, which matches no code.
  return federativeUnitInfo(code.isText() ? std::string_view(code.text()) : std::string_view());
}

// A namespace-scope object, so the routine is registered during static initialisation.
const rt::RoutineRegistration kRegistration{{"INFOUFBRASIL", infoUfBrasil}};

}  // namespace

}  // namespace br

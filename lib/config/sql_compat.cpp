// The SQL layer and remote-table driver as this system has them: compatibility stubs only.
// The start-up's database branch calls these; the DBF tables are the only ones in force.
#include <span>

#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/screen/screen.h"

namespace cfg {

namespace {

using rt::Value;

// CONECTALETO: the remote-table driver is not part of the system; the run ends (exit 0).
Value connectLetoRoutine(std::span<Value>) {
  scr::screen().alert("Funcao \"ConectaLeto()\" de simples compatibilidade");
  rt::quit(0);
}

const rt::RoutineRegistration kRoutines{
    {"CONECTALETO", connectLetoRoutine},
    {"SR_SETFASTOPEN", [](std::span<Value>) { return Value(true); }},
    {"SR_DETECTDBFROMDSN", [](std::span<Value>) { return Value(); }},
    {"SR_ADDCONNECTION", [](std::span<Value>) { return Value(-1); }},
    {"SR_END", [](std::span<Value>) { return Value(); }},
};

}  // namespace

}  // namespace cfg

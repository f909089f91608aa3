#include "lib/menus/routine_trail.h"

#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace menus {

std::vector<std::string> routineTrail(const std::vector<rt::FrameInfo>& frames) {
  std::vector<std::string> out;
  for (std::size_t k = 1; k < frames.size(); ++k) {
    if (k + 1 < frames.size() && rt::upper(frames[k + 1].routine ? frames[k + 1].routine : "").find("ROTINAANTERIOR") != std::string::npos)
      break;
    const rt::FrameInfo& f = frames[k];
    out.push_back(std::string(f.module ? f.module : "") + "->" + (f.routine ? f.routine : "") + "(" + std::to_string(f.line) + ")");
  }
  return out;
}

namespace {

rt::Value trailRoutine(std::span<rt::Value>) {
  RT_FRAME("DUZAZERO", "ROTINAANTERIOR");
  rt::Value list = rt::Value::array();
  for (auto& t : routineTrail(rt::callStack())) list.arr().push_back(rt::Value(t));
  return list;
}

const rt::RoutineRegistration kRegistration{{"ROTINAANTERIOR", trailRoutine}};

}  // namespace

}  // namespace menus

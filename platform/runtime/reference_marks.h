// Which arguments of the routine running now were passed by reference: written @NAME in the
// expression that called it, so that the caller's variable receives what the routine leaves in
// args[i] (READUPDATED(@aList) empties the caller's list; without "@" it cannot, and says so).
#pragma once

#include <cstddef>
#include <vector>

namespace rt {

// Whether argument `i` (0-based) of the routine running now was passed by reference. False for
// a routine called from C++ (its caller reads args[i] itself when it wants to) and for
// arguments past the call's.
bool argumentByReference(std::size_t i);

// Marks which arguments of one call are by reference for the routine it runs (set by the
// expression language around a call; the registry sets none around the calls it makes).
class ReferenceMarks {
 public:
  explicit ReferenceMarks(const std::vector<bool>* marks);
  ~ReferenceMarks();
  ReferenceMarks(const ReferenceMarks&) = delete;
  ReferenceMarks& operator=(const ReferenceMarks&) = delete;

 private:
  const std::vector<bool>* previous_;
};

}  // namespace rt

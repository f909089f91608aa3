// TROCACOR: gives every cell of a region that has one colour another (characters kept), and
// undoes it.
#pragma once

#include <string>

#include "platform/runtime/value.h"

namespace widgets {

struct Recolouring {
  std::string from, to;  // colour strings; their first pair counts
  int top = 0, left = 0, bottom = 0, right = 0;
};

// Recolours the region; the list {from, to, top, left, bottom, right} it returns undoes it.
rt::Value recolourRegion(const Recolouring& r);
// Called with such a list: the colours go back; an empty list.
rt::Value undoRecolouring(const rt::Value& list);

}  // namespace widgets

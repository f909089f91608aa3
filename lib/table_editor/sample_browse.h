// _DBEDITA: the sample browse of the item table RIITEM (the editor tried on a real table), and
// its difference column _RETDIF; EDITACAMPO, kept for callers, does nothing.
#pragma once

namespace tabedit {

// _RETDIF: quantity × unit value − total when its absolute value exceeds 0.009, else 0.
double unitDifference(double quantity, double unitValue, double total);

// _DBEDITA: browses RIITEM (rows 1-11, columns 3-75) with the editor: Enter edits the cell,
// Del deletes after asking, Space shows its key code, the scroll bar on the right. Every table is
// closed at the end.
void sampleBrowse();

}  // namespace tabedit

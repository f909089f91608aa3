// The printer dialog (Ctrl+P): CONFIMP, the browse of the printers with its key routine
// IMPRES, the editor of one printer EDITAR and its check of sequences _FUNCAO.
//
// Built on the console's browse, choice list and forms. Alt+M or Right opens the pop-up menu
// of IMPRES (duplicate, export, import, add the HTML printer). In the editor, Alt+Down in the
// remote-name field offers the network's printers (_IMPCOMP, shared_printers.h). Every hot key
// is put aside while the dialog runs (SETKEYS) and bound again when it ends.
#pragma once

namespace lprint {

// CONFIMP: the dialog; on leaving, the printer chosen is loaded, remembered and connected.
void printerDialog();

// IMPRES(mode): the browse's key routine for the key just read (LastKey) in browse mode
// `mode` (0 idle, 1 above the first, 2 below the last, 3 empty, 4 a key the browse does not
// handle). 0 ends the browse (the dialog draws it again), 1 goes on.
int printerBrowseKey(int mode);

// EDITAR: edits the current printer of the work area holding CONFIMP.
void editPrinter();

// _FUNCAO: the active field's text is empty or gives a text; otherwise "Atenção;Expressao
// inválida !!" and false.
bool validSequence();

}  // namespace lprint

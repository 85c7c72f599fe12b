// The part dialogs that the main window opens: the placement dialog beside the main window and
// the origin dialog run modally.
#pragma once

// The placement dialog Prt_AllocateForm on the selected part.
void Prt_ShowAllocateForm();
// The origin dialog Prt_OriginForm, run modally and applied; 1 when confirmed.
int Prt_OriginFormExecute();
// The attribute dialog for the selected part.
void Mdl_AttrSetLoad();

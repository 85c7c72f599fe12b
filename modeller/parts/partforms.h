// The part dialogs that the main window opens: the placement dialog beside the main window,
// the origin dialog and the attribute dialog run modally, the attribute totals.
#pragma once

#include <cstdint>

// The placement dialog Prt_AllocateForm on the selected part (prtallocateform.cpp).
void Prt_ShowAllocateForm();
// The origin dialog Prt_OriginForm on the selected part, run modally and applied; 1 when
// confirmed (originform.cpp).
int Prt_OriginFormExecute();
// The attribute dialog Atr_SetForm for the selected part, or for the given one (attrform.cpp).
void Mdl_AttrSetLoad();
void Mdl_AttrSetLoad(int32_t part);
// The attribute totals ATR_TOTAL, modal (attrtotals.cpp).
void Atr_ShowTotals();

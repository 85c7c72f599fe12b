/*
 * Thin forwarding functions that let callers open the part dialogs without including the dialogs'
 * own headers.
 */
#include "partforms.h"

#include "attrform.h"
#include "attrtotals.h"
#include "originform.h"
#include "prtallocateform.h"

#include "shapes/selection.h"

void Prt_ShowAllocateForm() {
    showAllocateForm();
}

int Prt_OriginFormExecute() {
    return Prt_OriginForm::Execute() ? 1 : 0;
}

void Mdl_AttrSetLoad() {
    Mdl_AttrSetLoad(SelectionState.parts);
}

void Mdl_AttrSetLoad(int32_t part) {
    Atr_SetForm::Mdl_AttrSetLoad(part);
}

void Atr_ShowTotals() {
    ATR_TOTAL::showModal();
}

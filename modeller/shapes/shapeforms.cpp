#include "shapeforms.h"

#include "common/leastform.h"

#include <QString>

namespace {

struct ShapeForm {
    int16_t type;
    const char* form;
    const char* caption;
};

const ShapeForm kShapeForms[] = {
    {0, "Mdl_PolygonForm", "ポリゴン"},
    {1, "Mdl_SphereForm", "球体"},
    {2, "Mdl_CubeForm", "直方体"},
    {99, "Mdl_CubeForm", "直方体"},
    {3, "Mdl_CylinderForm", "円柱／円錐"},
    {4, "Mdl_PoleForm", "角柱／角錐"},
    {5, "Mdl_RingForm", "輪"},
    {6, "Mdl_RevolveForm", "回転体"},
    {7, "Mdl_PullForm", "押し出し"},
    {8, "Mdl_SweepForm", "掃引体"},
    {9, "Mdl_WallForm", "壁"},
    {10, "Mdl_RoofForm", "屋根"},
};

const ShapeForm* formOf(int16_t type) {
    for (const ShapeForm& form : kShapeForms)
        if (form.type == type)
            return &form;
    return nullptr;
}

} // namespace

const char* Mdl_ShapeFormName(int16_t shapeType) {
    const ShapeForm* form = formOf(shapeType);
    return form ? form->form : nullptr;
}

bool Mdl_ShowShapeForm(int16_t shapeType) {
    const ShapeForm* form = formOf(shapeType);
    if (!form)
        return false;
    showLeastForm(form->form, QString::fromUtf8(form->caption));
    return true;
}

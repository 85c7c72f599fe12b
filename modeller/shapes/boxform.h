// The box dialog "直方体パラメータ設定": the frame alone, for boxes and for boxes made as a floor
// or ceiling (type code kFloorCeilingShape while open).
#pragma once

#include "shapedialogframe.h"

class Mdl_CubeForm : public ShapeDialogFrame {
    Q_OBJECT
public:
    Mdl_CubeForm();
};

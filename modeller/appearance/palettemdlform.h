// The DXF options of the parts palette ("パレット設定－オブジェクト"): which entity kinds a
// dropped DXF file is read with and the length unit it is in; kept for the program run.
#pragma once

#include <QDialog>
#include <cstdint>

// 0 or 1: read 3DFACE, 3D polygon and 3D mesh entities; the unit 0 mm, 1 cm, 2 m, 3 inch.
inline int16_t Pal_Dxf_face = 1;
inline int16_t Pal_Dxf_poly = 1;
inline int16_t Pal_Dxf_mesh = 1;
inline int16_t Pal_Dxf_unit = 0;

class Pal_MdlForm : public QDialog {
public:
    explicit Pal_MdlForm(QWidget* parent = nullptr);
};

// Shows the options modally; 1 when closed with OK (the choices kept), else 0.
int16_t SetPaletteMdl();

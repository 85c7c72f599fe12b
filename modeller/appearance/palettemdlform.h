// The comment viewer and the DXF options of the palette strip. The DXF options of the parts
// palette ("パレット設定－オブジェクト"): which entity kinds a dropped DXF file is read with and
// the length unit it is in; kept for the program run.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

// 0 or 1: read 3DFACE, 3D polygon and 3D mesh entities; the unit 0 mm, 1 cm, 2 m, 3 inch.
inline int16_t Pal_Dxf_face = 1;
inline int16_t Pal_Dxf_poly = 1;
inline int16_t Pal_Dxf_mesh = 1;
inline int16_t Pal_Dxf_unit = 0;

// While it is open the hierarchy window stays below it.
class Pal_MdlForm : public QDialog {
public:
    explicit Pal_MdlForm(QWidget* parent = nullptr);
    ~Pal_MdlForm() override;

    void reject() override;
};

// Shows the options modally; 1 when closed with OK (the choices kept), else 0.
int16_t SetPaletteMdl();

// The comment of a palette item ("コメント"): a read-only text in a tool window that goes away as
// soon as the user turns to anything else. The hierarchy window stays below it while it shows.
class Pal_ComViewForm : public QDialog {
public:
    explicit Pal_ComViewForm(QWidget* parent = nullptr);
    ~Pal_ComViewForm() override;
    // The open viewer, or null.
    static Pal_ComViewForm* current();

protected:
    void changeEvent(QEvent* event) override;
};

// Shows the text in the viewer without making it modal.
void ShowText(const QString& text);

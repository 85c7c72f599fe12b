// The origin dialog: moves the contents of the selected part (its shapes and child parts) so
// that the centre, the maximum or the minimum end of their box lies at the part's origin,
// chosen per axis and kept in the registry; Preview and Restore work on the engine's backup
// copy of the part.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QComboBox;
class QPushButton;

class Prt_OriginForm : public QDialog {
    Q_OBJECT
public:
    explicit Prt_OriginForm(QWidget* parent = nullptr);

    // Runs the whole adjustment for SelectionState.parts; true when it was confirmed.
    static bool Execute();

    void OKCmd_Click();
    void PreviewCmd_Click();
    void RestoreCmd_Click();
    void CancelCmd_Click();

private:
    std::array<QComboBox*, 3> adjust_{};
    QPushButton* restore_;
    bool confirmed_ = false;
};

// The three choices (0 centre, 1 maximum, 2 minimum) from OriginAdjustTypeX/Y/Z of key
// Environment, created with 0 when missing; and back.
std::array<int32_t, 3> Prt_LoadAdjustType();
void Prt_SaveAdjustType(const std::array<int32_t, 3>& choices);
// Shifts the part's shapes and child parts by the chosen point of their box.
void Prt_AdjustOrigin(int32_t x, int32_t y, int32_t z);
// Rounds the part's sizes in the current unit to the unit's display precision.
void Prt_RoundPartSize();

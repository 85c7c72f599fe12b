// The attribute dialog: name, model number, price and remarks of the object a part stands for,
// and whether it counts in the attribute totals. The record goes to the engine as CP932 bytes
// in fixed fields (name 48, model number 48, price 16, remarks 144); each box takes only what
// fits its field, so that nothing typed is cut or lost.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

// Byte widths of the attribute record's fields, and what each box may take: the engine keeps
// 255 of the 256 bytes, so the remarks box leaves the last byte to the padding.
inline constexpr std::array<int, 4> kAttributeFieldBytes = {48, 48, 16, 144};
inline constexpr std::array<int, 4> kAttributeBoxBytes = {48, 48, 16, 143};

// The record of the four texts, each blank-padded to its field (256 bytes).
std::string buildAttributeText(const std::array<QString, 4>& fields);
// The four texts of a record, split at the field bytes and trimmed of blanks.
std::array<QString, 4> splitAttributeText(const std::string& record);

class Atr_SetForm : public QDialog {
    Q_OBJECT
public:
    explicit Atr_SetForm(int32_t part, QWidget* parent = nullptr);

    // Shows the dialog modally on the part.
    static void Mdl_AttrSetLoad(int32_t part);

    void OKCmd_Click();
    void RestoreCmd_Click();
    void DeleteCmd_Click();

private:
    void Qvb_GetAttrInf();
    void Atr_SetData();
    std::string Atr_GetData() const;

    int32_t part_;
    int32_t model_ = -1;
    int32_t attribute_ = -1;
    int32_t stored_ = -1;
    std::string text_;
    int32_t include_ = 0;
    std::array<QLineEdit*, 4> boxes_{};
    QCheckBox* includeBox_;
    QPushButton* delete_;
};

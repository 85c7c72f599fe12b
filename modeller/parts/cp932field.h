// Text boxes whose contents go to a fixed number of CP932 bytes in the engine: a box takes only
// what fits in encoded bytes (a character is never cut) and refuses, with a message, a
// character that CP932 cannot hold instead of letting it become '?'.
#pragma once

#include <QString>
#include <QValidator>
#include <string>

class QLineEdit;

// The CP932 bytes of the text; false (and the first such character in bad) when some
// character has no CP932 form.
bool encodeCp932(const QString& text, std::string& bytes, QString* bad = nullptr);
// The bytes padded with blanks to width, or cut to width at a character boundary.
std::string padCp932(const std::string& bytes, std::size_t width);

class Cp932FieldValidator : public QValidator {
    Q_OBJECT
public:
    Cp932FieldValidator(int maxBytes, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    int maxBytes_;
};

// Gives the box a validator of that many bytes.
void limitToCp932Bytes(QLineEdit* box, int maxBytes);

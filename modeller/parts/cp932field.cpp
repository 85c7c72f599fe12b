/*
 * Converts text to CP932 one character at a time, and pads or limits it to a fixed number of
 * bytes. encodeCp932 is the test for what can be encoded, and the validator calls it for single
 * characters, so both refuse the same ones. The validator corrects the text in place rather than
 * rejecting it.
 */
#include "cp932field.h"

#include "common/edition.h"
#include "common/messagebox.h"
#include "settings/enginetext.h"

#include "text/cp932.h"

#include <QLineEdit>
#include <QTimer>
#include <algorithm>

bool encodeCp932(const QString& text, std::string& bytes, QString* bad) {
    bytes.clear();
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is two QChars but one character; split, neither half could be
        // converted.
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        const std::string encoded = toEngineText(character);
        // The converter turns what it cannot hold into '?': a round trip tells it apart.
        if (encoded.empty() || fromEngineText(encoded) != character) {
            if (bad)
                *bad = character;
            return false;
        }
        bytes += encoded;
        i += length - 1;
    }
    return true;
}

// With width 5, three two-byte characters are cut to two (4 bytes) and one blank follows; shorter
// text just gets blanks.
std::string padCp932(const std::string& bytes, std::size_t width) {
    std::string field = bytes.substr(0, qvtext::cutAtBoundary(bytes, width));
    field.resize(width, ' ');
    return field;
}

Cp932FieldValidator::Cp932FieldValidator(int maxBytes, QObject* parent)
    : QValidator(parent), maxBytes_(maxBytes) {}

QValidator::State Cp932FieldValidator::validate(QString& input, int& pos) const {
    QString kept;
    std::size_t used = 0;
    QString refused;
    for (int i = 0; i < input.size(); ++i) {
        const int length = input.at(i).isHighSurrogate() && i + 1 < input.size() ? 2 : 1;
        const QString character = input.mid(i, length);
        i += length - 1;
        std::string bytes;
        if (!encodeCp932(character, bytes)) {
            if (refused.isEmpty())
                refused = character;
            continue;
        }
        // The first character that does not fit ends the text, even if a shorter one follows: with
        // a limit of 5, two two-byte characters use 4 and a third would need 6.
        if (used + bytes.size() > std::size_t(maxBytes_))
            break;
        used += bytes.size();
        kept += character;
    }
    if (kept != input) {
        pos = std::min<int>(pos, kept.size());
        input = kept;
    }
    // The message waits until the box has taken the text, outside the key handling.
    if (!refused.isEmpty())
        QTimer::singleShot(0, [refused] {
            showMessageBox(QStringLiteral("「%1」は使えない文字です。").arg(refused),
                           QString::fromUtf8(currentEdition().productName),
                           QV_MB_OK | QV_MB_ICONWARNING);
        });
    // The text left in input already fits, so no other state is needed.
    return Acceptable;
}

void limitToCp932Bytes(QLineEdit* box, int maxBytes) {
    box->setValidator(new Cp932FieldValidator(maxBytes, box));
}

// The question about a texture whose picture was not found after a scene was read: point it at
// another bitmap or discard it; and the round of questions over the engine's missing pictures.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QLineEdit;

class Tex_QueryForm : public QDialog {
    Q_OBJECT
public:
    explicit Tex_QueryForm(QWidget* parent = nullptr);
    // Asks modally about the texture of that index whose picture file could not be read; the
    // scene counts as modified afterwards, whatever the answer.
    void ShowTexQueryForm(int32_t index, const QString& fileName);
    int32_t textureIndex() const { return index_; }
    QString fileName() const { return fileName_; }

protected:
    // "破棄", Esc and the close box discard the texture.
    void reject() override;

private:
    void reference();

    int32_t index_ = -1;
    QString fileName_;
    QLineEdit* filenameText_;
};

// One question per picture the engine failed to load, in the engine's order; then the engine's
// list is cleared. The number of questions asked.
int Qvb_QueryUnloadedTextures();

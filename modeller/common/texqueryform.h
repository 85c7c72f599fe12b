// The question about a texture whose picture was not found, in its least form (the texture
// dialogs give it its choices), and the round of questions after a scene was read.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class Tex_QueryForm : public QDialog {
    Q_OBJECT
public:
    explicit Tex_QueryForm(QWidget* parent = nullptr);
    // Asks modally about the texture of that index whose picture file could not be read.
    void ShowTexQueryForm(int32_t index, const QString& fileName);
    int32_t textureIndex() const { return index_; }
    QString fileName() const { return fileName_; }

private:
    int32_t index_ = -1;
    QString fileName_;
};

// One question per picture the engine failed to load, in the engine's order; then the engine's
// list is cleared. The number of questions asked.
int Qvb_QueryUnloadedTextures();

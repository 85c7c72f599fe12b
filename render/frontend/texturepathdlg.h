// The texture path dialog (142): the render file's textures with a mark for those that exist,
// and the buttons that give the selected ones another file or another folder.
#pragma once

#include "info.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace glimmoth {

class CTexturePathDialog : public QDialog {
    Q_OBJECT
public:
    CTexturePathDialog(QWidget* parent, CInfo* info);

    void ChangeFile();
    void ChangeDirectory();
    // The list line of a texture: the mark and the path (only the name for an unpacked one).
    static QString lineOf(const TextureRecord& t);

private:
    void assign(const std::vector<std::string>& paths);
    void afterChange();

    CInfo* info_;
    QListWidget* list_;
    QPushButton *file_, *folder_;
};

} // namespace glimmoth

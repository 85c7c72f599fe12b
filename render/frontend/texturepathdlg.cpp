/*
 * Shows the textures of a loaded scene with a mark for a present or missing file, and lets the
 * user point the selected ones at another file or folder. The constructor rewrites the stored
 * names in the shared texture records and adds one list row per record, so row numbers double as
 * texture indices. Both change commands build one candidate path per texture and pass them to a
 * common step that updates the selected records and rows. Changes go straight into the records, so
 * closing the dialog does not undo them.
 */
#include "texturepathdlg.h"

#include "lustrel.h"
#include "paths/paths.h"
#include "ui.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <unistd.h>

namespace glimmoth {

QString CTexturePathDialog::lineOf(const TextureRecord& t) {
    const QString mark = t.exists ? QStringLiteral(" ○ ") : QStringLiteral(" × ");
    const size_t sep = qvpath::lastSeparator(t.path);
    const bool unpacked =
        t.path.find("~qzbtmp") != std::string::npos || t.path.find("~QZBTMP") != std::string::npos;
    // With "/tmp/~qzbtmp1/wood.bmp" only "wood.bmp" is shown, as the temporary folder means
    // nothing to the user; the record keeps the full path.
    if (unpacked && sep != std::string::npos)
        return mark + fromCp932(t.path.substr(sep + 1));
    return mark + fromCp932(t.path);
}

CTexturePathDialog::CTexturePathDialog(QWidget* parent, CInfo* info)
    : QDialog(parent), info_(info) {
    setObjectName(QStringLiteral("142"));
    setWindowTitle(QStringLiteral("ﾃｸｽﾁｬﾊﾟｽの設定"));
    auto* layout = new QVBoxLayout(this);
    auto* heads = new QHBoxLayout;
    heads->addWidget(new QLabel(QStringLiteral("有無"), this));
    heads->addWidget(new QLabel(QStringLiteral("パス"), this), 1);
    layout->addLayout(heads);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("1035"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    file_ = new QPushButton(QStringLiteral("ﾌｧｲﾙ変更..."), this);
    folder_ = new QPushButton(QStringLiteral("ﾃﾞｨﾚｸﾄﾘ変更..."), this);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    file_->setObjectName(QStringLiteral("3"));
    folder_->setObjectName(QStringLiteral("4"));
    close->setObjectName(QStringLiteral("2"));
    buttons->addWidget(file_);
    buttons->addWidget(folder_);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Stored Windows names become native paths; a relative one lies below the current folder.
    file_->setEnabled(false);
    folder_->setEnabled(false);
    char cwd[4096];
    const std::string current = ::getcwd(cwd, sizeof cwd) ? qvpath::fromFileSystem(cwd) : "";
    for (TextureRecord& t : info_->textures) {
        std::string path = t.path;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        // With "/work" as the current folder, "tex/a.bmp" is joined below it. Empty names stay
        // empty, and if getcwd fails a relative name stays relative.
        if (!path.empty() && path[0] != '/' && !current.empty())
            path = qvpath::join(current, path);
        // A result too long for the record is dropped and the name stays as it was stored.
        if (path.size() <= kTexturePathLimit)
            t.path = path;
        list_->addItem(lineOf(t));
    }
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const bool any = GetNumTexture() != 0 && !list_->selectedItems().isEmpty();
        file_->setEnabled(any);
        folder_->setEnabled(any);
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { ChangeFile(); });
    connect(file_, &QPushButton::clicked, this, [this] { ChangeFile(); });
    connect(folder_, &QPushButton::clicked, this, [this] { ChangeDirectory(); });
    connect(close, &QPushButton::clicked, this, [this] { done(2); });
}

// Expects an entry for every texture, not just the selected ones: with rows 0 and 2 selected,
// paths[0] and paths[2] are used and paths[1] is ignored.
void CTexturePathDialog::assign(const std::vector<std::string>& paths) {
    for (int row = 0; row < list_->count(); ++row) {
        if (!list_->item(row)->isSelected() || row >= int(info_->textures.size()))
            continue;
        const std::string& path = paths[size_t(row)];
        // A path that does not fit the texture record is refused.
        if (path.empty() || path.size() > kTexturePathLimit)
            continue;
        TextureRecord& t = info_->textures[size_t(row)];
        t.path = path;
        // An empty file counts as present. A path without a file is still stored, but gets the
        // missing mark.
        t.exists = qvpath::fileSize(path) >= 0 ? 1 : 0;
        list_->item(row)->setText(lineOf(t));
    }
    afterChange();
}

void CTexturePathDialog::afterChange() {
    // Clearing an already empty selection sends no signal, so the buttons are also disabled
    // directly.
    list_->clearSelection();
    file_->setEnabled(false);
    folder_->setEnabled(false);
}

void CTexturePathDialog::ChangeFile() {
    const QString name =
        askFileName(this, FileDialog::Open, QStringLiteral("変更したいﾌｧｲﾙを選んで下さい"),
                    QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ (*.bmp)|*.bmp|すべてのﾌｧｲﾙ　(*.*)|*.*||"));
    if (name.isEmpty())
        return;
    // Every selected texture gets the same file.
    assign(std::vector<std::string>(info_->textures.size(), toCp932(name)));
}

void CTexturePathDialog::ChangeDirectory() {
    const QString folder =
        askFolder(this, QStringLiteral("テクスチャのディレクトリを選択してください"));
    if (folder.isEmpty())
        return;
    const std::string base = toCp932(folder);
    std::vector<std::string> paths;
    // Each texture keeps its own file name and only the folder changes: "/old/a.bmp" moved to
    // "/new" gives "/new/a.bmp".
    for (const TextureRecord& t : info_->textures)
        paths.push_back(qvpath::join(base, qvpath::baseName(t.path)));
    assign(paths);
}

} // namespace glimmoth

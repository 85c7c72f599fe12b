/*
 * Separates the walk switches from the scene path and recognises scene files by their last four
 * characters.
 */
#include "commandline.h"

namespace {

bool isSwitch(const QString& argument) {
    return argument.compare(u"/v", Qt::CaseInsensitive) == 0 ||
           argument.compare(u"/w", Qt::CaseInsensitive) == 0;
}

} // namespace

void Qvb_SplitCommandLine(const QStringList& arguments, QString& switchText, QString& filePath) {
    switchText.clear();
    QStringList pathParts;
    for (const QString& argument : arguments) {
        if (isSwitch(argument)) {
            // Later switches are dropped, not joined to the path: /W my /v plan.qzm gives /W and
            // "my plan.qzm".
            if (switchText.isEmpty())
                switchText = argument;
        } else {
            pathParts.append(argument);
        }
    }
    filePath = pathParts.join(u' ');
}

bool isSceneFileName(const QString& path) {
    const QString extension = path.right(4).toLower();
    return extension == u".qzm" || extension == u".hsd";
}

// The staged modeller as a child process on the test's X display: its main window, whether it
// has ended, and a scene modified by the keys a user types, each judged by what the window shows.
#pragma once

#include "common/edition.h"

#include "qvtest.h"
#include "xkeys.h"

#include <QString>
#include <algorithm>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace modellertest {

// The main window of a staged program (the shown window titled with the product and the
// scene), "" when none.
inline std::string mainWindowOf(pid_t pid) {
    const std::string ids =
        qvtest::commandOutput({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
    for (std::size_t at = 0; at < ids.size();) {
        const std::size_t end = std::min(ids.find('\n', at), ids.size());
        const std::string id = ids.substr(at, end - at);
        at = end + 1;
        const QString name =
            QString::fromStdString(qvtest::commandOutput({"xdotool", "getwindowname", id}));
        // The title names the scene in brackets; the start's splash has the product alone.
        if (name.startsWith(QString::fromUtf8(currentEdition().productName)) &&
            name.contains(QStringLiteral("［")))
            return id;
    }
    return {};
}

// Ended, and not yet waited for.
inline bool hasEnded(pid_t pid) {
    const std::string stat = qvtest::readText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close, 3, ") Z") == 0;
}

inline bool titleSaysModified(pid_t pid) {
    const std::string window = mainWindowOf(pid);
    return !window.empty() &&
           QString::fromStdString(qvtest::commandOutput({"xdotool", "getwindowname", window}))
               .contains(QStringLiteral("変更"));
}

// A viewpoint registered by the keys in the program's main window: the scene is modified. Asked
// again until the title says so, since a window just shown may not take keys yet.
inline bool registerAViewpoint(pid_t pid) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string window;
        for (int i = 0; i < 100 && window.empty(); ++i) {
            window = mainWindowOf(pid);
            if (window.empty())
                usleep(200000);
        }
        if (window.empty())
            return false;
        qvtest::commandOutput({"xdotool", "windowfocus", "--sync", window});
        for (const char* key : {"alt+s", "m", "x", "Return"}) {
            qvtest::commandOutput({"xdotool", "key", key});
            usleep(700000);
        }
        for (int i = 0; i < 20; ++i) {
            // A program killed at its first autosave may have gone already.
            if (titleSaysModified(pid) || hasEnded(pid))
                return true;
            usleep(100000);
        }
        qvtest::commandOutput({"xdotool", "key", "Escape"});
    }
    return false;
}

} // namespace modellertest

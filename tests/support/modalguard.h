// No test waits on a window nobody answers: a modal window that stays open past a grace time
// fails the running test at once, naming its title and text, and is closed, so that the test
// program goes on with the next test instead of sitting until its time-out.
#pragma once

#include <QString>

class QWidget;

namespace qvtest {

// Watches the application's modal windows from now on (once per process; a QApplication must
// exist). The grace is QV_MODAL_GRACE_MS milliseconds when that is set, else some seconds,
// more in a sanitizer build, where everything runs several times slower.
void guardModals();

// The grace in milliseconds; tests of the guard shorten it.
int modalGrace();
void setModalGrace(int milliseconds);

// What the failure says of a window: its class, object name, title and the texts it shows.
QString describeWindow(const QWidget* window);

// While one lives, a test keeps a modal window open on purpose for longer than the grace.
class ModalsExpected {
public:
    ModalsExpected();
    ~ModalsExpected();
    ModalsExpected(const ModalsExpected&) = delete;
    ModalsExpected& operator=(const ModalsExpected&) = delete;
};

} // namespace qvtest

/*
 * Runs Qt's own event delivery as a callback inside Qvb_TrapEvent and returns what that gives.
 */
#include "application.h"

#include "common/fatalerror.h"

ModellerApplication::ModellerApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ModellerApplication::notify(QObject* receiver, QEvent* event) {
    return Qvb_TrapEvent([&] { return QApplication::notify(receiver, event); }, receiver, event);
}

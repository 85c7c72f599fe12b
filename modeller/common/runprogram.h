// Starting another program of the suite and waiting for its end.
#pragma once

#include <QString>
#include <QStringList>

// Starts the program with the argument list (no shell: blanks in paths stay inside their
// argument) in the program folder and waits without a time limit until it ends, the main
// window taking no input meanwhile. True when the program ran and ended, false when it could
// not be started.
bool Qvb_RunProgramAndWait(const QString& program, const QStringList& arguments,
                           const QString& folder);

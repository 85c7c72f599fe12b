// The modeller's dealings with other programs: starting one and waiting until it ends (wizards,
// plug-ins, the render front-end), testing whether a file can be read, and opening a part's
// linked file during a walk-through. Programs get their arguments as a list, never through a
// shell or a joined command line.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Starts the program with the arguments in the program folder (ProgramDir) and waits for its
// end in a local event loop that repaints but takes no input. True when it ran and ended (also
// after a crash), false when it did not start. While it runs the waitHold hooks hold the main
// window's timers and hand-overs, so that nothing changes the scene meanwhile.
bool Qvb_RunProgramAndWait(const QString& program, const QStringList& arguments);

// True while Qvb_RunProgramAndWait waits for a program.
bool programRunning();
// What the main window stops before a wait and takes up again after it.
void setProgramWaitHooks(std::function<void()> begin, std::function<void()> end);

// True when the file can be opened for reading.
bool Qvb_CanOpenFile(const QString& path);

// Opens a file linked to a part. A program (a regular file with the execute bit) runs without
// arguments only after the user said Yes to its full path. A file whose extension is registered
// under RunObject opens with that command (split without a shell, the full path its last
// argument; a value without a program, an extension deleted from the table, starts nothing);
// any other file opens with the desktop's application. A failure to start an application gives
// the message about file associations.
void Qvb_OpenLinkedFile(const QString& path);

// The extension of a linked file as the RunObject values name it: from the last "." on, looked
// for from the last character down to the second; empty when there is none.
QString linkedFileExtension(const QString& path);

// The sentence each command shows in the status bar's message panel when it starts.
#pragma once

#include <QString>
#include <functional>

// The sentence of a command key (compared exactly, case included); empty for a key that is
// not in the table. Two keys read the check mark of their menu item through the lookup set
// below, one reads LastUndoKind, Quit names the edition's product.
QString commandHelpText(const QString& key);

// Writes the sentence of the key into the message panel; an unknown key clears the panel.
void Qvb_ShowCommandHelp(const QString& key);

// How the help reads the check mark of a menu item by its name (the main window sets it).
void setCommandHelpCheckLookup(std::function<bool(const char* item)> lookup);

// What walk/ asks of the main window beyond the shared procedures (common/commonhost.h): the
// panels, the bars and the lists that the main window builds and owns, and the walk commands it
// runs from its menu, which change its bars, menus and timers together. Only the main window
// can do these, since the walk bar, the play bar and the walk menu are its own; it puts itself
// here while it exists, and without it walk/ leaves the window alone.
#pragma once

#include "common/installedhost.h"

class QComboBox;
class QToolButton;
class Viw_RecForm;
class Viw_WalkForm;

class WalkHost {
public:
    virtual ~WalkHost() = default;
    // The walk panel (walk/walkform.h) while walking, the playback panel (walk/viwrecform.h)
    // while it is loaded; null otherwise. The playback panel unloads without stopping playback.
    virtual Viw_WalkForm* walkForm() const = 0;
    virtual Viw_RecForm* recForm() const = 0;
    virtual void unloadRecForm() = 0;
    // The view-name lists of the standard toolbar and of the walk bar.
    virtual QComboBox* viewNameCombo() const = 0;
    virtual QComboBox* walkBarViewNameCombo() const = 0;
    // The play bar's buttons by name (PlayCmd, RewCmd, CueCmd, StopCmd, WalkCmd), shown at
    // the top in place of the toolbar; the walk bar's record button.
    virtual QToolButton* playBarButton(const char* name) const = 0;
    virtual void showPlayBar() = 0;
    virtual QToolButton* recordButton() const = 0;
    // The walk commands the panels run as the menu does.
    virtual void WalkThrough_Click() = 0;
    virtual void ExitWalkThrough_Click() = 0;
    virtual void MethodCheck_Click(int index) = 0;
    // show: the walk panel in place of the walk bar; false: the bar again.
    virtual void WalkThroughPanel_Click(bool show) = 0;
};

inline void setWalkHost(WalkHost* host) {
    InstalledHost<WalkHost>::set(host);
}
// The main window of this run, null when none is loaded.
inline WalkHost* walkHost() {
    return InstalledHost<WalkHost>::get();
}

// What a screen reader meets in Rovanta's Qt windows (program/shell/spoken.h
// gives the words): each window a frame named after what it holds, the labels
// that act as buttons buttons with a press action, the counters one text, and
// the labels no reader should meet (a value kept out of sight, the counters'
// parts) left out of the tree.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace rovanta {

// Qt's accessibility factory for FormView and ControlLabel; installed once,
// by the first FormView.
QAccessibleInterface* RovantaAccessible(const QString& key, QObject* object);
void InstallAccessible();

}  // namespace rovanta

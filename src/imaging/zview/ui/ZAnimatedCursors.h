// Animated cursors of the program: the busy cursors 901 to 908 and the two
// replaced system cursors (hour-glass and database wait), each a series of
// frames "cursors/" + name + "_" + n + ".xpm" switched by a timer. A cursor
// whose frames are missing or unreadable is left out: its number keeps the
// arrow (or the static hour-glass) and start-up goes on.
#pragma once

#include <QCursor>
#include <string>
#include <vector>

class QWidget;

inline constexpr int crHourGlass = -11, crSQLWait = -17;

struct TZAnimatedCursor {
  std::vector<QCursor> Frames;
  int IntervalMs = 100;
};

// The frames of resourceName, from _0 on until one is missing; false when
// there is none or one is unreadable (nothing is installed then).
bool LoadAnimatedCursor(int id, const std::string& resourceName);
const TZAnimatedCursor* FindAnimatedCursor(int id);
// The start-up table; returns how many numbers were installed.
int InstallAnimatedCursors();
// Forgets every animated cursor (between tests).
void ClearAnimatedCursors();

// The cursor of id for its current frame: an animated one, else the static
// table's (the hour-glass numbers fall back on the system's wait cursor).
QCursor CurrentCursorFrame(int id);
// The application's override cursor as the cursor of id, animated while it lasts.
void SetOverrideCursorId(int id);
void RestoreOverrideCursorId();
// A widget's own cursor as id, animated until it is set to another or destroyed.
void SetWidgetCursorId(QWidget* widget, int id);
// One step of every running animation, as the timer does it.
void StepAnimatedCursors();
int AnimatedCursorFrameIndex(int id);

// The screen's cursor table of the program: cursors by number, loaded from
// the cursor resources ("cursors/" + name + ".xpm" with its hot spot).
#pragma once

#include <QCursor>
#include <string>

// Installs the named cursor under id; nothing when there is no such resource.
bool LoadCursorResource(int id, const std::string& resourceName);
// The cursor of id, the arrow when none was installed.
QCursor ScreenCursor(int id);
bool HasScreenCursor(int id);
// Installs a cursor made at run time (a drag picture) under id.
void InstallScreenCursor(int id, const QCursor& cursor);
// The view kit's start-up: "C_Z_IN" as cursor 4, "C_Z_OUT" as cursor 5, and the marker
// layers' "CUR_EDITPOINT" as cursor 2 and "CUR_ROTATE" as cursor 3.
void InstallViewCursors();

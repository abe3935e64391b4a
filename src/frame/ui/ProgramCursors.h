// Installs the program's own cursors as screen cursors at start-up; the
// editing views then take them by number (ScreenCursor).
#pragma once

// The number of cursors installed; a missing picture leaves its number the arrow.
int RegisterProgramCursors();

/*
 * Loads each cursor id of the program under its resource name and counts the successes.
 */
#include "frame/ui/ProgramCursors.h"

#include "imaging/zview/ui/ZCursors.h"
#include "frame/ProgramCursorIds.h"

int RegisterProgramCursors() {
  int installed = 0;
  for (int id : ProgramCursorIds()) installed += LoadCursorResource(id, ProgramCursorResourceName(id)) ? 1 : 0;
  return installed;
}

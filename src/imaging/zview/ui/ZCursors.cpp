/*
 * Keeps one table of cursors by number, filled from XPM resources or with cursors made at run
 * time, and answers with the arrow for a number it does not hold.
 */
#include "imaging/zview/ui/ZCursors.h"

#include <QPixmap>
#include <map>

#include "imaging/zview/ZGlyphList.h"
#include "imaging/zview/ZMarkerLayer.h"
#include "imaging/zview/ZViewHelpers.h"
#include "imaging/zview/ui/ZQtCanvas.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

std::map<int, QCursor>& Table() {
  // Built on first use, so callers do not depend on the order in which static objects are set up.
  static std::map<int, QCursor> table;
  return table;
}

}  // namespace

bool LoadCursorResource(int id, const std::string& name) {
  // A name with a separator or a dot is refused, which keeps the path inside the cursors folder.
  if (name.empty() || name.find_first_of("/\\.") != std::string::npos) return false;
  auto bytes = ReadFileBytes(ResourcesFolder() + "cursors/" + name + ".xpm", 1 << 20);
  if (!bytes) return false;
  int hx = -1, hy = -1;
  auto g = ReadXpm(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &hx, &hy);
  if (!g) return false;
  // Replaces an earlier cursor of the same number; a hot spot left at -1 means the centre of the
  // picture.
  Table()[id] = QCursor(QPixmap::fromImage(GraphicToQImage(*g)), hx, hy);
  return true;
}

QCursor ScreenCursor(int id) {
  auto it = Table().find(id);
  return it == Table().end() ? QCursor(Qt::ArrowCursor) : it->second;
}

bool HasScreenCursor(int id) { return Table().count(id) != 0; }

void InstallScreenCursor(int id, const QCursor& cursor) { Table()[id] = cursor; }

void InstallViewCursors() {
  LoadCursorResource(crZoomIn, "C_Z_IN");
  LoadCursorResource(crZoomOut, "C_Z_OUT");
  // The marker layers' node-editing and rotating cursors.
  LoadCursorResource(crEditPoint, "CUR_EDITPOINT");
  LoadCursorResource(crRotate, "CUR_ROTATE");
}

/*
 * Turns the kit's menu items into Qt actions and runs their commands. PopupZMenu builds a QMenu
 * through FillQMenu, which calls itself for submenus and takes short-cuts from KeySequenceOf and
 * pictures from GlyphIcon. A chosen action calls Click on the original item inside RunZCommand.
 * The actions hold plain pointers to the items, so the items have to stay in place while the menu
 * lives.
 */
#include "imaging/zview/ui/ZMenuUi.h"

#include <QMenu>
#include <QPixmap>
#include <exception>

#include "imaging/zview/ZGlyphList.h"
#include "imaging/zview/ui/ZQtCanvas.h"
#include "platform/UserInterface.h"

QKeySequence KeySequenceOf(TShortCut s) {
  // The low 13 bits hold the key and the bits above them the modifiers.
  int vk = s & 0x1FFF;
  if (vk == 0) return {};
  int key = 0;
  // Digits and letters have the same codes in Qt. The function and keypad keys are shifted by
  // range: 0x74 gives Key_F1 + 4, which is F5.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) key = vk;
  else if (vk >= 0x70 && vk <= 0x87) key = Qt::Key_F1 + (vk - 0x70);
  else if (vk >= 0x60 && vk <= 0x69) key = Qt::Key_0 + (vk - 0x60);
  else {
    switch (vk) {
      case 0x08: key = Qt::Key_Backspace; break;
      case 0x09: key = Qt::Key_Tab; break;
      case 0x0D: key = Qt::Key_Return; break;
      case 0x1B: key = Qt::Key_Escape; break;
      case 0x20: key = Qt::Key_Space; break;
      case 0x21: key = Qt::Key_PageUp; break;
      case 0x22: key = Qt::Key_PageDown; break;
      case 0x23: key = Qt::Key_End; break;
      case 0x24: key = Qt::Key_Home; break;
      case 0x25: key = Qt::Key_Left; break;
      case 0x26: key = Qt::Key_Up; break;
      case 0x27: key = Qt::Key_Right; break;
      case 0x28: key = Qt::Key_Down; break;
      case 0x2D: key = Qt::Key_Insert; break;
      case 0x2E: key = Qt::Key_Delete; break;
      case 0x6B: key = Qt::Key_Plus; break;
      case 0x6D: key = Qt::Key_Minus; break;
      // An unknown key gives an empty sequence, so the action simply has no short-cut.
      default: return {};
    }
  }
  int mods = 0;
  if (s & scShift) mods |= Qt::SHIFT;
  if (s & scCtrl) mods |= Qt::CTRL;
  if (s & scAlt) mods |= Qt::ALT;
  return QKeySequence(key | mods);
}

QIcon GlyphIcon(const TZGlyphList* images, int index) {
  if (!images || index < 0 || index >= images->Count()) return {};
  return QIcon(QPixmap::fromImage(GraphicToQImage(images->Image(index))));
}

void RunZCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    UI().ShowMessage(e.what(), TMsgKind::Error);
  } catch (...) {
    // What is thrown here need not carry a text, so a fixed one is shown.
    UI().ShowMessage("The command failed", TMsgKind::Error);
  }
}

void FillQMenu(QMenu& menu, const TZMenuItem& items, const TZGlyphList* images) {
  for (int i = 0; i < items.Count(); ++i) {
    TZMenuItem* item = items.Item(i);
    if (!item->Visible) continue;
    if (item->IsSeparator()) {
      menu.addSeparator();
      continue;
    }
    QString caption = QString::fromStdString(item->Caption);
    // An item with children only opens its submenu, so its own click is not connected.
    if (item->Count() > 0) {
      QMenu* sub = menu.addMenu(caption);
      FillQMenu(*sub, *item, images);
      continue;
    }
    QAction* a = menu.addAction(caption);
    a->setShortcut(KeySequenceOf(item->ShortCut));
    a->setEnabled(item->Enabled);
    // Only checked items become checkable; the others show no empty check box.
    if (item->Checked) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    // An item's own bitmap takes precedence over its index in the list.
    if (item->Bitmap) a->setIcon(QIcon(QPixmap::fromImage(GraphicToQImage(*item->Bitmap))));
    else a->setIcon(GlyphIcon(images, item->ImageIndex));
    QObject::connect(a, &QAction::triggered, a, [item] { RunZCommand([item] { item->Click(); }); });
  }
}

void PopupZMenu(TZPopupMenu& menu, const QPoint& pos, QWidget* parent) {
  if (PopupZMenuHook) {
    PopupZMenuHook(menu, pos);
    return;
  }
  auto* q = new QMenu(parent);
  q->setAttribute(Qt::WA_DeleteOnClose);
  FillQMenu(*q, menu.Items, menu.Images);
  // popup returns at once, so the caller's menu must still exist when the user chooses.
  q->popup(pos);
}

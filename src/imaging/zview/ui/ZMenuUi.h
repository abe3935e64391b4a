// Menus of the view kit on Qt: a finished TZPopupMenu becomes a QMenu whose
// actions click the kit's items, with their short-cuts, checks and glyphs.
#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QPoint>
#include <functional>

#include "imaging/zview/ZMenu.h"

class QMenu;
class QWidget;
class TZGlyphList;

QKeySequence KeySequenceOf(TShortCut shortCut);
QIcon GlyphIcon(const TZGlyphList* images, int index);
// The items become actions of menu (sub-items submenus); the items must
// outlive the menu.
void FillQMenu(QMenu& menu, const TZMenuItem& items, const TZGlyphList* images);
// Runs a command of a menu or a button: no exception leaves the slot, and a
// failure's reason is shown rather than lost.
void RunZCommand(const std::function<void()>& command);
// Pops the menu up at pos, deleted when it closes. Tests replace the pop-up.
void PopupZMenu(TZPopupMenu& menu, const QPoint& globalPos, QWidget* parent = nullptr);
inline void (*PopupZMenuHook)(TZPopupMenu& menu, const QPoint& globalPos) = nullptr;

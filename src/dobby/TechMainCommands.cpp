// Each command binds the core to the open section (its selection, its
// views' bands, its deletion and redraw) just before it runs; the clipboard
// belongs to one section window and starts empty with a new one.
#include "dobby/TechMainCommands.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>

#include "dobby/DesignF.h"
#include "dobby/DrawDown.h"
#include "dobby/SelectionDialogsF.h"
#include "dobby/TechDialogsF.h"
#include "dobby/TechDobbyF.h"
#include "dobby/TechMainEdit.h"
#include "document/DM.h"
#include "document/DataSet.h"
#include "imaging/ZDataBitMap.h"
#include "platform/Translation.h"
#include "platform/UserInterface.h"
#include "frame/ui/IconStore.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"
#include "frame/ui/Ribbon.h"

namespace {

// Ties the main window's commands to whichever section window is open. One instance, a child of
// the main window, holds the editing core and its clipboard, so both outlive each section window.
// Bind points the core at the current section and must run before Edit is used.
class TTechMainLink : public QObject {
public:
  TTechMainLink(TMainWindow& form, TDM& dm) : QObject(&form), form_(form), dm_(dm), edit_(dm) {
    // TechMainLinkOf finds the object by this name among the window's direct children, so the two
    // strings must stay the same.
    setObjectName("TechMainLink");
  }

  // Binds the core to the open section; false when none is open.
  bool Bind() {
    TTechDobbyForm* tech = TechDobbyForm;
    // owner_ turns null by itself when its window is destroyed, so a new window counts as
    // different even if it gets the same address. After a close both sides are null and nothing is
    // cleared here; the clipboard is emptied at the first Bind with the next window.
    if (tech != owner_.data()) {
      edit_.Clip.Clear();
      owner_ = tech;
    }
    // The callers in this file go on with the core even after a false result, so it is left with a
    // null Selection, no band shown and a redraw that does nothing.
    if (!tech) {
      edit_.Selection = nullptr;
      edit_.SelectionShown = [](TTechView) { return false; };
      edit_.Redraw = [](unsigned) {};
      return false;
    }
    // The core works on the window's own Selection, not on a copy, so a change on either side is
    // seen at once by the other.
    edit_.Selection = &tech->Selection;
    edit_.SelectionShown = [tech](TTechView v) { return tech->View(v)->SelectionVisible(); };
    edit_.ColumnToEnd = [tech](int c) { return tech->ColumnToEnd(c); };
    edit_.DeleteSelectedEnds = [tech] {
      // A disabled QAction ignores trigger(), so the enabled states are brought up to date with
      // the selection first.
      tech->UpdateCommands();
      if (QAction* a = tech->Command("SupHBtn")) a->trigger();
    };
    // The finer redraw flags make no difference here: a changed size lays the views out again, and
    // anything else redraws the whole section.
    edit_.Redraw = [tech](unsigned what) {
      if (what & RedrawResize) tech->LayoutViews();
      else tech->RedrawAll();
    };
    return true;
  }

  // Does not bind by itself; call Bind first, or the core may still point at an earlier section.
  TTechMainEdit& Edit() { return edit_; }
  QMenu* Popup();

private:
  TMainWindow& form_;
  TDM& dm_;
  TTechMainEdit edit_;
  QPointer<TTechDobbyForm> owner_;
  QPointer<QMenu> popup_;
};

TTechMainLink* TechMainLinkOf(TMainWindow& form) { return form.findChild<TTechMainLink*>("TechMainLink", Qt::FindDirectChildrenOnly); }

// Fills the one selection menu afresh and returns it. The main window owns the menu, so callers
// must not delete it. With no section open it comes back empty, not null.
QMenu* TTechMainLink::Popup() {
  if (!popup_) {
    popup_ = new QMenu(&form_);
    popup_->setObjectName("Selectionpopup");
  }
  // clear() deletes the actions the menu itself owns, such as the headings and the insertion item,
  // and merely takes out those owned elsewhere. That is why the insertion item is created again
  // each time.
  popup_->clear();
  TTechDobbyForm* tech = TechDobbyForm;
  if (!tech) return popup_;
  tech->UpdateCommands();
  struct TItem {
    int tag;
    const char* name;
  };
  // The tags run in menu order, and 1, 7 and 12 each open a group in the loop below; when
  // inserting or moving an entry, adapt those tests too.
  static const TItem items[] = {{1, "ActClearCarton"}, {2, "ActInvert"},         {3, "ActFillToile"},
                                {4, "ActFillTwill"},   {5, "ActFillSatin"},      {6, "ActClearWeaveOnCasseTrame"},
                                {7, "SupVBtn"},        {8, "SupHBtn"},           {9, "InsVBtn"},
                                {10, "InsHBtn"},       {11, "ActInsert"},        {12, "ActRepeatCarton"},
                                {13, "ActRepeatRentrage"}, {14, "ActMirror"},    {15, "ActFlip"}};
  // Looked up on each opening, so the menu speaks the language of that moment.
  const auto T = [](const char* key, const char* french) { return QString::fromStdString(FormText("TechDobbyForm", key, french)); };
  const char* const headings[][2] = {
      {"PopupWeave", "Armure"}, {"PopupDeleteInsert", "Suppression / Insertion"}, {"PopupRepeatMirror", "Répétition / Symétrie"}};
  for (const auto& item : items) {
    // The heading goes in just before the first item of its group: tag 7, for example, picks index
    // 1, the deletion and insertion heading, ahead of SupVBtn.
    if (item.tag == 1 || item.tag == 7 || item.tag == 12) {
      const auto& h = headings[item.tag == 1 ? 0 : item.tag == 7 ? 1 : 2];
      popup_->addSection(T(h[0], h[1]));
    }
    QAction* a = std::string_view(item.name) == "ActInsert" ? nullptr : tech->Command(item.name);
    if (!a) {
      // "Inserer...": the section's insertion dialog.
      a = popup_->addAction(T("PopupInsert", "Inserer..."));
      a->setObjectName("ActInsert");
      a->setEnabled(!dm_.Doc().JacquardMode);
      TDM* dm = &dm_;
      TMainWindow* form = &form_;
      // With the menu as context object the connection ends with it. The lambda holds plain
      // pointers to the document module and the window, which must outlive the menu.
      connect(a, &QAction::triggered, popup_, [dm, form] { ShowInsertDobbyForm(*dm, form); });
    } else {
      popup_->addAction(a);
    }
    a->setProperty("Tag", item.tag);
  }
  return popup_;
}

// Reads the ribbon's spin box at the moment of the call, and falls back to 1 when the control is
// missing or is no spin box.
int RepeatCount(TMainWindow& form) {
  if (auto* s = qobject_cast<QSpinBox*>(form.Ribbon()->Control("RepeatEdit"))) return s->value();
  return 1;
}

// Shows cells x1..x2 and y1..y2 (inclusive) selected in a view: pick views
// count whole picks from the row below, as select-all passes them.
void ShowBand(TTechView v, int x1, int y1, int x2, int y2) {
  TDrawDown* view = TechDobbyForm->View(v);
  // Inclusive cells become edges, so the right side gains one. Rows 0 to 7 give edges 0 to 8 in
  // the drafting, but -1 to 7 in the other views, whose band starts one row lower.
  if (v == TTechView::Rentrage) view->SetSelectionRect({float(x1), float(y1), float(x2 + 1), float(y2 + 1)});
  else view->SetSelectionRect({float(x1), float(y1 - 1), float(x2 + 1), float(y2)});
  view->ShowSelection();
}

// Makes selecting the active tool, since a band counts for the clipboard and move commands only
// while ActSelect is checked. A section must be open, as the last line uses it unchecked.
void ArmSelection(TMainWindow& form) {
  QAction* select = form.Actions().Find("ActSelect");
  if (select) select->setChecked(true);
  if (QAction* line = form.Actions().Find("ActLineRentrage")) line->setChecked(false);
  TechDobbyForm->SetSelectTool(true);
}

}  // namespace

// Null only when the commands were not attached to this window; a non-null result does not mean a
// section is open. Each call binds again, so ask for it anew instead of keeping the pointer.
TTechMainEdit* TechMainEdit(TMainWindow& form) {
  TTechMainLink* link = TechMainLinkOf(form);
  if (!link) return nullptr;
  link->Bind();
  return &link->Edit();
}

// Puts the weave of the data set's current record on the peg plan. The beep signals success; every
// refusal returns false silently.
bool LibraryWeaveToPegPlan(TMainWindow& form, const TDataSet& weaves) {
  TTechMainEdit* edit = TechMainEdit(form);
  if (!edit || !weaves.Active() || weaves.IsEmpty()) return false;
  if (!edit->WeaveToPegPlan(weaves.AsBytes("Data"))) return false;
  QApplication::beep();
  return true;
}

QMenu* BindSelectionTools(TMainWindow& form) {
  TTechMainLink* link = TechMainLinkOf(form);
  return link ? link->Popup() : nullptr;
}

void AttachTechMainCommands(TMainWindow& form, TDM& dm) {
  TMainActions& A = form.Actions();
  // Parented to the window, which deletes it; the handlers below can therefore keep the plain
  // pointer.
  auto* link = new TTechMainLink(form, dm);
  // Binding at each use rather than once here makes a command act on the section open when it is
  // triggered.
  auto edit = [link]() -> TTechMainEdit& {
    link->Bind();
    return link->Edit();
  };
  auto techOpen = [](QAction* a) { a->setEnabled(!TechDobbyForm.isNull()); };
  auto always = [](QAction* a) { a->setEnabled(true); };
  auto dobbyOnly = [&dm](QAction* a) { a->setEnabled(!dm.Doc().JacquardMode); };

  // Clipboard.
  auto blockShown = [&A] {
    // True when a section is open, the selection tool is checked and the weave, peg plan or
    // drafting shows a band. Bands in the selvedge views do not count.
    QAction* select = A.Find("ActSelect");
    if (!TechDobbyForm || !select || !select->isChecked()) return false;
    for (TTechView v : {TTechView::Armure, TTechView::Carton, TTechView::Rentrage})
      if (TechDobbyForm->View(v)->SelectionVisible()) return true;
    return false;
  };
  A.Attach("ActCopy", [edit](QAction*) { edit().Copy(); });
  A.Attach("ActCut", [edit](QAction*) { edit().Cut(); });
  A.Attach("ActPasteTech", [edit](QAction*) { edit().Paste(); });
  for (auto name : {"ActCut", "ActCopy", "ActPasteTech"})
    A.AttachUpdate(name, [blockShown](QAction* a) { a->setEnabled(blockShown()); });
  A.Attach("ActPasteAt", [&form, edit](QAction*) {
    TInsertForm dialog(&form);
    if (TechDialogRunner()(dialog) != QDialog::Accepted) return;
    // The core is bound only after the dialog has closed, so it gets the section open at that
    // time.
    edit().PasteAt(PasteAtColumn, PasteAtRow, PasteAtInsert);
  });
  A.AttachUpdate("ActPasteAt", [link](QAction* a) {
    // Bind comes first because it empties the clipboard when the section window has changed;
    // otherwise the height tested next could be that of a block from the previous window.
    link->Bind();
    a->setEnabled(!TechDobbyForm.isNull() && link->Edit().Clip.ClipHeight > 0);
  });

  // Selection.
  A.Attach("ActSelectAllWeave", [&form, &dm](QAction*) {
    if (!TechDobbyForm) return;
    ArmSelection(form);
    const auto& d = dm.Doc();
    TTechSelection& q = TechDobbyForm->Selection;
    if (d.JacquardMode) {
      ShowBand(TTechView::Armure, 0, 0, d.DraftingRepeat - 1, d.PegPlanPicks - 1);
      q = {0, 0, d.DraftingRepeat - 1, d.PegPlanPicks - 1};
    } else {
      TechDobbyForm->View(TTechView::Rentrage)->ClearSelection();
      // With 8 shafts and 16 picks the selection becomes columns 0 to 7 and rows 0 to 15, both
      // ends included.
      ShowBand(TTechView::Carton, 0, 0, d.ShaftCount - 1, d.PegPlanPicks - 1);
      q = {0, 0, d.ShaftCount - 1, d.PegPlanPicks - 1};
    }
    TechDobbyForm->UpdateCommands();
  });
  A.AttachUpdate("ActSelectAllWeave",
                 [&dm](QAction* a) { a->setEnabled(!TechDobbyForm.isNull() && dm.Doc().PegPlanPicks > 0); });
  A.Attach("ActSelectManually", [&form, &dm](QAction*) {
    const bool jacquard = dm.Doc().JacquardMode;
    TDobbySelectForm dialog(jacquard, &form);
    // The section is tested after the dialog, because events are handled while the dialog is open
    // and the window may have gone by then.
    if (TechDialogRunner()(dialog) != QDialog::Accepted || !TechDobbyForm) return;
    ArmSelection(form);
    // The dialog counts from 1 and the selection from 0: picks 1 to 8 become rows 0 to 7.
    const int c1 = ManualSelectionFirstCol - 1, c2 = ManualSelectionLastCol - 1;
    const int r1 = ManualSelectionFirstRow - 1, r2 = ManualSelectionLastRow - 1;
    TTechSelection& q = TechDobbyForm->Selection;
    if (jacquard) {
      ShowBand(TTechView::Armure, c1, std::min(r1, r2), c2, std::max(r1, r2));
      // Rows as the dialog gives them: the commands order them first.
      q = {c1, r2, c2, r1};
    } else if (ManualSelectionKind == 0) {
      TechDobbyForm->View(TTechView::Rentrage)->ClearSelection();
      ShowBand(TTechView::Carton, c1, std::min(r1, r2), c2, std::max(r1, r2));
      q = {c1, r1, c2, r2};
    } else {
      TechDobbyForm->View(TTechView::Carton)->ClearSelection();
      ShowBand(TTechView::Rentrage, c1, std::min(r1, r2), c2, std::max(r1, r2));
      q = {c1, r1, c2, r2};
    }
    TechDobbyForm->UpdateCommands();
  });
  A.AttachUpdate("ActSelectManually", techOpen);
  A.Attach("ActSelectcartonManualy", [&form](QAction*) {
    TSelectSelForm dialog(&form);
    if (TechDialogRunner()(dialog) != QDialog::Accepted || !TechDobbyForm) return;
    ArmSelection(form);
    const int c1 = PreciseSelectionFirstHook - 1, c2 = PreciseSelectionLastHook - 1;
    const int r1 = PreciseSelectionFirstPick - 1, r2 = PreciseSelectionLastPick - 1;
    TechDobbyForm->View(TTechView::Rentrage)->ClearSelection();
    TechDobbyForm->View(TTechView::Carton)->ClearSelection();
    // The band needs its corners in order, whereas Selection keeps the order in which the hooks
    // and picks were entered.
    ShowBand(TTechView::Armure, std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2));
    TechDobbyForm->Selection = {c1, r1, c2, r2};
    TechDobbyForm->UpdateCommands();
  });
  // Stays enabled without a section; the handler itself then does nothing once the dialog closes.
  A.AttachUpdate("ActSelectcartonManualy", always);
  A.Attach("ActSelTool", [&form, link](QAction*) {
    QMenu* menu = link->Popup();
    if (!TechDobbyForm) return;
    QWidget* anchor = form.Ribbon()->Control("EditBtn");
    QPoint at = anchor ? anchor->mapToGlobal(anchor->rect().center()) : form.mapToGlobal(form.rect().center());
    // popup() returns at once while the menu stays open, so the menu has to be a lasting object
    // and not a local one.
    menu->popup(at);
  });
  A.AttachUpdate("ActSelTool", techOpen);

  // Block moves, mirror and flip.
  struct TMoveDef {
    const char* name;
    TTechMove move;
  };
  for (auto def : {TMoveDef{"ActMoveUp", TTechMove::Up}, TMoveDef{"ActMoveDown", TTechMove::Down},
                   TMoveDef{"ActMoveLeft", TTechMove::Left}, TMoveDef{"ActMoveRight", TTechMove::Right}}) {
    // The move is copied into the lambda because def ends with the loop, while the repeat count is
    // read anew at each trigger.
    A.Attach(def.name, [&form, edit, move = def.move](QAction*) { edit().Move(move, RepeatCount(form)); });
    A.AttachUpdate(def.name, [&form, blockShown](QAction* a) {
      a->setEnabled(blockShown());
      // All four move actions set the spin box from the same condition, so the order of their
      // updates does not matter.
      if (QWidget* spin = form.Ribbon()->Control("RepeatEdit")) spin->setEnabled(a->isEnabled());
    });
  }
  A.Attach("ActMirrorDesign", [edit](QAction*) { edit().MirrorDesign(); });
  A.Attach("ActFlipDesign", [edit](QAction*) { edit().FlipDesign(); });

  // Drafts and shafts.
  A.Attach("ActRentrageSuivi", [edit](QAction*) { edit().StraightDraft(); });
  A.Attach("ActRentragePointe", [edit](QAction*) { edit().PointedDraft(); });
  A.Attach("ActRentrageAmalgame", [edit](QAction*) { edit().AmalgamatedDraft(); });
  A.Attach("ActReduceShaft", [edit](QAction*) { edit().ReduceShafts(); });
  A.Attach("ActEchangeCadres", [edit](QAction*) { edit().ExchangeShafts(); });
  A.Attach("ActEchangeCadresWizard", [&form, &dm](QAction*) {
    if (ShowExchangeShaftForm(dm, &form) && TechDobbyForm) TechDobbyForm->RedrawAll();
  });
  A.Attach("Actlisses", [edit](QAction*) { edit().OptimiseHeddleDensity(); });
  A.Attach("ActEnvergure", [edit](QAction*) { edit().CheckLease(); });
  // These depend on the kind of fabric alone, not on whether a section is open.
  for (auto name : {"ActReduceShaft", "ActEchangeCadres", "ActEchangeCadresWizard", "Actlisses", "ActEnvergure"})
    A.AttachUpdate(name, dobbyOnly);

  // Colour sequences, clearing, undo.
  A.Attach("ActCH2TR", [edit](QAction*) {
    if (DesignForm) edit().WeftFromWarp();
  });
  A.Attach("ActTR2CH", [edit](QAction*) {
    if (DesignForm) edit().WarpFromWeft();
  });
  A.Attach("ActClearDesign", [edit](QAction*) { edit().ClearDesign(); });
  // This is the main window's action. The popup item of the same name is looked up among the
  // section's own commands instead.
  A.Attach("ActClearCarton", [edit](QAction*) { edit().ResetJacquardWeaves(); });
  A.Attach("ActRedo", [](QAction*) { UI().ShowMessage("To Come"); });

  // Option switches: the actions' Checked states are the options.
  // The protect tool shows a closed lock while the design is protected, an open one while not.
  const auto protectIcon = [](QAction* a) { a->setIcon(GlyphIcon(a->isChecked() ? "protect" : "unprotect")); };
  A.Attach("ActProtectDesign", protectIcon);
  // Attach covers later triggers only, so the icon is set once here to match the initial checked
  // state.
  if (QAction* a = A.Find("ActProtectDesign")) protectIcon(a);
  for (auto name : {"ActRepeatDesign", "ActSymmetryDesign", "ActAllYarns", "ActOddYarns",
                    "ActPeerYarns", "ActLisieresFromRegulateur", "ActFonctionAGauche", "ActFonctionADroite",
                    "ActVirtualFunctions"})
    A.Attach(name, [](QAction*) {});
  A.Attach("ActDoubleFace", [](QAction*) {});
  A.AttachUpdate("ActDoubleFace", [&dm](QAction* a) { a->setEnabled(dm.Doc().JacquardFabricKind == 2); });

  // Editing dialogs of the section.
  A.Attach("ActCartonNumerique", [&form, &dm](QAction*) { ShowPegPlanForm(dm, &form); });
  A.AttachUpdate("ActCartonNumerique", dobbyOnly);
  A.Attach("ActRepartirCarton", [&form, &dm](QAction*) {
    if (ShowCartonClavierForm(dm, &form) && TechDobbyForm) TechDobbyForm->RedrawAll();
  });
}

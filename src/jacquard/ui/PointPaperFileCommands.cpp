#include "jacquard/ui/PointPaperFileCommands.h"

#include <QAction>
#include <QMdiSubWindow>
#include <algorithm>
#include <cctype>
#include <memory>

#include "document/DM.h"
#include "document/MainWindowHooks.h"
#include "imaging/ZDataBitMap.h"
#include "jacquard/DesignStrips.h"
#include "jacquard/ui/JacquardCommands.h"
#include "jacquard/ui/JacquardF.h"
#include "platform/Files.h"
#include "frame/FormTranslator.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainWindow.h"

namespace PointPaperFileDialogs {

TFileDialogRequest OpenAsNewWindow(const std::string& mecFolder) {
  TFileDialogRequest r;
  r.Filter = "Mise en carte|*.mec";
  r.DefaultExt = "mec";
  r.Folder = mecFolder;
  r.PicturePreview = true;
  return r;
}

TFileDialogRequest OpenIntoWindow(const std::string& mecFolder) {
  TFileDialogRequest r = OpenAsNewWindow(mecFolder);
  r.Title = FormText("JacquardForm", "od.Title", "Ouvrir Mise en carte");
  r.Filter = "Mise en carte|*.mec|Fichier Bitmap|*.bmp";
  return r;
}

TFileDialogRequest SaveFromWindow(const std::string& mecFolder) {
  TFileDialogRequest r;
  r.Title = FormText("JacquardForm", "sd.Title", "Sauver Mise en carte");
  r.Filter = "Mise en carte|*.mec|Windows Bitmap|*.bmp";
  r.DefaultExt = "mec";
  r.Folder = mecFolder;
  r.Save = true;
  r.ConfirmOverwrite = true;
  return r;
}

}  // namespace PointPaperFileDialogs

bool IsDesignPictureName(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".bmp";
}

namespace {

// The open window goes at once, not at the next turn of the event loop, so
// that the new one is not taken for it.
void ClosePointPaperWindowNow() {
  if (!JacquardForm) return;
  QWidget* frame = qobject_cast<QMdiSubWindow*>(JacquardForm->parentWidget());
  if (!frame) frame = JacquardForm;
  frame->close();
  delete frame;
}

// The towel form works on the old design's layers: it closes with it.
void CloseTowelForm(TMainWindow& form) {
  if (auto* towel = form.findChild<QWidget*>("EpongeForm")) delete towel;
}

// The picture is read whole aside; a picture that can't be read throws and
// leaves the open design as it was.
void OpenDesignPicture(TMainWindow& form, TDM& dm, const std::string& fileName) {
  auto picture = std::make_shared<TZDataBitMap>();
  picture->LoadFromFile(fileName, mmDisk);
  CloseTowelForm(form);
  auto& d = dm.Doc();
  d.DesignImage = std::move(picture);
  d.DesignColourCount = d.DesignImage->ColorCount();
  dm.SetModified(true);
  const std::string question = FormText("MainForm", "IDS_204", "Voulez-vous mettre à  jour l'environement de la mise en carte ?");
  if (UI().Ask(question, TMsgButtons::YesNo) == TAnswer::Yes) {
    BuildColourUsageMaps(dm);
    BuildDesignStrips(dm);
  }
  auto& hooks = MainWindowHooks();
  hooks.SetActionChecked("ActShowColorUsedInWarp", false);
  hooks.SetActionChecked("ActShowColorUsedInWeft", false);
  if (JacquardForm) JacquardForm->LayoutViews();
}

}  // namespace

void AttachPointPaperFileCommands(TMainWindow& form, TDM& dm) {
  TMainActions& A = form.Actions();
  A.Attach("ActOpenMiseEncarte", [&form, &dm](QAction*) {
    const auto fileName = UI().AskFileName(PointPaperFileDialogs::OpenAsNewWindow(dm.Settings.MecFolder));
    // A file that was not read keeps the design and its window.
    if (!fileName || !dm.OpenMecFile(*fileName)) return;
    ClosePointPaperWindowNow();
    ShowPointPaperForm(form, dm);
  });
  A.AttachUpdate("ActOpenMiseEncarte", [&dm](QAction* a) { a->setEnabled(dm.Doc().JacquardMode); });

  A.Attach("ActopenMEC", [&form, &dm](QAction*) {
    if (!JacquardForm) return;
    const auto fileName = UI().AskFileName(PointPaperFileDialogs::OpenIntoWindow(dm.Settings.MecFolder));
    if (!fileName) return;
    // Any name but a bitmap's, ".MEC" too, is read as a point paper: the
    // reader refuses what is not one.
    if (IsDesignPictureName(*fileName)) {
      OpenDesignPicture(form, dm, *fileName);
    } else if (dm.OpenMecFile(*fileName) && JacquardForm) {
      JacquardForm->LayoutViews();
    }
  });

  A.Attach("ActSaveMEC", [&dm](QAction*) {
    if (!JacquardForm) return;
    const auto fileName = UI().AskFileName(PointPaperFileDialogs::SaveFromWindow(dm.Settings.MecFolder));
    if (!fileName) return;
    if (IsDesignPictureName(*fileName)) {
      if (dm.Doc().DesignImage) dm.Doc().DesignImage->WriteToFile(*fileName);
    } else {
      dm.SaveMecFile(*fileName);
    }
  });
}

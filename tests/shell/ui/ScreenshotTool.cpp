// Draws the main window as it starts, into a PNG: the build keeps it as a
// picture of the ribbon for review. Usage: shell_screenshot out.png [page]
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "shell/ui/MainForm.h"
#include "frame/ui/Ribbon.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: shell_screenshot out.png [page]\n");
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vexa-Weave");
  if (!std::getenv("WEAVE_RESOURCES_DIR")) SetResourcesFolder(WEAVE_RESOURCES_DIR "/");
  TScriptedUserInterface silent;
  SetUserInterface(&silent);
  std::string dir = PrivateTempFolder() + "screenshot/";
  TSettingsFolders folders{dir + "cfg/", dir + "data/", dir + "docs/"};
  TMainForm form(folders);
  form.resize(1600, 900);
  form.show();
  if (argc > 2) form.Ribbon()->SetActivePage(argv[2]);
  int result = 1;
  QTimer::singleShot(300, [&] {
    QPixmap shot = form.grab();
    result = shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    form.SkipCloseConfirmation = true;
    form.close();
    app.quit();
  });
  app.exec();
  SetUserInterface(nullptr);
  return result;
}

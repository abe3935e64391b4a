#include "production/ui/CardFileExport.h"

#include <QApplication>
#include <QDateTime>
#include <QInputDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <filesystem>

#include "document/DM.h"
#include "imaging/DibImage.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/UserInterface.h"
#include "production/CardBitmapBuilder.h"
#include "production/CardFiles.h"
#include "production/ControllerLink.h"
#include "production/ui/ColletageStaubF.h"
#include "production/ui/FunctionsF.h"
#include "production/ui/MecanicF.h"
#include "settings/SecretStore.h"
#include "settings/SettingsFile.h"
#include "frame/FormTranslator.h"
#include "frame/IPAddress.h"
#include "frame/ui/MainWindow.h"

namespace {

std::string InvalidControllerAddressText(const std::string& address) {
  return "Adresse du controleur invalide : \"" + address + "\" (quatre nombres de 0 a 255)";
}

constexpr const char* ControllerPasswordName = "Controller FTP password";

TJC6PictureSource& JC6Pictures() {
  static TJC6PictureSource source;
  return source;
}

std::string CardExportSetting(TMainWindow& form, const char* key) {
  TSettingsFile settings(form.Folders().SettingsFileName(), form.Folders());
  return settings.Text("Production", key);
}

std::string JC5Text(const char* key, const char* text) { return FormText("MecanicForm", key, text); }

// The card's name for the controller, asked as the export dialog asks it:
// the fabric's file name less its last four characters to start with.
// Empty when cancelled or refused (after a message).
std::string AskControllerCardName(const TCardExportContext& c) {
  std::string name = DefaultControllerCardName(c.Dm.Doc().FabricFileName);
  if (!UI().InputQuery(JC5Text("IDS_19", "Write name of card"), JC5Text("IDS_7", "Name : "), name)) return {};
  // The name becomes a file of the temporary folder and of the controller's folder.
  if (!IsSafeControllerFileName(name + ".zc5")) {
    UI().ShowMessage(LangText("ControllerCardNameRefused") + " \"" + name + "\"", TMsgKind::Error);
    return {};
  }
  return name + ".zc5";
}

// Moves the main window's progress bar while the card is packed.
TCardPackProgress PackProgress(TMainWindow& form) {
  return [&form](std::size_t done, std::size_t total) {
    constexpr std::size_t steps = 1000;
    form.SetStatusProgress(total ? int(done * steps / total) : int(steps), int(steps));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
}

void ExportJC5(TMainWindow& form, TCardExportContext& c) {
  TJacquardMachine& m = c.Machine;
  std::string file;
  if (m.NetworkExport) {
    // The whole address is checked before anything is asked, written or sent.
    if (!IsValidControllerAddress(m.ControllerAddress)) {
      UI().ShowMessage(InvalidControllerAddressText(m.ControllerAddress), TMsgKind::Error);
      return;
    }
    // Sent to the controller, the card is never written beside the fabric.
    const std::string name = AskControllerCardName(c);
    if (name.empty()) return;
    file = PrivateTempFolder() + name;
  } else {
    file = c.AskFile("", "JC5 card|*.jc5|Compressed JC5 card|*.zc5", "zc5");
  }
  if (file.empty()) return;
  const int n = JC5FunctionHookCount(m);
  // Function hooks join the table for this export only; the guard takes them out on every way out.
  const bool insert = m.LoomConfiguration != lcStandard && !m.VirtualFunctions;
  TFunctionHookInsertion added(m, insert ? n : 0);
  if (insert) c.Builder.RecomputeHookNumbers();
  const std::vector<TJC5Zone> zones = BuildJC5Zones(m, m.VirtualFunctions ? n : 0);
  TDibImage picture;
  c.Builder.BuildJC5CardBitmap(picture);
  if (!c.Preview(picture, "JC5")) return;
  // The builder's card is laid on the zones as it is written, never held a second time.
  const TCardRows rows(picture);
  const std::vector<std::int32_t> columns = c.Builder.JC5Columns();
  TJC5Card card;
  card.Name = JC5CardName(file);
  card.Zones = zones;
  if (m.MachineType == mtJC6 && m.JC6Pictures) {
    // The one place where the simulation's pictures are asked for.
    if (JC6Pictures()) card.Pictures = JC6Pictures()(c, m.JC6AllColourways);
    if (card.Pictures.empty())
      UI().ShowMessage("The simulation pictures are not available: the card is written without them.", TMsgKind::Warning);
  }
  struct TProgressReset {
    TMainWindow& Form;
    ~TProgressReset() { Form.SetStatusProgress(0, 100); }
  } progressReset{form};
  if (m.NetworkExport) {
    struct TTempRemove {
      std::string Path;
      ~TTempRemove() {
        std::error_code ec;
        std::filesystem::remove(Path, ec);
      }
    } remove{file};
    // The name ends ".zc5": one gzip member.
    SaveCardFiles(WriteJC5FilesLaidOnZones(card, rows, columns, file, true, PackProgress(form)));
    SendCardToController(form, m.ControllerAddress, file);
    return;
  }
  // A JC6 card goes whole to the machine's disk, as a flash disk's does.
  const bool flashDisk = m.CardExportFlags[3] != 0 || m.MachineType == mtJC6;
  SaveCardFiles(WriteJC5FilesLaidOnZones(card, rows, columns, file, flashDisk, PackProgress(form)));
}

void ExportBonas(TCardExportContext& c) {
  const std::string file = c.AskFile("", "Bonas EP|*.EP", "EP");
  if (file.empty()) return;
  TDibImage picture;
  c.Builder.BuildBonasCardBitmap(picture);
  if (!c.Preview(picture, "Bonas")) return;
  const auto files = WriteBonasFiles(TCardRows(picture), file, c.Machine.CardExportFlags[3] != 0);
  if (files.size() > 1) UI().ShowMessage(std::to_string(files.size()) + " Bonas floppy needed to export this card file ");
  SaveCardFiles(files);
}

void ExportActrom(TCardExportContext& c) {
  const std::string file = c.AskFile("", "Actrom S01|*.S01", "S01");
  if (file.empty()) return;
  TDibImage picture;
  c.Builder.BuildCardBitmap(picture, true, false);
  if (!c.Preview(picture, "ACTROM")) return;
  SaveCardFiles(WriteActromFiles(CardBitsFromPicture(picture, 1, true), file));
}

void ExportGrosse(TCardExportContext& c) {
  const std::string file = c.AskFile("", "Grosse WEA|*.wea", "wea");
  if (file.empty()) return;
  TDibImage picture;
  c.Builder.BuildGrosseCardBitmap(picture);
  const auto now = QDateTime::currentDateTime();
  const TWeaTime when{now.date().year(), now.date().month(), now.date().day(),
                      now.time().hour(), now.time().minute(), now.time().second()};
  SaveCardFiles({{file, WriteGrosseWea(CardBitsFromPicture(picture, 1, false), when)}});
  // Said on every export: the file is whole, but its acceptance is not ours to promise.
  UI().ShowMessage(LangText("GrosseCheckWordsMissing"), TMsgKind::Warning);
}

void ExportZqc(TMainWindow& form, TCardExportContext& c) {
  const std::string file = c.AskFile("", "Vexa-Weave Card File|*.zqc", "zqc");
  if (file.empty()) return;
  TDibImage picture;
  c.Builder.BuildCardBitmap(picture, false, false);
  picture.SetPaletteColor(0, 0x000000);
  picture.SetPaletteColor(1, 0xFFFFFF);
  if (!c.Preview(picture, "BMP")) return;
  const std::string phrase = CardExportSetting(form, "Card Pass Phrase");
  SaveCardFiles({{file, WriteZqcCard(CardBitsFromPicture(picture, 0, true), phrase)}});
}

}  // namespace

std::string DefaultControllerCardName(const std::string& fabricFileName) {
  const std::string name = std::filesystem::path(fabricFileName).filename().string();
  return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

void SetJC6PictureSource(TJC6PictureSource source) { JC6Pictures() = std::move(source); }

void RegisterCardFileExporters(TMainWindow& form) {
  TJacquardExport* ex = JacquardExportOf(form);
  if (!ex) return;
  TMainWindow* f = &form;
  for (int type : {int(mtJC6), int(mtJC5)}) ex->SetCardExporter(type, [f](TCardExportContext& c) { ExportJC5(*f, c); });
  ex->SetCardExporter(mtBonasEP, ExportBonas);
  ex->SetCardExporter(mtActromS01, ExportActrom);
  ex->SetCardExporter(mtGrosseWEA, ExportGrosse);
  ex->SetCardExporter(mtCardFile, [f](TCardExportContext& c) { ExportZqc(*f, c); });
}

std::optional<TControllerAccount> ControllerAccountFor(TMainWindow& form, const std::string& address) {
  if (!IsValidControllerAddress(address)) {
    UI().ShowMessage(InvalidControllerAddressText(address), TMsgKind::Error);
    return std::nullopt;
  }
  TSecretStore secrets(form.Folders().AppDataProductFolder);
  TControllerAccount account;
  // "host" or "host:port" (a controller behind a port other than 21).
  account.Host = address;
  if (const auto colon = address.rfind(':'); colon != std::string::npos && address.find(':') == colon) {
    account.Host = address.substr(0, colon);
    const auto port = ControllerPortValue(address.substr(colon + 1));
    if (!port) {
      UI().ShowMessage("Impossible de se connecter au controleur !", TMsgKind::Error);
      return std::nullopt;
    }
    account.Port = *port;
  }
  account.User = CardExportSetting(form, "Controller User");
  account.TransferTimeLimit = long(std::max<std::int64_t>(
      TSettingsFile(form.Folders().SettingsFileName(), form.Folders()).Integer("Production", "Controller Time Limit"), 0));
  if (auto kept = secrets.Get(ControllerPasswordName)) {
    account.Password = *kept;
  } else {
    bool ok = false;
    const QString typed = QInputDialog::getText(
        &form, "Controller", "Password of the controller's FTP account (plain FTP sends it in clear text unless the controller offers TLS):",
        QLineEdit::Password, {}, &ok);
    if (!ok) return std::nullopt;
    account.Password = typed.toStdString();
    secrets.Set(ControllerPasswordName, account.Password);
  }
  return account;
}

TControllerProgress::TControllerProgress(QWidget* parent, const QString& text, TControllerAccount& account)
    : dialog_(std::make_unique<QProgressDialog>(text, QString::fromStdString(FormText("MessageForm", "Cancel", "Annuler")), 0, 0, parent)) {
  dialog_->setWindowModality(Qt::WindowModal);
  dialog_->setMinimumDuration(500);
  // Only a first value starts the half second: until then the dialog keeps
  // Qt's four seconds from its construction.
  dialog_->setValue(0);
  QProgressDialog* d = dialog_.get();
  account.Cancelled = [d] {
    QApplication::processEvents();
    return d->wasCanceled();
  };
}

TControllerProgress::~TControllerProgress() { dialog_->reset(); }

int SendCardToController(TMainWindow& form, const std::string& address, const std::string& file) {
  auto kept = ControllerAccountFor(form, address);
  if (!kept) return 1;
  TControllerAccount& account = *kept;
  form.SetStatusText(1, "Envoi des données vers le controleur");
  int result = -1;
  std::string why;
  {
    TControllerProgress progress(&form, "Envoi des données vers le controleur", account);
    TControllerLink link(account);
    result = link.UploadFile(file, std::filesystem::path(file).filename().string());
    // The controller's answer says why: a missing folder, a full disk, a refused name.
    if (!link.LastError().empty()) why = "\n" + link.LastError();
  }
  form.SetStatusText(1, "");
  if (result == 0) UI().ShowMessage("Carton Transféré avec succés !");
  else if (result == 1) UI().ShowMessage("Impossible de se connecter au controleur !" + why, TMsgKind::Error);
  else UI().ShowMessage("L'ecriture du carton a échoué !" + why, TMsgKind::Error);
  return result;
}

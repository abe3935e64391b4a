/*
 * Reads the mail account from the settings file and its password from the secret store, moving a
 * clear password out of the file on the way.
 */
#include "settings/MailSettings.h"

#include "settings/SecretStore.h"
#include "settings/SettingsFile.h"

TMailSettings ReadMailSettings(TSettingsFile& settings, TSecretStore& secrets) {
  TMailSettings mail;
  mail.Server = settings.Text("Internet", "Server");
  mail.Ident = settings.Text("Internet", "Ident");
  mail.EMail = settings.Text("Internet", "E-Mail");
  const std::string clear = settings.Text("Internet", "Password");
  if (!clear.empty()) {
    // Stored before the key is deleted, so a throw here leaves the clear value in the settings.
    secrets.Set(MailPasswordSecret, clear);
    settings.DeleteKey("Internet", "Password");
    try {
      settings.Commit();
    } catch (...) {
      secrets.Remove(MailPasswordSecret);
      throw;
    }
    mail.Password = clear;
    return mail;
  }
  if (auto kept = secrets.Get(MailPasswordSecret)) mail.Password = *kept;
  return mail;
}

void WriteMailPassword(TSecretStore& secrets, const std::string& password) {
  if (password.empty()) secrets.Remove(MailPasswordSecret);
  else secrets.Set(MailPasswordSecret, password);
}

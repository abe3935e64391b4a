// The mail account of the report e-mail ([Internet] of the settings file).
// The password lives in the secret store only: a clear value left by an
// older version is moved there the first time it is read.
#pragma once

#include <string>

class TSecretStore;
class TSettingsFile;

inline constexpr const char* MailPasswordSecret = "Internet Password";

struct TMailSettings {
  std::string Server, Ident, Password, EMail;
};

// Throws EFileError when a clear password was found but could not be moved
// (the file and the store are then as they were).
TMailSettings ReadMailSettings(TSettingsFile& settings, TSecretStore& secrets);
// Keeps the password in the store, never in the file.
void WriteMailPassword(TSecretStore& secrets, const std::string& password);

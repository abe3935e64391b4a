// The program's secrets (the controller's FTP password, the mail password):
// kept by the desktop's secret service when one answers, else in a per-user
// file that only its owner may read. Never in the preferences file, never
// in a log.
#pragma once

#include <optional>
#include <string>

class TSecretStore {
public:
  // folder: the per-user folder of the fallback file ("secrets", mode 0600).
  // useDesktopService: false keeps every secret in the file (tests).
  explicit TSecretStore(std::string folder, bool useDesktopService = true);

  std::optional<std::string> Get(const std::string& name) const;
  // Throws EFileError when the secret cannot be kept. Without a secret
  // service, making the file says once where the secret is kept.
  void Set(const std::string& name, const std::string& value);
  void Remove(const std::string& name);

  std::string FileName() const { return folder_ + "secrets"; }
  bool UsesDesktopService() const { return desktop_; }

private:
  std::string folder_;
  bool desktop_, wanted_;
};

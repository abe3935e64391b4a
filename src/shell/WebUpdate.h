// The update kit: reads the update description from the maker's web server,
// tells whether it offers a newer version than the running one, downloads
// that version's installer and starts it. The installer is taken only when
// its Ed25519 signature, made with the maker's key, checks out against the
// public key of the settings; one that fails is neither stored nor started.
// The kit reports through its events, as the main window's handlers expect.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/AppVersion.h"

class TSettingsFile;

struct TWebUpdateSettings {
  std::string DescriptionAddress;     // [Web Update] "Address"
  std::string ConnectionTestAddress;  // [Web Update] "Connection Test Address"
  std::string PublicKey;              // [Web Update] "Public Key", 64 hex digits
  long TimeoutSeconds = 15;
  // Seconds each transfer of the check (the connection test, the
  // description) may take in all: a server that trickles never holds it.
  long CheckTimeLimitSeconds = 60;
};
TWebUpdateSettings ReadWebUpdateSettings(const TSettingsFile& settings);

// The update description, an INI text:
//   [Update]
//   Version=4.1.0.12        the offered version, dotted numbers
//   DateBuild=2026-11-30    shown to the user as it stands
//   File=setup-4.1.0.12.run the installer: an address, or a name beside the description
//   Signature=<128 hex>     Ed25519 signature of the installer's bytes
struct TUpdateDescription {
  std::string Version, DateBuild, File, Signature;
};
// Nothing, with the reason in error, when a field is missing or malformed.
std::optional<TUpdateDescription> ParseUpdateDescription(std::string_view text, std::string* error = nullptr);
// Whether the dotted version is above the running one (missing parts count 0).
bool IsNewerVersion(std::string_view offered, const TFileVersion& running);
// The installer's address: File itself when it is an http(s) address, else
// beside the description.
std::string InstallerAddress(const std::string& descriptionAddress, const std::string& file);
// The name the installer is stored under: the last part of its address, made safe.
std::string InstallerFileName(const std::string& address);
// Whether signatureHex is a valid signature of bytes by publicKeyHex.
bool VerifyUpdateSignature(std::span<const std::uint8_t> bytes, std::string_view signatureHex, std::string_view publicKeyHex);

// One HTTP(S) transfer; Status is the HTTP status, 0 when none came.
struct THttpResult {
  bool Ok = false;
  bool Aborted = false;
  long Status = 0;
  std::string Error;
  std::vector<std::uint8_t> Body;
};
// progress(done, total) returns false to abort; total is 0 while unknown.
using THttpProgress = std::function<bool(std::int64_t done, std::int64_t total)>;
// timeLimitSeconds bounds the whole transfer (0: no bound).
THttpResult HttpGet(const std::string& address, std::uint64_t maxBytes, long timeoutSeconds,
                    const THttpProgress& progress = {}, long timeLimitSeconds = 0);
// Whether the address answers at all (any HTTP status).
bool HttpAnswers(const std::string& address, long timeoutSeconds, const THttpProgress& progress = {},
                 long timeLimitSeconds = 0);

class TWebUpdateKit {
public:
  TWebUpdateKit(TWebUpdateSettings settings, TFileVersion running);

  std::function<void()> OnNotOnline;
  std::function<void()> OnNoUpdate;
  std::function<void(const std::string& version, const std::string& dateBuild)> OnUpdateAvailable;
  std::function<void()> OnDownloadAborted;
  std::function<void(const std::string& message, int status)> OnDownloadError;
  std::function<void(bool& runUpdate)> OnBeforeUpdate;
  std::function<void(const std::string& message)> OnUpdateError;
  THttpProgress Progress;
  // Asked during the connection test and the description's transfer (which
  // may run on a thread of their own: it must be safe to call there); true
  // ends them, and the check then raises no event.
  std::function<bool()> Cancelled;
  // Starts the verified installer; false when it could not be started.
  std::function<bool(const std::string& path)> Launch;

  // True when the description's address or the test site answers; else
  // OnNotOnline and false.
  bool TestConnection();
  // Reads the description: OnNoUpdate, OnUpdateAvailable or OnUpdateError.
  void Check();
  // The check in two steps, for a caller that keeps its window responsive:
  // Fetch does the transfers and raises no event (safe on a thread of its
  // own), Conclude raises the events of what Fetch found.
  void Fetch();
  void Conclude();
  void SetApplicationFolder(const std::string& folder) { applicationFolder_ = folder; }
  const std::string& ApplicationFolder() const { return applicationFolder_; }
  // Fetches the offered installer into folder, checks its signature, stores
  // it and raises OnBeforeUpdate; starts it when the handler agrees.
  void Download(const std::string& folder);

private:
  bool Going() const;
  bool Online() const;
  void FetchDescription();

  TWebUpdateSettings settings_;
  TFileVersion running_;
  std::optional<TUpdateDescription> offered_;
  // What Fetch found: not online, the description's transfer, its text.
  bool fetchedOnline_ = false, fetchedCancelled_ = false;
  THttpResult fetched_;
  std::string applicationFolder_;
};

// Starts an installer as a process of its own, not waited for.
bool LaunchDetached(const std::string& path);

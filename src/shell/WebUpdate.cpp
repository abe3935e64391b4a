/*
 * Checks a web server for a newer version and, on request, fetches, verifies and starts its
 * installer. A check has two halves: the transfers leave their result in the fetched fields, and
 * Conclude turns that into at most one event and, for a newer version, fills offered_. Download
 * works from offered_, so it does nothing until a check has found something. The installer stays
 * in memory until its signature has been verified. The fetched fields have no lock, so Conclude
 * must wait until Fetch has returned.
 */
#include "shell/WebUpdate.h"

#include <curl/curl.h>
#include <nettle/eddsa.h>
#include <spawn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/Files.h"
#include "platform/IniFile.h"
#include "settings/SettingsFile.h"

// POSIX leaves this declaration to the program; LaunchDetached passes it on so that the installer
// inherits the environment.
extern char** environ;

namespace {

// The description is a few lines; the installer a few hundred megabytes at most.
constexpr std::uint64_t MaxDescriptionBytes = 64 * 1024;
// Shifted as a 64-bit value, since 2 << 30 is 2147483648, one more than a 32-bit int holds.
constexpr std::uint64_t MaxInstallerBytes = std::uint64_t(2) << 30;

// Two digits make a byte, high half first: "4F" gives 4 and 15, so 79. An odd length or a foreign
// character gives nothing, but empty text gives an empty vector, so callers check the size as
// well.
std::optional<std::vector<std::uint8_t>> WebUpdateHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(hex.size() / 2);
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(std::uint8_t(hi << 4 | lo));
  }
  return out;
}

std::string WebUpdateTrim(std::string s) {
  auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
  // base() points just past the last non-blank character, so only the trailing blanks go.
  s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
  return s;
}

bool IsHttpAddress(std::string_view a) {
  // Only the address is lowered, so p must be given in lower case.
  auto starts = [&a](std::string_view p) {
    if (a.size() < p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != p[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

struct TCurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// Both libcurl callbacks reach this through their user pointer, so it must outlive the transfer.
// The two flags record which callback stopped it.
struct TCurlTransfer {
  std::vector<std::uint8_t>* Body = nullptr;
  std::uint64_t Max = 0;
  bool TooLarge = false;
  const THttpProgress* Progress = nullptr;
  bool Aborted = false;
};

std::size_t WebUpdateWrite(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<TCurlTransfer*>(user);
  const std::size_t n = size * count;
  // Tested before appending, so the body never grows past Max; exactly Max bytes still fit.
  // Returning less than n makes libcurl end the transfer with an error.
  if (t->Body->size() + n > t->Max) {
    t->TooLarge = true;
    return 0;
  }
  t->Body->insert(t->Body->end(), data, data + n);
  return n;
}

int WebUpdateProgress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
  auto* t = static_cast<TCurlTransfer*>(user);
  // An empty function counts as consent to go on. libcurl also calls this while no data moves, so
  // a cancel is noticed on a silent connection; a nonzero result ends the transfer.
  if (t->Progress && *t->Progress && !(*t->Progress)(std::int64_t(done), std::int64_t(total))) {
    t->Aborted = true;
    return 1;
  }
  return 0;
}

// http and https only, also after a redirection; peers are verified (the default).
void WebUpdateCommonOptions(CURL* c, const std::string& address, long timeoutSeconds, long timeLimitSeconds) {
  // Zero means no limit to libcurl, and a negative limit is raised to that.
  curl_easy_setopt(c, CURLOPT_TIMEOUT, std::max(timeLimitSeconds, 0L));
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  // Keeps libcurl from using signals for its timeouts, which matters because Fetch may run on a
  // thread of its own.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
  // Together with the next option this ends a transfer that stays below one byte a second for
  // timeoutSeconds, even when no total limit is set.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);
}

}  // namespace

TWebUpdateSettings ReadWebUpdateSettings(const TSettingsFile& settings) {
  TWebUpdateSettings s;
  s.DescriptionAddress = settings.Text("Web Update", "Address");
  s.ConnectionTestAddress = settings.Text("Web Update", "Connection Test Address");
  s.PublicKey = settings.Text("Web Update", "Public Key");
  return s;
}

// Fields are trimmed before they are tested, so stray blanks around a value do no harm. The first
// failing field decides the message, and DateBuild is not tested because it is only shown.
std::optional<TUpdateDescription> ParseUpdateDescription(std::string_view text, std::string* error) {
  TIniFile ini;
  ini.LoadFromString(text);
  TUpdateDescription d;
  d.Version = WebUpdateTrim(ini.ReadString("Update", "Version"));
  d.DateBuild = WebUpdateTrim(ini.ReadString("Update", "DateBuild"));
  d.File = WebUpdateTrim(ini.ReadString("Update", "File"));
  d.Signature = WebUpdateTrim(ini.ReadString("Update", "Signature"));
  auto fail = [error](const std::string& why) -> std::optional<TUpdateDescription> {
    if (error) *error = why;
    return std::nullopt;
  };
  const bool dotted = !d.Version.empty() && std::all_of(d.Version.begin(), d.Version.end(), [](char c) {
    return c == '.' || (c >= '0' && c <= '9');
  });
  if (!dotted) return fail("the update description has no valid version");
  if (d.File.empty()) return fail("the update description names no file");
  // The size test comes first: 64 signature bytes need 128 digits, and decoding then finds any
  // character that is not hexadecimal.
  if (d.Signature.size() != 2 * ED25519_SIGNATURE_SIZE || !WebUpdateHex(d.Signature))
    return fail("the update description has no valid signature");
  return d;
}

bool IsNewerVersion(std::string_view offered, const TFileVersion& running) {
  const long have[4] = {running.Major, running.Minor, running.Release, running.Build};
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    long part = 0;
    while (at < offered.size() && offered[at] != '.') {
      // The cap keeps a very long run of digits from overflowing a 64-bit long.
      part = std::min(part * 10 + (offered[at] - '0'), 1000000000L);
      ++at;
    }
    // Steps over the dot. At the end of the text it stays put, so the remaining parts read as 0
    // and "4.1" equals 4.1.0.0.
    if (at < offered.size()) ++at;
    if (part != have[i]) return part > have[i];
  }
  return false;
}

std::string InstallerAddress(const std::string& descriptionAddress, const std::string& file) {
  if (IsHttpAddress(file)) return file;
  // The query goes first, or a slash inside it would be taken for the end of the folder. With file
  // "setup.run", "a/update.ini?v=2" becomes "a/setup.run".
  const auto query = descriptionAddress.find_first_of("?#");
  const std::string base = descriptionAddress.substr(0, query);
  const auto slash = base.rfind('/');
  return (slash == std::string::npos ? base + "/" : base.substr(0, slash + 1)) + file;
}

std::string InstallerFileName(const std::string& address) {
  std::string path = address.substr(0, address.find_first_of("?#"));
  std::string name = SanitizeFileName(ExtractFileName(path));
  // An address ending in a slash has no last part, so a fixed name stands in.
  if (name.empty() || name == "." || name == "_") name = "update";
  return name;
}

bool VerifyUpdateSignature(std::span<const std::uint8_t> bytes, std::string_view signatureHex, std::string_view publicKeyHex) {
  const auto key = WebUpdateHex(publicKeyHex);
  const auto signature = WebUpdateHex(signatureHex);
  // The nettle call takes bare pointers and reads fixed lengths, 32 bytes of key and 64 of
  // signature, so both sizes must be right before it runs.
  if (!key || key->size() != ED25519_KEY_SIZE || !signature || signature->size() != ED25519_SIGNATURE_SIZE) return false;
  return ed25519_sha512_verify(key->data(), bytes.size(), bytes.data(), signature->data()) == 1;
}

THttpResult HttpGet(const std::string& address, std::uint64_t maxBytes, long timeoutSeconds, const THttpProgress& progress,
                    long timeLimitSeconds) {
  THttpResult r;
  std::unique_ptr<CURL, TCurlFree> c(curl_easy_init());
  if (!c) {
    r.Error = "no transfer could be set up";
    return r;
  }
  TCurlTransfer t;
  t.Body = &r.Body;
  t.Max = maxBytes;
  t.Progress = &progress;
  char errors[CURL_ERROR_SIZE] = {};
  WebUpdateCommonOptions(c.get(), address, timeoutSeconds, timeLimitSeconds);
  curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, WebUpdateWrite);
  curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &t);
  // libcurl leaves the progress callback uncalled unless this is switched off, and cancelling
  // depends on it.
  curl_easy_setopt(c.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c.get(), CURLOPT_XFERINFOFUNCTION, WebUpdateProgress);
  curl_easy_setopt(c.get(), CURLOPT_XFERINFODATA, &t);
  const CURLcode code = curl_easy_perform(c.get());
  curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &r.Status);
  r.Aborted = t.Aborted;
  // Tested before the curl code, which would report the refused write only as a general write
  // error.
  if (t.TooLarge) {
    r.Error = address + " is larger than expected";
  } else if (code != CURLE_OK) {
    r.Error = errors[0] ? std::string(errors) : std::string(curl_easy_strerror(code));
  } else if (r.Status >= 400) {
    r.Error = address + ": HTTP " + std::to_string(r.Status);
  } else {
    r.Ok = true;
  }
  // A partial body or a server's error page never reaches the caller.
  if (!r.Ok) r.Body.clear();
  return r;
}

bool HttpAnswers(const std::string& address, long timeoutSeconds, const THttpProgress& progress, long timeLimitSeconds) {
  if (address.empty()) return false;
  std::unique_ptr<CURL, TCurlFree> c(curl_easy_init());
  if (!c) return false;
  TCurlTransfer t;
  t.Progress = &progress;
  WebUpdateCommonOptions(c.get(), address, timeoutSeconds, timeLimitSeconds);
  // Asks for the headers alone, so no write callback is set and t.Body may stay null.
  curl_easy_setopt(c.get(), CURLOPT_NOBODY, 1L);
  curl_easy_setopt(c.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c.get(), CURLOPT_XFERINFOFUNCTION, WebUpdateProgress);
  curl_easy_setopt(c.get(), CURLOPT_XFERINFODATA, &t);
  // The HTTP status is not looked at: a 404 still shows that the server can be reached.
  return curl_easy_perform(c.get()) == CURLE_OK;
}

// True means that the process was created; how it ends is not watched. The path is both the
// program and its first argument.
bool LaunchDetached(const std::string& path) {
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0;
}

TWebUpdateKit::TWebUpdateKit(TWebUpdateSettings settings, TFileVersion running)
    : settings_(std::move(settings)), running_(running) {
  // Only a default: the owner may replace Launch before Download is called.
  Launch = LaunchDetached;
}

bool TWebUpdateKit::Going() const { return !(Cancelled && Cancelled()); }

bool TWebUpdateKit::Online() const {
  const THttpProgress going = [this](std::int64_t, std::int64_t) { return Going(); };
  // The test address is tried only when the first does not answer.
  return HttpAnswers(settings_.DescriptionAddress, settings_.TimeoutSeconds, going, settings_.CheckTimeLimitSeconds) ||
         HttpAnswers(settings_.ConnectionTestAddress, settings_.TimeoutSeconds, going, settings_.CheckTimeLimitSeconds);
}

void TWebUpdateKit::FetchDescription() {
  const THttpProgress going = [this](std::int64_t, std::int64_t) { return Going(); };
  fetched_ = HttpGet(settings_.DescriptionAddress, MaxDescriptionBytes, settings_.TimeoutSeconds, going,
                     settings_.CheckTimeLimitSeconds);
  // Going is asked again because a cancel may come after the last progress call.
  fetchedCancelled_ = fetched_.Aborted || !Going();
}

bool TWebUpdateKit::TestConnection() {
  if (Online()) return true;
  if (OnNotOnline && Going()) OnNotOnline();
  return false;
}

// Goes straight to the description without the connection test, so an unreachable server ends in
// OnUpdateError, not OnNotOnline.
void TWebUpdateKit::Check() {
  fetchedOnline_ = true;
  FetchDescription();
  Conclude();
}

void TWebUpdateKit::Fetch() {
  fetchedOnline_ = Online();
  // A cancel also makes Online return false. Recording it here lets Conclude stay silent instead
  // of reporting a lost connection.
  fetchedCancelled_ = !Going();
  if (fetchedOnline_ && !fetchedCancelled_) FetchDescription();
}

void TWebUpdateKit::Conclude() {
  // An earlier offer is dropped first, so Download cannot act on it after a check that fails, is
  // cancelled or finds nothing newer.
  offered_.reset();
  if (fetchedCancelled_) return;
  if (!fetchedOnline_) {
    if (OnNotOnline) OnNotOnline();
    return;
  }
  const THttpResult& r = fetched_;
  if (!r.Ok) {
    if (OnUpdateError) OnUpdateError(r.Error);
    return;
  }
  std::string error;
  auto d = ParseUpdateDescription(std::string_view(reinterpret_cast<const char*>(r.Body.data()), r.Body.size()), &error);
  if (!d) {
    if (OnUpdateError) OnUpdateError(error);
    return;
  }
  if (!IsNewerVersion(d->Version, running_)) {
    if (OnNoUpdate) OnNoUpdate();
    return;
  }
  // Stored before the event, so that the handler may call Download at once.
  offered_ = *d;
  if (OnUpdateAvailable) OnUpdateAvailable(d->Version, d->DateBuild);
}

void TWebUpdateKit::Download(const std::string& folder) {
  if (!offered_) return;
  // A copy keeps file and signature from the same description even if a Progress handler runs
  // another check meanwhile.
  const TUpdateDescription d = *offered_;
  const std::string address = InstallerAddress(settings_.DescriptionAddress, d.File);
  // No total time limit is passed, as a large installer may take long; a stalled transfer still
  // ends after TimeoutSeconds.
  const THttpResult r = HttpGet(address, MaxInstallerBytes, settings_.TimeoutSeconds, Progress);
  if (r.Aborted) {
    if (OnDownloadAborted) OnDownloadAborted();
    return;
  }
  if (!r.Ok) {
    if (OnDownloadError) OnDownloadError(r.Error, int(r.Status));
    return;
  }
  // Checked in memory, before a byte of it reaches the disk.
  if (!VerifyUpdateSignature(r.Body, d.Signature, settings_.PublicKey)) {
    if (OnUpdateError) OnUpdateError("the downloaded update " + InstallerFileName(address) + " is not signed by the maker");
    return;
  }
  const std::string path = IncludeTrailingSlash(folder) + InstallerFileName(address);
  // The owner needs execute permission, or the installer could not be started.
  if (!WriteFileAtomic(path, r.Body) || ::chmod(path.c_str(), S_IRWXU) != 0) {
    if (OnDownloadError) OnDownloadError(LastWriteError().empty() ? "unable to write " + path : LastWriteError(), 0);
    return;
  }
  // Starts as false, so without a handler that agrees the installer is stored but not started.
  bool run = false;
  if (OnBeforeUpdate) OnBeforeUpdate(run);
  if (run && (!Launch || !Launch(path)) && OnUpdateError) OnUpdateError("unable to start " + path);
}

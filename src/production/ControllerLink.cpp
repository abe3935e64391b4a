/*
 * Runs FTP transfers as blocking libcurl calls. Each one takes a fresh handle from
 * ControllerHandle, gives it an escaped URL and its own data callbacks, performs it, then folds
 * libcurl's code into 0, 1 or -1 through ControllerResult. During the call libcurl reads or writes
 * through the callbacks, polls for cancellation and passes the server's replies to CurlDebug. The
 * handle keeps pointers to the account, the TCurlCall and the data source or sink, so these must
 * stay in place until the transfer ends.
 */
#include "production/ControllerLink.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

// Built once, as a static inside ControllerHandle: C++ makes that initialisation thread-safe, and
// libcurl's global set-up has to precede the first handle.
struct TCurlGlobal {
  TCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// The source of an upload: File when it is set, otherwise Bytes from position At. At never passes
// the size of Bytes, so the subtraction in CurlReadUpload cannot wrap.
struct TCurlUpload {
  std::span<const std::uint8_t> Bytes;
  std::size_t At = 0;
  std::FILE* File = nullptr;
};

// Returning 0 tells libcurl that the data has ended. With 40000 bytes in memory and room for 16384
// a call, the results are 16384, 16384, 7232 and then 0.
std::size_t CurlReadUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* u = static_cast<TCurlUpload*>(user);
  const std::size_t want = size * count;
  if (u->File) return std::fread(buffer, 1, want, u->File);
  const std::size_t n = std::min(want, u->Bytes.size() - u->At);
  std::memcpy(buffer, u->Bytes.data() + u->At, n);
  u->At += n;
  return n;
}

// A count below the one offered, as on a full disk, makes libcurl stop with a write error, which
// ControllerResult turns into -1.
std::size_t CurlWriteFile(char* data, std::size_t size, std::size_t count, void* user) {
  return std::fwrite(data, 1, size * count, static_cast<std::FILE*>(user));
}

// Text kept up to a limit; a byte past it ends the transfer.
struct TCurlText {
  std::string Text;
  std::size_t Limit = 0;
  // Lets ListFiles tell an oversized listing from other write errors, since libcurl's code is the
  // same for both.
  bool TooLong = false;
};

std::size_t CurlWriteText(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<TCurlText*>(user);
  // Tested before appending, so Text never grows past Limit; a listing of exactly Limit bytes is
  // still accepted.
  if (t->Text.size() + size * count > t->Limit) {
    t->TooLong = true;
    return 0;
  }
  t->Text.append(data, size * count);
  return size * count;
}

// A non-zero answer aborts the transfer, and the result is then -1. An empty Cancelled counts as
// "go on". The question is asked on the thread that runs the transfer.
int CurlProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* a = static_cast<const TControllerAccount*>(user);
  return a->Cancelled && a->Cancelled() ? 1 : 0;
}

// The escaped URL of a path on the controller.
std::string ControllerUrl(CURL* c, const TControllerAccount& a, const std::string& path) {
  std::string url = "ftp://" + a.Host + ":" + std::to_string(a.Port);
  std::stringstream parts(path);
  std::string part;
  bool first = true;
  // Each part is escaped by itself, so the slashes stay separators while a space becomes %20. The
  // empty part before a leading slash is dropped: "/users/a b" gives "/users/a%20b", not
  // "//users/a%20b".
  while (std::getline(parts, part, '/')) {
    if (!first || !part.empty()) {
      char* e = curl_easy_escape(c, part.data(), int(part.size()));
      url += "/";
      url += e ? e : "";
      curl_free(e);
    }
    first = false;
  }
  // getline yields no empty part after a final slash, so it is put back here. libcurl needs it: a
  // URL that ends in a slash is listed as a folder, one without is fetched as a file.
  if (!path.empty() && path.back() == '/') url += "/";
  return url;
}

// The controller's last refusal (a 4xx or 5xx reply), kept to tell the user
// why a transfer failed: "550 No such file or directory." says more than
// the client's own text. Only the server's lines are read, never what the
// client sent (the password among it).
int CurlDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  if (type != CURLINFO_HEADER_IN) return 0;
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // A later refusal overwrites an earlier one, so the last stays. "550 No such file" is kept, "226
  // Transfer complete" is not.
  if (line.size() >= 3 && (line[0] == '4' || line[0] == '5') && std::isdigit(static_cast<unsigned char>(line[1])))
    *static_cast<std::string*>(user) = line.substr(0, 200);
  return 0;
}

// libcurl holds the addresses of both members, so an object of this type must not move and must
// outlive its handle. The callers declare it before the handle, which is therefore destroyed
// first.
struct TCurlCall {
  char Errors[CURL_ERROR_SIZE] = {};
  std::string Refusal;
  // Joins both texts when both exist, the server's first and libcurl's in brackets. A refused
  // optional command, such as the TLS request, can leave text here although the transfer went
  // through, so success is judged by the result code alone.
  std::string Failure() const {
    if (Refusal.empty()) return Errors;
    return Errors[0] ? Refusal + " (" + Errors + ")" : Refusal;
  }
};

using TCurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// Sets what all transfers share. The callers pass an empty URL because ControllerUrl needs a
// handle for its escaping; they set the real one afterwards. libcurl copies the string options but
// keeps the pointer to the account. A null handle is returned when libcurl cannot make one.
TCurlHandle ControllerHandle(const TControllerAccount& a, const std::string& url, TCurlCall& call) {
  static TCurlGlobal global;
  TCurlHandle c(curl_easy_init(), &curl_easy_cleanup);
  if (!c) return c;
  CURL* h = c.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_USERNAME, a.User.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, a.Password.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, call.Errors);
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, CurlDebug);
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, &call.Refusal);
  // CurlDebug is called only in verbose mode; since it takes the output, nothing reaches stderr.
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  // Keeps libcurl from using signals for its time-outs, which would disturb other threads of the
  // program.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, a.ConnectTimeout);
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, a.ConnectTimeout);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, a.LowSpeedBytes);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, a.LowSpeedSeconds);
  // A negative limit becomes 0, which libcurl takes as no limit.
  curl_easy_setopt(h, CURLOPT_TIMEOUT, std::max(a.TransferTimeLimit, 0L));
  // The controller speaks plain FTP; TLS is taken where the server offers it.
  curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
  // Despite its name this must be 0, or libcurl never calls CurlProgress and a transfer cannot be
  // cancelled.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, CurlProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &a);
  return c;
}

// Failures before the server took the login are "no connection".
int ControllerResult(CURLcode r, CURL* h) {
  if (r == CURLE_OK) return 0;
  switch (r) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_URL_MALFORMAT:
      return 1;
    case CURLE_OPERATION_TIMEDOUT: {
      // A time-out before the greeting and the login ends the connection step.
      curl_off_t started = 0;
      // Stays 0 until libcurl is ready to move data. The same code also reports a stall or the
      // overall time limit, so a transfer that breaks halfway gives -1 and not 1. The handle must
      // still be open for this question.
      curl_easy_getinfo(h, CURLINFO_PRETRANSFER_TIME_T, &started);
      return started == 0 ? 1 : -1;
    }
    default: return -1;
  }
}

}  // namespace

// Folder and name are joined as they are, so folder must end in a slash. The name is checked
// before any connection is made.
int TControllerLink::Upload(std::span<const std::uint8_t> bytes, const std::string& name, const std::string& folder) {
  error_.clear();
  if (name.empty() || !IsSafeControllerFileName(name)) {
    error_ = "The card name cannot be stored on the controller";
    return -1;
  }
  TCurlCall call;
  TCurlHandle c = ControllerHandle(account_, "", call);
  if (!c) return 1;
  const std::string url = ControllerUrl(c.get(), account_, folder + name);
  curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
  // Only a view of the caller's bytes, which must stay valid until curl_easy_perform returns.
  TCurlUpload u{bytes};
  curl_easy_setopt(c.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c.get(), CURLOPT_READFUNCTION, CurlReadUpload);
  curl_easy_setopt(c.get(), CURLOPT_READDATA, &u);
  // With the size known, libcurl can report an upload that ended short as an error.
  curl_easy_setopt(c.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
  const CURLcode r = curl_easy_perform(c.get());
  error_ = call.Failure();
  return ControllerResult(r, c.get());
}

int TControllerLink::UploadFile(const std::string& localFile, const std::string& name, const std::string& folder) {
  error_.clear();
  if (name.empty() || !IsSafeControllerFileName(name)) {
    error_ = "The card name cannot be stored on the controller";
    return -1;
  }
  std::FILE* f = std::fopen(localFile.c_str(), "rb");
  if (!f) {
    error_ = "The card file " + localFile + " cannot be read";
    return -1;
  }
  // Declared before the handle, so the file is closed after libcurl has let go of it.
  std::unique_ptr<std::FILE, decltype(&std::fclose)> guard(f, &std::fclose);
  TCurlCall call;
  TCurlHandle c = ControllerHandle(account_, "", call);
  if (!c) return 1;
  const std::string url = ControllerUrl(c.get(), account_, folder + name);
  curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
  TCurlUpload u;
  u.File = f;
  std::error_code ec;
  const auto size = std::filesystem::file_size(localFile, ec);
  curl_easy_setopt(c.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c.get(), CURLOPT_READFUNCTION, CurlReadUpload);
  curl_easy_setopt(c.get(), CURLOPT_READDATA, &u);
  // Without a known size the upload simply runs until fread returns 0.
  if (!ec) curl_easy_setopt(c.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
  const CURLcode r = curl_easy_perform(c.get());
  error_ = call.Failure();
  return ControllerResult(r, c.get());
}

int TControllerLink::Download(const std::string& remotePath, const std::string& localFile, bool resume) {
  error_.clear();
  std::error_code ec;
  const auto have = resume && std::filesystem::exists(localFile, ec) ? std::filesystem::file_size(localFile, ec) : 0;
  // The file is opened before connecting: a fresh download empties an existing file even if the
  // controller then cannot be reached. Appending keeps the bytes already there.
  std::FILE* f = std::fopen(localFile.c_str(), have > 0 ? "ab" : "wb");
  if (!f) {
    error_ = "The file " + localFile + " cannot be written";
    return -1;
  }
  std::unique_ptr<std::FILE, decltype(&std::fclose)> guard(f, &std::fclose);
  TCurlCall call;
  TCurlHandle c = ControllerHandle(account_, "", call);
  if (!c) return 1;
  const std::string url = ControllerUrl(c.get(), account_, remotePath);
  curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, CurlWriteFile);
  curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, f);
  // CurlWriteFile only appends, so the offset has to equal the present length: with 3000 bytes on
  // disk the controller is asked to start at byte 3000.
  if (have > 0) curl_easy_setopt(c.get(), CURLOPT_RESUME_FROM_LARGE, curl_off_t(have));
  const CURLcode r = curl_easy_perform(c.get());
  error_ = call.Failure();
  return ControllerResult(r, c.get());
}

int TControllerLink::ListFiles(bool details, std::vector<std::string>& list, const std::string& folder) {
  error_.clear();
  list.clear();
  TCurlCall call;
  TCurlHandle c = ControllerHandle(account_, "", call);
  if (!c) return 1;
  // An empty folder stays empty and lists the directory the login lands in.
  const std::string url = ControllerUrl(c.get(), account_, folder.empty() || folder.back() == '/' ? folder : folder + "/");
  curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
  TCurlText text;
  text.Limit = ControllerListingLimit;
  curl_easy_setopt(c.get(), CURLOPT_DIRLISTONLY, details ? 0L : 1L);
  curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, CurlWriteText);
  curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &text);
  const CURLcode r = curl_easy_perform(c.get());
  error_ = text.TooLong ? "The controller's listing is longer than " + std::to_string(ControllerListingLimit >> 20) + " MB" : call.Failure();
  // Checked ahead of ControllerResult because libcurl sees only a failed write here. The partial
  // text is dropped and list stays empty.
  if (text.TooLong) return -1;
  const int result = ControllerResult(r, c.get());
  if (result != 0) return result;
  std::stringstream lines(text.Text);
  std::string line;
  while (std::getline(lines, line)) {
    // FTP ends lines with CR LF and getline removes only the LF: "CARD1\r" becomes "CARD1".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) list.push_back(line);
  }
  return 0;
}

bool IsSafeControllerFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("/\\") != std::string::npos || name.find('\0') != std::string::npos) return false;
  // Refuses two dots anywhere, so "a..b" fails while "a.b" passes.
  if (name.find("..") != std::string::npos) return false;
  // A CR or LF in a name would split the FTP command line. Read as unsigned, bytes from 0x80 up
  // pass, so accented names are accepted; as signed chars they would be negative and refused.
  for (unsigned char ch : name)
    if (ch < 0x20) return false;
  return true;
}

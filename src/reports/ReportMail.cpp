// libcurl builds the MIME message and speaks SMTP. With a password the
// connection must be encrypted (SMTPS, or STARTTLS that the server offers):
// a server that answers without encryption never sees the login.
#include "reports/ReportMail.h"

#include <curl/curl.h>

#include <memory>

#include "platform/Files.h"
#include "settings/MailSettings.h"

namespace {

// Sends a plain-text mail with attachments over SMTP and reports the outcome as text, empty on
// success. SendSmtpMail checks server, addresses and files before it touches the network, then
// sets up one libcurl handle with envelope, headers and MIME parts and performs the transfer. The
// helpers prepare its input by splitting a typed recipient list, completing the server URL and
// encoding header texts. libcurl's global setup runs once, at the first mail that passes the
// checks.
struct TMailCurlGlobal {
  TMailCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Three bytes become four digits of six bits each; a remainder of one or two bytes is padded with
// "=". "M" (77) gives 19 and 16, hence "TQ==". The casts to uint8_t keep bytes from 0x80 up from
// being sign-extended into the neighbouring bits.
std::string MailBase64(const std::string& in) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = unsigned(std::uint8_t(in[i])) << 16 | unsigned(std::uint8_t(in[i + 1])) << 8 | std::uint8_t(in[i + 2]);
    out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
  }
  if (i + 1 == in.size()) {
    const unsigned v = unsigned(std::uint8_t(in[i])) << 16;
    out += {digits[v >> 18], digits[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const unsigned v = unsigned(std::uint8_t(in[i])) << 16 | unsigned(std::uint8_t(in[i + 1])) << 8;
    out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
  }
  return out;
}

// A header text: line ends cannot start a header of their own, and
// anything beyond ASCII goes as an encoded word.
std::string MailHeaderText(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  // Control characters other than tab also force the encoded form. The bytes are labelled UTF-8
  // without conversion, so the caller must pass UTF-8: "é" becomes "=?UTF-8?B?w6k=?=".
  bool ascii = true;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80 || (static_cast<unsigned char>(c) < 0x20 && c != '\t')) ascii = false;
  if (ascii) return text;
  return "=?UTF-8?B?" + MailBase64(text) + "?=";
}

struct TMailSlist {
  curl_slist* List = nullptr;
  ~TMailSlist() { curl_slist_free_all(List); }
  bool Add(const std::string& s) {
    // A failed append returns null and leaves the old list intact, so List is replaced only on
    // success and the destructor can still free what was gathered.
    curl_slist* next = curl_slist_append(List, s.c_str());
    if (!next) return false;
    List = next;
    return true;
  }
};

}  // namespace

TSmtpAccount SmtpAccountOf(const TMailSettings& settings) {
  TSmtpAccount a;
  a.Server = settings.Server;
  a.User = settings.Ident;
  a.Password = settings.Password;
  return a;
}

std::string SmtpUrl(const std::string& server) {
  if (server.rfind("smtp://", 0) == 0 || server.rfind("smtps://", 0) == 0) return server;
  return "smtp://" + server;
}

// A plausibility check, not the full mail grammar: exactly one "@" with text on both sides, and no
// blanks, control characters, brackets, quotes or separators. SendSmtpMail relies on this when it
// puts addresses unescaped between "<" and ">" and into header lines.
bool IsMailAddress(const std::string& address) {
  const std::size_t at = address.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.find('@', at + 1) != std::string::npos)
    return false;
  for (char c : address) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == '(' || c == ')' ||
        c == '[' || c == ']' || c == '\\')
      return false;
  }
  return true;
}

std::vector<std::string> SplitMailAddresses(const std::string& list) {
  std::vector<std::string> out;
  std::string part;
  auto flush = [&] {
    const std::size_t b = part.find_first_not_of(" \t");
    const std::size_t e = part.find_last_not_of(" \t");
    // Blank pieces are dropped, so "a@x; ;b@y," yields two addresses.
    if (b != std::string::npos) out.push_back(part.substr(b, e - b + 1));
    part.clear();
  };
  for (char c : list) {
    if (c == ',' || c == ';') flush();
    else part += c;
  }
  // The last address has no separator after it and would be lost without this call.
  flush();
  return out;
}

std::string SendSmtpMail(const TSmtpAccount& account, const TMailMessage& message) {
  if (account.Server.empty()) return "No mail server is set ([Internet] Server)";
  if (!IsMailAddress(message.From)) return "The sender address '" + message.From + "' is not a mail address";
  if (message.To.empty()) return "No recipient";
  for (const auto& to : message.To)
    if (!IsMailAddress(to)) return "The recipient '" + to + "' is not a mail address";
  for (const auto& file : message.Attachments)
    if (!FileExists(file)) return "The attachment " + file + " does not exist";

  // Must come before curl_easy_init; a function-local static is initialised once even when several
  // threads send.
  static TMailCurlGlobal global;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
  if (!handle) return "The mail library could not start";
  CURL* c = handle.get();
  char errors[CURL_ERROR_SIZE] = {};
  const std::string url = SmtpUrl(account.Server);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, account.TimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, account.TimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  if (!account.Password.empty()) {
    // The login travels encrypted or not at all.
    if (url.rfind("smtps://", 0) != 0) curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_USERNAME, account.User.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, account.Password.c_str());
  } else {
    // Without a password no login is set, not even the user name, and encryption is used if
    // offered but not required.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
  }
  const std::string from = "<" + message.From + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  // libcurl keeps pointers to these lists instead of copying them, so they must outlive
  // curl_easy_perform.
  TMailSlist recipients, headers;
  std::string toHeader = "To: ";
  for (std::size_t i = 0; i < message.To.size(); ++i) {
    if (!recipients.Add("<" + message.To[i] + ">")) return "Out of memory";
    toHeader += (i ? ", " : "") + message.To[i];
  }
  // These are the envelope recipients that the server delivers to; the To header only shows them
  // to the reader.
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.List);
  if (!headers.Add("From: " + message.From) || !headers.Add(toHeader) ||
      !headers.Add("Subject: " + MailHeaderText(message.Subject)))
    return "Out of memory";
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.List);

  std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(curl_mime_init(c), &curl_mime_free);
  if (!mime) return "Out of memory";
  curl_mimepart* body = curl_mime_addpart(mime.get());
  curl_mime_data(body, message.Body.c_str(), message.Body.size());
  curl_mime_type(body, "text/plain; charset=UTF-8");
  // Keeps accented letters and long lines within what SMTP servers that take only 7-bit text can
  // carry.
  curl_mime_encoder(body, "quoted-printable");
  for (const auto& file : message.Attachments) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    if (curl_mime_filedata(part, file.c_str()) != CURLE_OK) return "The attachment " + file + " cannot be read";
    // Replaces the name libcurl takes from the path, so that a name beyond ASCII travels as an
    // encoded word.
    curl_mime_filename(part, MailHeaderText(ExtractFileName(file)).c_str());
    curl_mime_type(part, "application/octet-stream");
    curl_mime_encoder(part, "base64");
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

  const CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) return {};
  // libcurl does not fill the error buffer for every failure; the general text of the code stands
  // in when it is empty.
  std::string why = errors[0] ? std::string(errors) : std::string(curl_easy_strerror(rc));
  if (rc == CURLE_USE_SSL_FAILED) why = "the server " + account.Server + " offers no encrypted connection for the login (" + why + ")";
  return "The mail could not be sent: " + why;
}

// The report e-mail: a message with the exported document attached, sent
// through the SMTP server of the mail settings. A password only ever travels
// over an encrypted connection, and it is never written to a log or a text
// the caller shows.
#pragma once

#include <string>
#include <vector>

struct TMailSettings;

struct TMailMessage {
  std::string From;
  std::vector<std::string> To;
  std::string Subject;
  std::string Body;
  // Files sent as attachments under their own names.
  std::vector<std::string> Attachments;
};

struct TSmtpAccount {
  // "host", "host:port" or a full "smtp://" or "smtps://" address.
  std::string Server;
  std::string User;
  std::string Password;
  long TimeoutSeconds = 30;
};

TSmtpAccount SmtpAccountOf(const TMailSettings& settings);
// The server's address as libcurl takes it: "smtp://host" unless a scheme is given.
std::string SmtpUrl(const std::string& server);
// A plain address ("name@host"), nothing that could end a header or a command.
bool IsMailAddress(const std::string& address);
// "To: a@b, c@d" splits on commas and semicolons; empty parts dropped.
std::vector<std::string> SplitMailAddresses(const std::string& list);

// Sends the message; empty on success, else why it failed (the server's
// answer or the missing piece, never the password).
std::string SendSmtpMail(const TSmtpAccount& account, const TMailMessage& message);

// The report e-mail against a loopback SMTP server of the test's own; the
// message that arrives is parsed by Python's email package.
#include "reports/ReportMail.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "LoopbackSmtp.h"
#include "ReportsFixture.h"
#include "platform/Files.h"

namespace {

// Hands a raw message to Python and returns what it prints: one line with sender, recipients and
// subject, then a line for each part. Attachments are printed in hex, so their bytes can be
// compared as text. Errors go to the same output, which the failed check shows.
std::string ParseWithPython(const std::string& folder, const std::string& message) {
  const std::string mail = folder + "mail.eml", script = folder + "parse.py", out = folder + "parse.txt";
  // Binary mode keeps the line ends of the message as they arrived. The stream is a temporary, so
  // the file is closed at the end of the statement, before Python opens it.
  std::ofstream(mail, std::ios::binary) << message;
  std::ofstream(script) << "import sys, email, email.policy\n"
                           "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
                           "print(m['From'], '|', m['To'], '|', m['Subject'])\n"
                           "for p in m.iter_parts():\n"
                           "    if p.get_filename(): print(p.get_filename(), p.get_content().hex())\n"
                           "    else: print('body', p.get_content().strip())\n";
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  // The single quotes keep a path with spaces in one piece; a path with a single quote in it would
  // break the command.
  const std::string command = python + " '" + script + "' '" + mail + "' > '" + out + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadFileText(out).value_or("");
  return ReadFileText(out).value_or("");
}

TEST(ReportMail, SendsTheDocumentAsAnAttachmentToEveryRecipient) {
  TReportsFixture f;
  const std::string file = f.Folder + "Fiche de Démo.pdf";
  // The length is given because the data holds a zero byte: four characters of %PDF and the bytes
  // 00, 01 and ff make 7, the 255044460001ff expected below.
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view("%PDF\x00\x01\xff", 7)));
  TLoopbackSmtp server;
  TSmtpAccount account;
  account.Server = server.Server();
  account.User = "prenom.nom";
  TMailMessage m;
  m.From = "atelier@example.invalid";
  m.To = SplitMailAddresses("a@example.invalid; b@example.invalid");
  m.Subject = "Fiche technique été";
  m.Body = "Ci-joint la fiche.";
  m.Attachments = {file};
  // An empty result means success; otherwise it is the error text.
  EXPECT_EQ(SendSmtpMail(account, m), "");
  const std::string sent = server.Received();
  EXPECT_NE(sent.find("MAIL FROM:<atelier@example.invalid>"), std::string::npos) << sent;
  EXPECT_NE(sent.find("RCPT TO:<a@example.invalid>"), std::string::npos);
  EXPECT_NE(sent.find("RCPT TO:<b@example.invalid>"), std::string::npos);
  EXPECT_EQ(sent.find("AUTH"), std::string::npos) << "no password, no login";
  EXPECT_EQ(ParseWithPython(f.Folder, server.Data()),
            "atelier@example.invalid | a@example.invalid, b@example.invalid | Fiche technique été\n"
            "body Ci-joint la fiche.\n"
            "Fiche de Démo.pdf 255044460001ff\n");
}

TEST(ReportMail, APasswordNeverGoesOverAPlainConnection) {
  TReportsFixture f;
  TLoopbackSmtp server;
  TSmtpAccount account;
  account.Server = server.Server();
  account.User = "prenom.nom";
  account.Password = "pa55-word";
  account.TimeoutSeconds = 5;
  TMailMessage m;
  m.From = "atelier@example.invalid";
  m.To = {"a@example.invalid"};
  const std::string error = SendSmtpMail(account, m);
  EXPECT_NE(error.find("encrypted"), std::string::npos) << error;
  EXPECT_EQ(error.find("pa55"), std::string::npos);
  const std::string sent = server.Received();
  EXPECT_EQ(sent.find("AUTH"), std::string::npos) << sent;
  // The mail is not sent without the login either: the session ends before its first mail command.
  EXPECT_EQ(sent.find("MAIL FROM"), std::string::npos) << sent;
}

TEST(ReportMail, AddressesThatCouldEndACommandAreRefusedBeforeAnyConnection) {
  // The second address would close the angle bracket and add a recipient of its own with the next
  // line.
  struct {
    std::string address;
    bool ok;
  } cases[] = {{"a@b.invalid", true},          {"a@b.invalid>\r\nRCPT TO:<c@d", false}, {"a b@c", false},
               {"@b", false},                   {"a@", false},                            {"a@b@c", false},
               {"\"x\"@b", false},              {"<a@b>", false}};
  for (const auto& c : cases) EXPECT_EQ(IsMailAddress(c.address), c.ok) << c.address;
  TSmtpAccount account;
  // No server is needed: the error speaks of the address, not of a failed connection, which shows
  // that the check comes first.
  account.Server = "127.0.0.1:1";
  TMailMessage m;
  m.From = "a@b.invalid";
  m.To = {"x@y\r\nDATA"};
  EXPECT_NE(SendSmtpMail(account, m).find("not a mail address"), std::string::npos);
  // The scheme is added only where the address has none.
  EXPECT_EQ(SmtpUrl("mail.example.invalid:587"), "smtp://mail.example.invalid:587");
  EXPECT_EQ(SmtpUrl("smtps://mail.example.invalid"), "smtps://mail.example.invalid");
}

TEST(ReportMail, ASubjectCannotAddHeaders) {
  TReportsFixture f;
  TLoopbackSmtp server;
  TSmtpAccount account;
  account.Server = server.Server();
  TMailMessage m;
  m.From = "a@example.invalid";
  m.To = {"b@example.invalid"};
  m.Subject = "Fiche\r\nBcc: c@example.invalid";
  EXPECT_EQ(SendSmtpMail(account, m), "");
  const std::string data = server.Data();
  EXPECT_EQ(data.find("\r\nBcc:"), std::string::npos) << data;
  // CR and LF each become a space, hence the two before Bcc: the words stay in the subject's one
  // line and start no header.
  EXPECT_NE(data.find("Subject: Fiche  Bcc: c@example.invalid"), std::string::npos) << data;
}

}  // namespace

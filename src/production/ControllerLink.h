// The link to a jacquard controller's FTP server: a card sent into its
// folder, a card fetched back (resumed after a broken transfer), the folder
// listed. Every transfer opens and closes its own connection and answers
// 0 (done), 1 (no connection: unreachable, refused login, time-out before
// the server greeted) or -1 (the FTP operation failed).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

struct TControllerAccount {
  std::string Host;
  int Port = 21;
  std::string User;
  std::string Password;
  // Seconds to connect and greet, and the stall after which a transfer
  // that moves under LowSpeedBytes a second for LowSpeedSeconds gives up.
  long ConnectTimeout = 15;
  long LowSpeedBytes = 1;
  long LowSpeedSeconds = 30;
  // Seconds a whole transfer may take, connection included (0: no limit):
  // a peer that trickles never holds the link for good.
  long TransferTimeLimit = 600;
  // Asked while a transfer runs; true ends it (result -1).
  std::function<bool()> Cancelled;
};

inline constexpr const char* ControllerCardFolder = "/users/";
// A listing longer than this is refused (result -1): a controller's folder
// of cards lists in far less.
inline constexpr std::size_t ControllerListingLimit = 4u << 20;

class TControllerLink {
public:
  explicit TControllerLink(TControllerAccount account) : account_(std::move(account)) {}

  // "STOR " folder + name, from the start; never appends.
  int Upload(std::span<const std::uint8_t> bytes, const std::string& name, const std::string& folder = ControllerCardFolder);
  int UploadFile(const std::string& localFile, const std::string& name, const std::string& folder = ControllerCardFolder);
  // "RETR " remotePath into localFile; resume continues a file that an
  // earlier, broken transfer of the same path left.
  int Download(const std::string& remotePath, const std::string& localFile, bool resume = false);
  // "NLST" (names) or "LIST" (details) of the folder. The list holds the
  // listing after success and is empty after a failure, among them a
  // listing longer than ControllerListingLimit.
  int ListFiles(bool details, std::vector<std::string>& list, const std::string& folder = ControllerCardFolder);

  const TControllerAccount& Account() const { return account_; }
  // Why the last transfer failed: the controller's refusal ("550 ...") when
  // it gave one, else the client's own text; never holds the password.
  const std::string& LastError() const { return error_; }

private:
  TControllerAccount account_;
  std::string error_;
};

// A name from a listing that may become a local or remote file name: not
// empty, no folder separators, not "." or "..".
bool IsSafeControllerFileName(const std::string& name);

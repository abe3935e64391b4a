// The FTP account of the jacquard controller at an address ("host" or
// "host:port"): the user from the settings, the password kept by the
// secrets accessor (asked on first use). Shared by the card export and the
// card import; defined beside the export (CardFileExport.cpp).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "production/ControllerLink.h"

class QProgressDialog;
class QString;
class QWidget;
class TMainWindow;

// nullopt after its message for a bad address or a cancelled password.
std::optional<TControllerAccount> ControllerAccountFor(TMainWindow& form, const std::string& address);

// A window-modal progress with a Cancel for the transfers of one command:
// while it lives, the account's Cancelled keeps the windows painted and ends
// the transfer when Cancel is pressed. Made before the link, ended after it.
class TControllerProgress {
public:
  TControllerProgress(QWidget* parent, const QString& text, TControllerAccount& account);
  ~TControllerProgress();
  TControllerProgress(const TControllerProgress&) = delete;
  TControllerProgress& operator=(const TControllerProgress&) = delete;
  QProgressDialog& Dialog() { return *dialog_; }

private:
  std::unique_ptr<QProgressDialog> dialog_;
};

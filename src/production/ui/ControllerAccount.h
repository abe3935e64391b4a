// The FTP account of the jacquard controller at an address ("host" or
// "host:port"): the user from the settings, the password kept by the
// secrets accessor (asked on first use). Shared by the card export and the
// card import; defined beside the export (CardFileExport.cpp).
#pragma once

#include <optional>
#include <string>

#include "production/ControllerLink.h"

class TMainWindow;

// nullopt after its message for a bad address or a cancelled password.
std::optional<TControllerAccount> ControllerAccountFor(TMainWindow& form, const std::string& address);

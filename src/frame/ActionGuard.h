// The boundary of every command: whatever a handler throws ends that
// command and is shown in a message box with the translated text, and the
// program goes on.
#pragma once

#include <exception>
#include <functional>
#include <string>

class EWeaveError;

// The text the user sees for an error: the translated text of its key with
// the arguments put in ("%s"/"%d" in order, or "%1".."%9"; arguments left
// over follow after a space), else the error's own text.
std::string ErrorMessageText(const EWeaveError& e);
std::string ErrorMessageText(const std::exception_ptr& e);

// Runs a command; any exception is shown through UI() as an error message.
// Returns false when the command ended by an exception.
bool RunGuarded(const std::function<void()>& command);

/*
 * Turns exceptions into text for the user and stops them at the edge of a command. RunGuarded
 * catches whatever the command throws and hands it to ErrorMessageText, which prefers the
 * translated text of an EWeaveError's key and fills in its arguments through Substitute.
 */
#include "frame/ActionGuard.h"

#include "platform/Errors.h"
#include "platform/UserInterface.h"

namespace {

// Puts args into text: "%s", "%d" and "%u" in order, "%1".."%9" by number.
std::string Substitute(const std::string& text, const std::vector<std::string>& args) {
  std::string out;
  // Marks the arguments that found a place, so that the rest can be appended: "Cannot open %s"
  // with "a.fil" and "denied" gives "Cannot open a.fil denied".
  std::vector<bool> used(args.size(), false);
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 1 < text.size()) {
      char f = text[i + 1];
      if (f == '%') {
        out += '%';
        ++i;
        continue;
      }
      if ((f == 's' || f == 'd' || f == 'u') && next < args.size()) {
        used[next] = true;
        out += args[next++];
        ++i;
        continue;
      }
      if (f >= '1' && f <= '9' && std::size_t(f - '1') < args.size()) {
        used[std::size_t(f - '1')] = true;
        out += args[std::size_t(f - '1')];
        ++i;
        continue;
      }
    }
    out += c;
  }
  for (std::size_t k = 0; k < args.size(); ++k)
    if (!used[k] && !args[k].empty()) out += (out.empty() || out.back() == ' ' ? "" : " ") + args[k];
  return out;
}

}  // namespace

std::string ErrorMessageText(const EWeaveError& e) {
  if (!e.Key.empty()) {
    std::string text = LangText(e.Key);
    // A result that is empty or equal to the key counts as no translation, and the error's own
    // text is used.
    if (!text.empty() && text != e.Key) return Substitute(text, e.Args);
  }
  std::string what = e.what();
  return what.empty() ? e.Key : what;
}

std::string ErrorMessageText(const std::exception_ptr& e) {
  try {
    // Rethrowing is the way to get at the type behind an exception_ptr.
    std::rethrow_exception(e);
  } catch (const EWeaveError& w) {
    return ErrorMessageText(w);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "Unknown error";
  }
}

bool RunGuarded(const std::function<void()>& command) {
  try {
    command();
    return true;
  } catch (...) {
    std::string text = ErrorMessageText(std::current_exception());
    try {
      UI().ShowMessage(text, TMsgKind::Error);
    } catch (...) {
      // Showing the message must not take the program down with it.
    }
    return false;
  }
}

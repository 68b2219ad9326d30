// A text a user reads, kept in a form the window can show in the user's language.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace geolark {

// Either a plain value (a file name, a number, a text from the system) or a keyed text: a key of
// the language file's "Messages" section, its English text with %1, %2, ... and the arguments
// that fill them, each again plain or keyed. The core builds these; the window looks the keys up
// in the language file, and everything else uses the English text.
class UserText {
 public:
  UserText() = default;
  UserText(std::string plain) : plain_(std::move(plain)) {}  // NOLINT: a value is a text
  UserText(const char* plain) : plain_(plain) {}             // NOLINT: a value is a text
  UserText(const char* key, const char* english, std::vector<UserText> args = {})
      : key_(key), english_(english), args_(std::move(args)) {}

  // The key, or nullptr for a plain value.
  const char* Key() const { return key_; }
  const std::vector<UserText>& Args() const { return args_; }
  bool Empty() const { return !key_ && plain_.empty(); }

  // How a key is looked up: the text for `key`, whose English text is `english`.
  using Lookup = std::function<std::string(const char* key, const char* english)>;
  // The text with the arguments put in, each keyed text taken from `lookup`.
  std::string Text(const Lookup& lookup) const;
  // The English text with the arguments put in.
  std::string English() const;

 private:
  const char* key_ = nullptr;
  const char* english_ = nullptr;
  std::string plain_;
  std::vector<UserText> args_;
};

// `text` with %1, %2, ... (up to %9) replaced by `args` in order; other text stays as it is.
std::string FillArguments(std::string_view text, const std::vector<std::string>& args);

// Why a system call failed, for the errno values a user meets (a missing file, no permission, a
// full disk ...) as keyed texts; any other by the system's own text.
UserText SystemCause(int error);

}  // namespace geolark

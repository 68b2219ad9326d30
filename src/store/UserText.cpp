/*
 * Renders user messages. A keyed UserText looks up its pattern by key together with its English
 * default, renders its arguments in the same way, and fills %1 to %9 with them; an unkeyed one
 * holds plain text. SystemCause turns an errno value into such a message.
 */
#include "store/UserText.h"

#include <cerrno>
#include <cstring>

namespace geolark {

std::string UserText::Text(const Lookup& lookup) const {
  if (!key_) return plain_;
  std::vector<std::string> args;
  args.reserve(args_.size());
  // Arguments are rendered with the same lookup, so nested messages are translated as well.
  for (const UserText& arg : args_) args.push_back(arg.Text(lookup));
  return FillArguments(lookup(key_, english_), args);
}

std::string UserText::English() const {
  return Text([](const char*, const char* english) { return std::string(english); });
}

std::string FillArguments(std::string_view text, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(text[i + 1] - '1');
      if (n < args.size()) {
        out += args[n];
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

UserText SystemCause(int error) {
  // The English texts are the system's own, so that a message reads the same with or without a
  // language file.
  switch (error) {
    case ENOENT:
      return UserText("CauseNoSuchFile", "No such file or directory");
    case EACCES:
      return UserText("CausePermissionDenied", "Permission denied");
    case EPERM:
      return UserText("CauseNotPermitted", "Operation not permitted");
    case ENOSPC:
      return UserText("CauseDiskFull", "No space left on device");
    case EDQUOT:
      return UserText("CauseQuotaExceeded", "Disk quota exceeded");
    case EROFS:
      return UserText("CauseReadOnly", "Read-only file system");
    case EISDIR:
      return UserText("CauseIsFolder", "Is a directory");
    case ENOTDIR:
      return UserText("CauseNotFolder", "Not a directory");
    case EEXIST:
      return UserText("CauseExists", "File exists");
    case ENAMETOOLONG:
      return UserText("CauseNameTooLong", "File name too long");
    case ELOOP:
      return UserText("CauseTooManyLinks", "Too many levels of symbolic links");
    case EIO:
      return UserText("CauseInputOutput", "Input/output error");
    case EFBIG:
      return UserText("CauseFileTooLarge", "File too large");
    case ENOMEM:
      return UserText("CauseNoMemory", "Cannot allocate memory");
    case EMFILE:
      return UserText("CauseTooManyOpenFiles", "Too many open files");
    case EBUSY:
      return UserText("CauseBusy", "Device or resource busy");
    case ETXTBSY:
      return UserText("CauseTextBusy", "Text file busy");
    default:
      // Any other error becomes plain strerror text, which no language file translates.
      return UserText(std::string(std::strerror(error)));
  }
}

}  // namespace geolark

#include "terminal/password.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kivosql {

namespace {

constexpr const char* kVariable = "KIVO_PASSWORD";

/// Reads up to the end of the line. @return false when a signal came between.
bool readLine(int descriptor, std::string& line) {
  char byte = 0;
  ssize_t length = 0;
  while ((length = read(descriptor, &byte, 1)) == 1 && byte != '\n') line += byte;
  return length >= 0;
}

Password fromFile(const std::string& path) {
  // A named pipe would have it wait for a writer.
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return {"", "cannot read " + path + ": " + std::strerror(errno), false};
  Password password;
  struct stat status {};
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    password.fault = path + " is not a file";
  } else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    password.fault = "others have access to " + path + ", so it cannot hold a password: chmod 600 " + path;
  } else if (!readLine(file, password.text)) {
    password.fault = "cannot read " + path;
  } else if (!password.text.empty() && password.text.back() == '\r') {
    password.text.pop_back();
  }
  close(file);
  return password;
}

/// Wiped in place, where /proc shows the process's first environment.
Password fromEnvironment(char* value) {
  Password password{value, "", false};
  std::memset(value, 0, std::strlen(value));
  unsetenv(kVariable);
  return password;
}

/// The terminal without echo, and a handler that lets Ctrl-C end the reading, so that the echo comes back.
class SilentTerminal {
 public:
  explicit SilentTerminal(int terminal) : terminal_(terminal) {
    struct sigaction interrupt {};
    interrupt.sa_handler = [](int /*signal*/) {};
    sigaction(SIGINT, &interrupt, &before_);
    tcgetattr(terminal_, &mode_);
    termios silent = mode_;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(terminal_, TCSAFLUSH, &silent);
  }
  ~SilentTerminal() {
    tcsetattr(terminal_, TCSAFLUSH, &mode_);
    sigaction(SIGINT, &before_, nullptr);
    dprintf(terminal_, "\n");
  }
  SilentTerminal(const SilentTerminal&) = delete;
  SilentTerminal& operator=(const SilentTerminal&) = delete;

 private:
  int terminal_;
  termios mode_{};
  struct sigaction before_ {};
};

Password fromPrompt(int terminal, const std::string& user) {
  Password password;
  dprintf(terminal, "Password of %s: ", user.c_str());
  const SilentTerminal silent(terminal);
  password.interrupted = !readLine(terminal, password.text);
  return password;
}

constexpr const char* kPasswordParameters[] = {
    "password=", "passwd=", "passphrase=", "pwd=", "?pass=", "&pass=", ";pass="};

/// Of what stands between // and an @. Else it is hosts with their ports, and a path or parameters with an @ in them.
bool isUserAndPassword(std::string_view text) {
  for (std::size_t at = 0; (at = text.find_first_of("[:/?;", at)) != std::string_view::npos; ++at) {
    if (text[at] == '[') {
      at = std::min(text.find(']', at), text.size());  // an IPv6 address
      continue;
    }
    if (text[at] != ':') return false;
    const std::size_t end = std::min(text.find_first_not_of("0123456789", at + 1), text.size());
    if (end == text.size() || std::string_view(",/?;").find(text[end]) == std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

Password findPassword(const std::string& user, const std::string& file) {
  if (!file.empty()) return fromFile(file);
  if (char* value = std::getenv(kVariable); value != nullptr) return fromEnvironment(value);
  const int terminal = user.empty() ? -1 : open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (terminal < 0) return {};
  Password password = fromPrompt(terminal, user);
  close(terminal);
  return password;
}

bool holdsPassword(const std::string& url) {
  for (const char* parameter : kPasswordParameters) {
    if (strcasestr(url.c_str(), parameter) != nullptr) return true;
  }
  // kdb+'s host:port:user:password, Oracle's thin:user/password@host, else scheme://user:password@host.
  const auto begins = [&url](const char* with) { return url.rfind(with, 0) == 0; };
  if (begins("jdbc:q:") || begins("jdbc:kx:")) return std::count(url.begin(), url.end(), ':') > 4;
  const std::string credentials = url.substr(0, url.find('@'));
  if (credentials == url) return false;
  if (begins("jdbc:oracle:")) return credentials.find('/') != std::string::npos;
  const std::size_t user = credentials.find("//");
  return user != std::string::npos && isUserAndPassword(std::string_view(credentials).substr(user + 2));
}

}  // namespace kivosql

// The raw printer channel over lp, device files, TCP and files.
#include "reports/logic/raw_printer.h"

#include <fcntl.h>
#include <iconv.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "datastore/logic/paths.h"
#include "tables/codepage.h"

extern char** environ;

namespace orv::reports {

using tables::Result;
using tables::Status;

namespace {

std::string trim(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}

bool startsWithNoCase(std::string_view s, std::string_view p) {
  if (s.size() < p.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != p[i]) return false;
  return true;
}

bool validQueueName(const std::string& name) {
  if (name.empty() || name[0] == '-' || name.size() > 127) return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '@')) return false;
  return true;
}

std::string errnoText() { return std::strerror(errno); }

Status failed(const RawTarget& t, const std::string& why) {
  return Status::ioError("No se pudo enviar a la impresora " + t.text + ": " + why);
}

// Writes everything, waiting at most `timeout` for the descriptor to take more.
Status writeAll(int fd, std::string_view bytes, std::chrono::milliseconds timeout, const RawTarget& t) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    pollfd p{fd, POLLOUT, 0};
    const int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (r == 0) return failed(t, "no responde");
    if (r < 0) {
      if (errno == EINTR) continue;
      return failed(t, errnoText());
    }
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return failed(t, errnoText());
    }
    done += static_cast<std::size_t>(n);
  }
  return Status::ok();
}

Status sendToQueue(const RawTarget& t, std::string_view bytes) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return failed(t, errnoText());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  std::string dest = t.name;
  std::vector<char*> argv{const_cast<char*>("lp"),     const_cast<char*>("-d"), dest.data(),
                          const_cast<char*>("-o"),     const_cast<char*>("raw"), const_cast<char*>("-s"),
                          const_cast<char*>("-t"),     const_cast<char*>("Orvanex Desk"), const_cast<char*>("-"),
                          nullptr};
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, "lp", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[0]);
  if (err != 0) {
    ::close(pipeFds[1]);
    return failed(t, err == ENOENT ? std::string("no se encontró el programa lp del servicio de impresión")
                                   : std::string(std::strerror(err)));
  }
  // A reader that quits early must not end the program with SIGPIPE.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  Status st = writeAll(pipeFds[1], bytes, std::chrono::seconds(30), t);
  ::close(pipeFds[1]);
  ::sigaction(SIGPIPE, &previous, nullptr);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (!st) return st;
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0)
    return failed(t, "el servicio de impresión rechazó el trabajo (lp terminó con " +
                         std::to_string(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1) + ")");
  return Status::ok();
}

Status sendToDevice(const RawTarget& t, std::string_view bytes, std::chrono::milliseconds timeout) {
  const int fd = ::open(t.name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failed(t, errnoText());
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    ::close(fd);
    return failed(t, "no es un dispositivo");
  }
  Status s = writeAll(fd, bytes, timeout, t);
  ::close(fd);
  return s;
}

Status sendToNetwork(const RawTarget& t, std::string_view bytes, std::chrono::milliseconds timeout) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(t.port);
  const int gai = ::getaddrinfo(t.name.c_str(), port.c_str(), &hints, &found);
  if (gai != 0) return failed(t, ::gai_strerror(gai));
  Status last = failed(t, "no se pudo conectar");
  for (addrinfo* a = found; a; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
      int soError = 0;
      socklen_t len = sizeof soError;
      if (ready == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0) {
        r = 0;
      } else {
        r = -1;
        errno = ready == 0 ? ETIMEDOUT : (soError != 0 ? soError : EIO);
      }
    }
    if (r != 0) {
      last = failed(t, errnoText());
      ::close(fd);
      continue;
    }
    last = writeAll(fd, bytes, timeout, t);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    break;
  }
  ::freeaddrinfo(found);
  return last;
}

Status sendToFile(const RawTarget& t, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(t.file.parent_path(), ec);
  const int fd = ::open(t.file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return failed(t, errnoText());
  Status s = writeAll(fd, bytes, std::chrono::seconds(10), t);
  if (s && ::fsync(fd) != 0) s = failed(t, errnoText());
  ::close(fd);
  return s;
}

}  // namespace

Result<RawTarget> parseRawTarget(std::string_view raw, const std::filesystem::path& programDir) {
  RawTarget t;
  t.text = trim(raw);
  const std::string& text = t.text;
  if (text.empty()) return Status::invalid("No se indicó la impresora de recibos");
  if (startsWithNoCase(text, "archivo:")) {
    auto path = datastore::resolvePath(programDir, trim(text.substr(8)));
    if (!path || trim(text.substr(8)).empty())
      return Status::invalid("El archivo de impresión " + text + " debe quedar dentro de la carpeta del programa");
    t.kind = RawTarget::Kind::File;
    t.file = *path;
    return t;
  }
  if (text[0] == '/') {
    if (text.rfind("/dev/", 0) != 0 || text.find("..") != std::string::npos)
      return Status::invalid("El dispositivo de impresión " + text + " debe estar en /dev");
    t.kind = RawTarget::Kind::Device;
    t.name = text;
    return t;
  }
  std::string rest = text;
  const bool tcp = startsWithNoCase(rest, "tcp:");
  if (tcp) rest = rest.substr(4);
  const bool queue = startsWithNoCase(rest, "cola:");
  if (queue) rest = trim(rest.substr(5));
  const std::size_t colon = rest.rfind(':');
  if (!queue && (tcp || colon != std::string::npos)) {
    if (colon == std::string::npos || colon == 0) return Status::invalid("Falta el puerto en " + text);
    const std::string port = rest.substr(colon + 1);
    char* end = nullptr;
    const long p = std::strtol(port.c_str(), &end, 10);
    if (port.empty() || *end != '\0' || p < 1 || p > 65535) return Status::invalid("Puerto no válido en " + text);
    t.kind = RawTarget::Kind::Network;
    t.name = rest.substr(0, colon);
    if (t.name.size() > 2 && t.name.front() == '[' && t.name.back() == ']') t.name = t.name.substr(1, t.name.size() - 2);
    t.port = static_cast<int>(p);
    return t;
  }
  if (!validQueueName(rest)) return Status::invalid("Nombre de cola de impresión no válido: " + text);
  t.kind = RawTarget::Kind::Queue;
  t.name = rest;
  return t;
}

Status sendRaw(const RawTarget& target, std::string_view bytes, std::chrono::milliseconds timeout) {
  switch (target.kind) {
    case RawTarget::Kind::Queue: return sendToQueue(target, bytes);
    case RawTarget::Kind::Device: return sendToDevice(target, bytes, timeout);
    case RawTarget::Kind::Network: return sendToNetwork(target, bytes, timeout);
    case RawTarget::Kind::File: return sendToFile(target, bytes);
  }
  return Status::invalid("destino desconocido");
}

Result<std::string> encodeForPrinter(std::string_view utf8, std::string_view codepage) {
  std::string cp = trim(codepage);
  for (char& c : cp) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (cp.empty() || cp == "1252" || cp == "CP1252" || cp == "WINDOWS-1252") {
    auto bytes = tables::utf8ToCp1252(utf8);
    if (bytes) return *bytes;
    // A character 1252 lacks: each such character becomes "?".
    std::string out, bad;
    std::size_t i = 0;
    while (i < utf8.size()) {
      std::size_t len = 1;
      const auto c = static_cast<unsigned char>(utf8[i]);
      if (c >= 0xF0) len = 4;
      else if (c >= 0xE0) len = 3;
      else if (c >= 0xC0) len = 2;
      auto one = tables::utf8ToCp1252(utf8.substr(i, len));
      out += one ? *one : std::string("?");
      i += len;
    }
    return out;
  }
  if (cp == "UTF8" || cp == "UTF-8") return std::string(utf8);
  const char* name = cp == "850" ? "IBM850" : cp == "437" ? "IBM437" : nullptr;
  if (!name) return Status::invalid("Código de página no soportado: " + std::string(codepage));
  iconv_t conv = ::iconv_open(name, "UTF-8");
  if (conv == reinterpret_cast<iconv_t>(-1)) return Status::unsupported("Código de página no disponible: " + cp);
  std::string out;
  std::string in(utf8);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t r = ::iconv(conv, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A character the table lacks (or a broken sequence): "?" and go on.
      out += '?';
      std::size_t skip = 1;
      const auto c = static_cast<unsigned char>(*inPtr);
      if (c >= 0xF0) skip = 4;
      else if (c >= 0xE0) skip = 3;
      else if (c >= 0xC0) skip = 2;
      skip = std::min(skip, inLeft);
      inPtr += skip;
      inLeft -= skip;
    }
  }
  ::iconv_close(conv);
  return out;
}

}  // namespace orv::reports

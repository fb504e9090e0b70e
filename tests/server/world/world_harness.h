// Real world servers for the tests: tarnwick-server started on a port the system picks and
// stopped (or killed) from the test, a PostgreSQL cluster of the test's own on a Unix socket,
// and a small HTTP client.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarnwick::testing {

// An answer read whole.
struct HttpAnswer {
  int status = 0;  // 0: no answer (the connection failed or closed first)
  std::string headers;
  std::string body;
};

// Sends `request` (a whole HTTP/1.1 request) to 127.0.0.1:`port` and reads the answer until
// the server closes the connection, for `seconds` at most.
inline HttpAnswer httpExchange(std::uint16_t port, const std::string& request, int seconds = 60) {
  HttpAnswer answer;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return answer;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return answer;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::size_t sent = 0;
  std::string received;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    pollfd wait{fd, static_cast<short>(POLLIN | (sent < request.size() ? POLLOUT : 0)), 0};
    if (::poll(&wait, 1, static_cast<int>(left)) <= 0) break;
    if ((wait.revents & POLLOUT) && sent < request.size()) {
      const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    if (wait.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[65536];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  const std::size_t end = received.find("\r\n\r\n");
  if (received.rfind("HTTP/1.", 0) != 0 || end == std::string::npos) return answer;
  answer.status = std::atoi(received.c_str() + 9);
  answer.headers = received.substr(0, end);
  answer.body = received.substr(end + 4);
  return answer;
}

inline HttpAnswer get(std::uint16_t port, const std::string& target) {
  return httpExchange(
      port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

inline HttpAnswer post(std::uint16_t port, const std::string& target, const std::string& body) {
  return httpExchange(
      port, "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n" + body);
}

// A string field of a flat JSON answer, undone of its escapes; a number field as its text.
inline std::optional<std::string> jsonField(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return std::nullopt;
  std::size_t i = at + key.size() + 3;
  if (json[i] != '"') {
    const std::size_t end = json.find_first_of(",}]", i);
    return json.substr(i, end - i);
  }
  std::string text;
  for (++i; i < json.size() && json[i] != '"'; ++i) {
    if (json[i] != '\\') {
      text += json[i];
      continue;
    }
    const char escaped = json[++i];
    if (escaped == 'u') {
      const unsigned code = static_cast<unsigned>(std::stoul(json.substr(i + 1, 4), nullptr, 16));
      text += static_cast<char>(code);  // the server escapes only ASCII this way
      i += 4;
    } else {
      text += escaped == 'n' ? '\n' : escaped;
    }
  }
  return text;
}

// Runs a command and waits for it; its status, or -1.
inline int runCommand(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> copies(args);
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// tarnwick-server with `args`, listening on a port the system picks.
class RunningServer {
 public:
  explicit RunningServer(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> copies{TARNWICK_SERVER_BINARY, "--listen", "127.0.0.1:0"};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // Ready once it says where it serves (or gone, when it could not start).
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd wait{out[0], POLLIN, 0};
      if (::poll(&wait, 1, 1000) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const std::size_t at = said.find("http://127.0.0.1:");
    if (at == std::string::npos) {
      stop(SIGKILL);
      throw std::runtime_error("tarnwick-server did not start: " + said);
    }
    port_ = static_cast<std::uint16_t>(std::atoi(said.c_str() + at + 17));
  }
  ~RunningServer() { stop(SIGTERM); }
  RunningServer(const RunningServer&) = delete;
  RunningServer& operator=(const RunningServer&) = delete;

  std::uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  // Ends it by `signal` and waits for it to go; its exit status, or -1.
  int stop(int signal) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

// A PostgreSQL 15 cluster in a temporary folder, listening on a Unix socket there and on no
// TCP port; run as `nobody` when the test runs as root (initdb refuses root).
class PostgresCluster {
 public:
  static constexpr const char* Bin = "/usr/lib/postgresql/15/bin";

  static std::string missing() {
    for (const char* tool : {"initdb", "pg_ctl", "postgres"}) {
      if (::access((std::string(Bin) + "/" + tool).c_str(), X_OK) != 0)
        return std::string("PostgreSQL 15's ") + tool + " is not installed (postgresql-15)";
    }
    if (::geteuid() == 0 && ::access("/usr/sbin/runuser", X_OK) != 0)
      return "running as root without runuser to start PostgreSQL as another user";
    return "";
  }

  PostgresCluster() {
    data_ = folder_ / "data";
    if (::geteuid() == 0) {
      as_ = {"/usr/sbin/runuser", "-u", "nobody", "--"};
      if (runCommand({"chown", "nobody", folder_.path().string()}) != 0)
        throw std::runtime_error("cannot give the cluster's folder to nobody");
    }
    if (run({std::string(Bin) + "/initdb", "-D", data_.string(), "-A", "trust", "-U", "tarnwick",
             "-E", "UTF8", "--no-sync"}) != 0)
      throw std::runtime_error("initdb failed");
    start();
  }
  ~PostgresCluster() { stop(); }

  void start() {
    const std::string settings = "-c listen_addresses='' -k " + folder_.path().string();
    if (run({std::string(Bin) + "/pg_ctl", "-D", data_.string(), "-o", settings, "-l",
             (folder_ / "log").string(), "-w", "-t", "60", "start"}) != 0)
      throw std::runtime_error("pg_ctl start failed: " + readBytes(folder_ / "log"));
  }
  void stop() {
    run({std::string(Bin) + "/pg_ctl", "-D", data_.string(), "-m", "fast", "-w", "stop"});
  }

  // The libpq address of the cluster's database.
  std::string uri() const {
    std::string host;
    for (const char c : folder_.path().string())
      host += c == '/' ? std::string("%2F") : std::string(1, c);
    return "postgresql:///postgres?host=" + host + "&user=tarnwick";
  }

 private:
  int run(std::vector<std::string> args) {
    std::vector<std::string> whole(as_);
    whole.insert(whole.end(), args.begin(), args.end());
    return runCommand(whole);
  }

  TempDir folder_;
  std::filesystem::path data_;
  std::vector<std::string> as_;
};

}  // namespace tarnwick::testing

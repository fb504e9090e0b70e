// A FIFO and a thread that writes to it: a replay "file" that comes bit by bit, stalls or
// never ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace tarnwick::testing {

// Writes to the FIFO `path` from a thread of its own with `write`, which gets a function
// that sends bytes and says whether the reader still takes them. A reader that goes away
// ends the writing (EPIPE, with SIGPIPE ignored meanwhile); one that never comes, after
// 30 s.
class FifoWriter {
 public:
  using Send = std::function<bool(std::string_view)>;
  FifoWriter(const std::filesystem::path& path, std::function<void(const Send&)> write) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &savedPipe_);
    thread_ = std::thread([path, write = std::move(write)] {
      // Waits for a reader a while at most: a program that ended before it opened the FIFO
      // must not hold the test.
      int fd = -1;
      for (int attempt = 0; attempt < 3000 && fd < 0; ++attempt) {
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (fd < 0) return;
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      write([fd](std::string_view bytes) {
        while (!bytes.empty()) {
          const ssize_t n = ::write(fd, bytes.data(), bytes.size());
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) return false;
          bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
      });
      ::close(fd);
    });
  }
  ~FifoWriter() {
    if (thread_.joinable()) thread_.join();
    ::sigaction(SIGPIPE, &savedPipe_, nullptr);
  }

 private:
  std::thread thread_;
  struct sigaction savedPipe_ {};
};

}  // namespace tarnwick::testing

// tarnwick-server: the world hall of fame, on SQLite by default or PostgreSQL, with the page.
#include <signal.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "server/world_api.h"
#include "server/world_store.h"

namespace {

using namespace tarnwick::server;

// Printed on standard output for `--help` and on standard error after a bad command line. The
// defaults it quotes are written by hand, so a change to one in `Command` or `main` has to be made
// here too.
constexpr const char* Usage =
    "Usage: tarnwick-server [OPTION]...\n"
    "Serves the world hall of fame and the game's page.\n"
    "\n"
    "  --listen ADDR:PORT   where to listen (default 127.0.0.1:8080; [::1]:8080 for IPv6)\n"
    "  --db FILE            keep the table in SQLite file FILE (default ./tarnwick-world.db)\n"
    "  --database URI       keep it in PostgreSQL instead (postgresql://...)\n"
    "  --site DIR           serve the page's files from DIR (default ./build-web if there)\n"
    "  --threads N          requests served at once (default: the processors)\n"
    "  --runs-per-minute N  runs one address may send a minute (default 30)\n"
    "  --connections-per-address N  connections one address may hold (default 64)\n"
    "  --sessions-per-minute N  sessions one address may start a minute (default 60)\n"
    "  --session-grace N    seconds a seeded live run may come after its own playing\n"
    "                       time (default 60)\n"
    "  --help               show this and exit\n"
    "  --version            show the version and exit\n";

// What `parse` fills in. An empty `postgres` means the SQLite file is used, and a `settings.site`
// left unset lets `main` look for a built page.
struct Command {
  ServerSettings settings;
  std::string sqlite = "tarnwick-world.db";
  std::string postgres;
  bool help = false;
  bool version = false;
};

// Takes 1 to 999999. The digit test keeps out signs and spaces that `stoul` would accept, and the
// limit of six digits keeps it from overflowing. "0" is refused, though `value` has been set to 0
// by then.
bool readCount(const std::string& text, unsigned& value) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = static_cast<unsigned>(std::stoul(text));
  return value > 0;
}

// Splits at the last colon, so "[::1]:8080" gives host "[::1]" and port "8080". A bare "::1:8080"
// is refused, since its host part still holds a colon. `settings` is changed only when the whole
// text is good.
bool readListen(const std::string& text, ServerSettings& settings) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size()) return false;
  std::string host = text.substr(0, colon);
  // The address is kept without its brackets; `main` puts them back when it prints the URL.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  else if (host.find(':') != std::string::npos)
    return false;
  const std::string port = text.substr(colon + 1);
  // At most five digits reach `stoul`, so it cannot throw; 65536 to 99999 are caught by the range
  // test below. Port 0 passes.
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long number = std::stoul(port);
  if (number > 65535 || host.empty()) return false;
  settings.address = host;
  settings.port = static_cast<std::uint16_t>(number);
  return true;
}

// Reads options left to right, the last use of a repeated one winning. `--help` and `--version`
// only set flags, so a bad option after them still makes the whole command line fail.
bool parse(int argc, char** argv, Command& command) {
  bool sawDb = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      command.help = true;
      continue;
    }
    if (option == "--version") {
      command.version = true;
      continue;
    }
    // An unknown option in last place ends here too, because names are compared only once a value
    // has been taken; hence the message that covers both cases.
    if (i + 1 >= argc) {
      std::cerr << "tarnwick-server: \"" << option << "\" is not an option or needs a value\n";
      return false;
    }
    const std::string value = argv[++i];
    bool good = true;
    if (option == "--listen") {
      good = readListen(value, command.settings);
    } else if (option == "--db") {
      command.sqlite = value;
      sawDb = true;
    } else if (option == "--database") {
      // The prefix test also refuses an empty value, which would otherwise be taken to mean
      // SQLite.
      good = value.starts_with("postgresql://") || value.starts_with("postgres://");
      command.postgres = value;
    } else if (option == "--site") {
      command.settings.site = value;
    } else if (option == "--threads") {
      good = readCount(value, command.settings.threads);
    } else if (option == "--runs-per-minute") {
      good = readCount(value, command.settings.runsPerMinute);
    } else if (option == "--connections-per-address") {
      good = readCount(value, command.settings.connectionsPerAddress);
    } else if (option == "--sessions-per-minute") {
      good = readCount(value, command.settings.sessionsPerMinute);
    } else if (option == "--session-grace") {
      unsigned grace = 0;
      // Zero is a valid grace but `readCount` refuses it, so it is tested first and `grace` keeps
      // its 0.
      good = value == "0" || readCount(value, grace);
      command.settings.live.graceSeconds = grace;
    } else {
      std::cerr << "tarnwick-server: unknown option \"" << option << "\"\n";
      return false;
    }
    if (!good) {
      std::cerr << "tarnwick-server: \"" << value << "\" is not a value for " << option << "\n";
      return false;
    }
  }
  // `sqlite` has a default, so its value cannot tell whether `--db` was given; `sawDb` can.
  if (sawDb && !command.postgres.empty()) {
    std::cerr << "tarnwick-server: \"--db\" and \"--database\" name two stores; give one\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Command command;
  // `hardware_concurrency` may return 0 when the count is unknown. Set before parsing, so that
  // `--threads` replaces it.
  command.settings.threads = std::max(1u, std::thread::hardware_concurrency());
  if (!parse(argc, argv, command)) {
    std::cerr << Usage;
    return 2;
  }
  if (command.help) {
    std::cout << Usage;
    return 0;
  }
  if (command.version) {
    std::cout << "tarnwick-server " << TARNWICK_VERSION << "\n";
    return 0;
  }
  if (!command.settings.site) {
    // With an error code passed in, a folder that cannot be examined counts as absent instead of
    // throwing.
    std::error_code error;
    if (std::filesystem::is_directory("build-web", error)) command.settings.site = "build-web";
  }
  // A client that goes away mid-answer is the server's business, not a reason to end.
  signal(SIGPIPE, SIG_IGN);
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  // Blocked before the server's threads start, so that only the wait below takes them.
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  try {
    std::unique_ptr<WorldStore> store =
        command.postgres.empty()
            ? openSqliteStore(command.sqlite)
            : openPostgresStore(command.postgres, static_cast<int>(command.settings.threads));
    // Declared after the store it uses, so it is destroyed first, on a normal stop and on an
    // exception alike.
    WorldServer server(command.settings, *store);
    const std::string host = command.settings.address.find(':') != std::string::npos
                                 ? "[" + command.settings.address + "]"
                                 : command.settings.address;
    std::cout << "tarnwick-server: serving http://" << host << ":" << server.port() << "/ from "
              << (command.postgres.empty() ? "\"" + command.sqlite + "\"" : "PostgreSQL")
              << std::endl;
    int signal = 0;
    // Holds the main thread until one of the three blocked signals arrives; leaving the block then
    // takes down the server and the store in that order.
    sigwait(&ending, &signal);
    std::cout << "tarnwick-server: stopping (" << strsignal(signal) << ")" << std::endl;
  } catch (const std::exception& error) {
    std::cerr << "tarnwick-server: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

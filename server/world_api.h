// The world table over HTTP (libmicrohttpd): the API of server/README.md, the table as a page,
// and the game's page from a folder. Holds nothing between requests but limits per address.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "server/live_check.h"
#include "server/run_verifier.h"
#include "server/world_store.h"

namespace tarnwick::server {

struct ServerSettings {
  std::string address = "127.0.0.1";          // an IPv4 or IPv6 address to listen on
  std::uint16_t port = 8080;                  // 0: one the system picks
  std::optional<std::filesystem::path> site;  // the page's files
  unsigned threads = 4;
  unsigned connections = 1024;          // at once, in all
  unsigned connectionsPerAddress = 64;  // at once, from one address
  unsigned runsPerMinute = 30;          // sent from one address
  unsigned sessionsPerMinute = 60;      // started from one address
  LiveRules live;                       // what makes a run with a session seeded live
  unsigned idleSeconds = 10;            // a connection that sends nothing for this long closes
  unsigned requestSeconds = 30;         // a request's body must have come in this long
  RunBudget budget;
};

// The most of a run the server reads.
inline constexpr std::size_t LargestRun = 1024 * 1024;

class WorldServer {
 public:
  // Starts serving at once; throws std::runtime_error saying why it cannot.
  WorldServer(const ServerSettings& settings, WorldStore& store);
  ~WorldServer();
  WorldServer(const WorldServer&) = delete;
  WorldServer& operator=(const WorldServer&) = delete;

  // The port it listens on (the one picked, for port 0).
  std::uint16_t port() const;

  class Handler;

 private:
  std::unique_ptr<Handler> handler_;
};

}  // namespace tarnwick::server

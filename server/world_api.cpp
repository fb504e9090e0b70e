// The world table's HTTP side: each request read within its limits, answered from the store.
#include "server/world_api.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

#include "console/number_format.h"
#include "replay/replay_deflate.h"
#include "replay/replay_file.h"
#include "replay/replay_link.h"
#include "server/world_text.h"

namespace tarnwick::server {

namespace {

using Clock = std::chrono::steady_clock;

// The media type defaults to JSON, so a brace return of just a status and a body is a JSON answer.
// Pages and plain text name their type as the third value.
struct Answer {
  Answer(unsigned status_, std::string body_, std::string type_ = "application/json")
      : status(status_), body(std::move(body_)), type(std::move(type_)) {}
  unsigned status;
  std::string body;
  std::string type;
};

// The reason is quoted by jsonString, so text that arrives at run time, such as a verdict's
// refusal, can be passed in as it is.
Answer jsonError(unsigned status, const std::string& why) {
  return {status, "{\"error\":" + jsonString(why) + "}\n"};
}

// The state of one request between the calls libmicrohttpd makes for it.
struct Request {
  // Set when the Request is made on the first call, before body bytes are handed over. It uses the
  // steady clock, so setting the system's time cannot stretch or cut the limit receiveRun measures
  // from it.
  Clock::time_point started = Clock::now();
  std::string body;
  bool refused = false;   // answered before its body came
  bool tooLarge = false;  // its body outgrew the limit
};

// The result is the key the per-address allowances are counted under. Connections whose address is
// not known all get "?" and so share one allowance.
std::string clientAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr == nullptr) return "?";
  const sockaddr* address = info->client_addr;
  char host[NI_MAXHOST] = "?";
  // getnameinfo needs the size of the structure that matches the family, and the two families
  // differ in size.
  const socklen_t length =
      address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  // NI_NUMERICHOST gives the digits of the address without a name lookup, which could hold up the
  // polling thread this runs on.
  getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
  return host;
}

// A whole decimal number from a query, within [low, high].
std::optional<std::int64_t> queryNumber(MHD_Connection* connection, const char* key,
                                        std::int64_t fallback, std::int64_t low,
                                        std::int64_t high) {
  // A missing key and an empty value such as "?limit=" both give the fallback, which is returned
  // without a range check. A value that is present but bad gives nullopt, which callers turn into
  // a 400.
  const char* text = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, key);
  if (text == nullptr || *text == '\0') return fallback;
  std::int64_t value = 0;
  for (const char* c = text; *c; ++c) {
    // Testing the value before it grows keeps the multiplication from overflowing however long the
    // text is. With high = 100, "99999" goes 9, 99, 999 and is refused at the fourth digit. "1000"
    // gets through the loop, because 100 is not above 100, and is caught by the check after it.
    if (*c < '0' || *c > '9' || value > high) return std::nullopt;
    value = value * 10 + (*c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// An id from a path: digits only, at least one.
std::optional<std::int64_t> pathId(std::string_view text) {
  // Eighteen digits stay below the largest 64-bit signed value, which has nineteen, so the loop
  // needs no overflow test. Leading zeros are accepted: "007" is 7.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// These are the words shown in answers and on the page, not the ones a query accepts: a run listed
// as "seeded live" is asked for with ?kind=live, which kindQuery spells.
const char* kindName(bool live) { return live ? "seeded live" : "verified"; }

// The wall clock in seconds since 1970: a session and a run may meet on different servers.
double wallSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A new session's token: 128 random bits in hex.
std::string newSessionToken() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from what it has until all 16 bytes are filled.
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Thrown as StoreUnavailable so that the handler in serve answers 503, as it does when the
      // store is down. No session is stored in that case.
      throw StoreUnavailable(std::string("no random bytes for a session: ") + std::strerror(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char Hex[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char byte : bytes) {
    // High half first, two characters a byte: 0xa7 becomes "a7", and 16 bytes make 32 characters.
    // Hex digits also let startSession put the token into JSON without escaping.
    token += Hex[byte >> 4];
    token += Hex[byte & 15];
  }
  return token;
}

// The kind a table asks for: ?kind=live or ?kind=verified, all without it.
std::optional<RunKind> queryKind(MHD_Connection* connection) {
  const char* text = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "kind");
  if (text == nullptr || *text == '\0') return RunKind::All;
  if (std::strcmp(text, "live") == 0) return RunKind::Live;
  if (std::strcmp(text, "verified") == 0) return RunKind::Verified;
  // An unknown word is an error for the caller to report, not a silent fall back to the whole
  // table.
  return std::nullopt;
}

// The reverse of queryKind. All gives an empty string, which queryKind reads as All again, so
// links built from this select the same table.
const char* kindQuery(RunKind kind) {
  switch (kind) {
    case RunKind::Live: return "live";
    case RunKind::Verified: return "verified";
    case RunKind::All: break;
  }
  return "";
}

// Used by both the table and the single-run answer, so a run looks the same in each. The name goes
// through jsonString because it is free text, while kindName returns fixed words that need no
// escaping.
std::string runJson(const StoredRun& run) {
  std::ostringstream out;
  out << "{\"id\":" << run.id << ",\"rank\":" << run.rank << ",\"name\":" << jsonString(run.name)
      << ",\"nameTyped\":" << (run.nameTyped ? "true" : "false")
      << ",\"score\":" << jsonNumber(run.score) << ",\"pits\":" << run.pits
      << ",\"depth\":" << run.depth << ",\"sentAt\":" << run.sentAt << ",\"kind\":\""
      << kindName(run.live) << "\"}";
  return out.str();
}

std::string utcTime(std::int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // gmtime_r fills a local structure. Plain gmtime shares one between threads, and several pool
  // threads may be building pages at once.
  gmtime_r(&when, &parts);
  char text[32];
  // Seconds are cut off, not rounded: 90061 gives "1970-01-02 01:01 UTC". With a four-digit year
  // the text is 20 characters, well within the buffer.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
  return text;
}

// The match is on the exact lower-case extension, so "A.PNG" counts as unknown. The type matters
// because sendFile also sends nosniff, which tells browsers not to work out a type of their own.
const char* contentType(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  if (extension == ".html") return "text/html; charset=utf-8";
  if (extension == ".js") return "text/javascript; charset=utf-8";
  if (extension == ".wasm") return "application/wasm";
  if (extension == ".css") return "text/css; charset=utf-8";
  if (extension == ".json") return "application/json";
  if (extension == ".webmanifest") return "application/manifest+json";
  if (extension == ".png") return "image/png";
  if (extension == ".svg") return "image/svg+xml";
  if (extension == ".ico") return "image/x-icon";
  if (extension == ".txt" || extension == ".replay") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace

// Owns the HTTP daemon and turns its callbacks into answers. The constructor prepares the
// settings, start() opens the port, and from then on the pool's threads enter through access,
// which leads to serve. State of one request lives in its Request, freed by completed. What
// requests share is the settings and site path, not changed after construction, the store, and the
// two allowance maps under their mutex.
class WorldServer::Handler {
 public:
  Handler(const ServerSettings& settings, WorldStore& store) : settings_(settings), store_(store) {
    // verifyRun is given only the budget, while whyNotLive is given the live rules. Copying the
    // pace makes both work from the same setting, whatever pace the caller had put in the budget.
    settings_.budget.pace = settings_.live.pace;
    if (settings_.site) {
      std::error_code error;
      // Resolved once, with links followed, because sendFile compares resolved file paths against
      // this prefix. A folder that does not exist stops the server at startup instead of giving
      // 404s later.
      site_ = std::filesystem::canonical(*settings_.site, error);
      if (error)
        throw std::runtime_error("cannot serve the page's folder \"" + settings_.site->string() +
                                 "\": " + error.message());
    }
  }

  ~Handler() {
    // Stopping the daemon ends its threads before the members are destroyed, so no callback can
    // touch a freed map or mutex. The pointer is null when start() threw or was not called.
    if (daemon_) MHD_stop_daemon(daemon_);
  }

  void start() {
    sockaddr_storage address{};
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL;
    if (settings_.address.find(':') != std::string::npos) {
      auto* six = reinterpret_cast<sockaddr_in6*>(&address);
      six->sin6_family = AF_INET6;
      six->sin6_port = htons(settings_.port);
      if (inet_pton(AF_INET6, settings_.address.c_str(), &six->sin6_addr) != 1)
        throw std::runtime_error("\"" + settings_.address + "\" is not an address to listen on");
      flags |= MHD_USE_IPv6;
    } else {
      auto* four = reinterpret_cast<sockaddr_in*>(&address);
      four->sin_family = AF_INET;
      four->sin_port = htons(settings_.port);
      if (inet_pton(AF_INET, settings_.address.c_str(), &four->sin_addr) != 1)
        throw std::runtime_error("\"" + settings_.address + "\" is not an address to listen on");
    }
    // The port argument is 0 because the address structure given with MHD_OPTION_SOCK_ADDR carries
    // the real one. The options are a variable argument list: each value must have exactly the
    // type the library expects, hence the cast and the unsigned suffixes, and MHD_OPTION_END must
    // close it.
    daemon_ = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &Handler::access, this, MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<sockaddr*>(&address), MHD_OPTION_THREAD_POOL_SIZE,
        settings_.threads > 0 ? settings_.threads : 1u, MHD_OPTION_CONNECTION_LIMIT,
        settings_.connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, settings_.connectionsPerAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, settings_.idleSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        static_cast<size_t>(64 * 1024), MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,
        MHD_OPTION_NOTIFY_COMPLETED, &Handler::completed, this, MHD_OPTION_END);
    if (daemon_ == nullptr)
      throw std::runtime_error("cannot listen on " + settings_.address + " port " +
                               std::to_string(settings_.port) + ": " + std::strerror(errno));
  }

  std::uint16_t port() const {
    // Asked of the daemon and not read from the settings, because with port 0 only the daemon
    // knows which port the system picked.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : 0;
  }

 private:
  // The library takes a plain function, so the handler travels as the closure pointer given to
  // MHD_start_daemon and the call is passed on to serve.
  static MHD_Result access(void* self, MHD_Connection* connection, const char* url,
                           const char* method, const char*, const char* upload, size_t* uploadSize,
                           void** state) {
    return static_cast<Handler*>(self)->serve(connection, url, method, upload, uploadSize, state);
  }

  static void completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    // The library calls this when a request ends, answered or broken off, which makes it the one
    // place that frees a Request. Deleting null does nothing, so a request that got no state is
    // fine too.
    delete static_cast<Request*>(*state);
    *state = nullptr;
  }

  static MHD_Result send(MHD_Connection* connection, const Answer& answer) {
    // The answer is usually a temporary that is gone before the bytes are sent, so the library
    // must take its own copy of the body.
    MHD_Response* response = MHD_create_response_from_buffer(
        answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, "Content-Type", answer.type.c_str());
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Cache-Control", "no-store");
    const MHD_Result queued = MHD_queue_response(connection, answer.status, response);
    // Drops only this function's reference. A queued response is kept by the library until it has
    // been sent, and one that could not be queued is freed here.
    MHD_destroy_response(response);
    return queued;
  }

  MHD_Result serve(MHD_Connection* connection, const char* url, const char* method,
                   const char* upload, size_t* uploadSize, void** state) {
    const std::string_view path(url);
    const bool post = std::strcmp(method, MHD_HTTP_METHOD_POST) == 0;
    // Taken out first because a run is the one request whose body is read. It keeps its own state
    // from call to call.
    if (post && path == "/api/runs") return receiveRun(connection, upload, uploadSize, state);
    const bool session = post && path == "/api/sessions";
    if (*state == nullptr) {
      // Other requests have no body to wait for: answered on their first call... after the
      // headers, with any body dropped.
      *state = new Request;
    }
    // Setting the size to zero tells the library the bytes were consumed. Without that it would
    // offer them again.
    if (*uploadSize != 0) {
      *uploadSize = 0;  // a body nobody asked for
      return MHD_YES;
    }
    // HEAD goes the same way as GET: the full answer is built, and the library sends the headers
    // without the body.
    const bool get = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0 ||
                     std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
    // The only POST that gets this far is the one for sessions. Other methods and other POST paths
    // get 405, before the path is looked at.
    if (!get && !session)
      return send(connection, jsonError(MHD_HTTP_METHOD_NOT_ALLOWED, "not allowed here"));
    try {
      if (session) return send(connection, startSession(connection));
      if (path == "/api/table") return send(connection, table(connection));
      if (path == "/table") return send(connection, tablePage(connection));
      // Order matters here: "/api/runs/" must be tried before the general "/api/" case, which
      // would answer it with 404. The numbers cut off the prefixes, 10 characters here and 7 for
      // "/watch/". What matches nothing is looked up as a file.
      if (path.starts_with("/api/runs/")) return send(connection, runInfo(path.substr(10)));
      if (path.starts_with("/watch/")) return send(connection, watch(path.substr(7)));
      if (path.starts_with("/api/"))
        return send(connection, jsonError(MHD_HTTP_NOT_FOUND, "no such thing"));
      return sendFile(connection, path);
    } catch (const StoreUnavailable& down) {
      return send(connection, jsonError(MHD_HTTP_SERVICE_UNAVAILABLE,
                                        "the world table cannot be reached; try again soon"));
    }
  }

  // POST /api/runs: the body read within its limit, then judged and stored.
  MHD_Result receiveRun(MHD_Connection* connection, const char* upload, size_t* uploadSize,
                        void** state) {
    if (*state == nullptr) {
      auto* request = new Request;
      *state = request;
      // Counted on the first call, before the length is looked at, so a run refused for its size
      // still uses up part of the allowance. Answering now spares reading the body.
      if (!takeRunAllowance(clientAddress(connection))) {
        request->refused = true;
        return send(connection, jsonError(MHD_HTTP_TOO_MANY_REQUESTS,
                                          "too many runs from this address; wait a minute"));
      }
      const char* length =
          MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
      // The limit on digits comes first so that atoll is given a number it can hold. A stated
      // length over LargestRun is refused before any body is read; a body sent without one is
      // measured as it arrives.
      if (length != nullptr &&
          (std::strlen(length) > 12 || std::atoll(length) > static_cast<long long>(LargestRun))) {
        request->refused = true;
        return send(connection, tooLarge());
      }
      return MHD_YES;
    }
    auto* request = static_cast<Request*>(*state);
    // The answer is already queued, so whatever still comes is consumed and a second answer is not
    // queued.
    if (request->refused) {
      *uploadSize = 0;
      return MHD_YES;
    }
    // Tested on each later call and measured from the first one, so a sender that trickles bytes
    // often enough to escape the idle timeout is still cut off after requestSeconds.
    if (Clock::now() - request->started > std::chrono::seconds(settings_.requestSeconds))
      return MHD_NO;  // a sender too slow: the connection closes
    if (*uploadSize != 0) {
      // A body of no stated length that outgrows the limit is dropped as it comes (the
      // answer can only follow its end, which the request's time limit brings soon enough).
      if (request->tooLarge || request->body.size() + *uploadSize > LargestRun) {
        // Swapping with an empty string gives the memory back at once, where clear() may keep the
        // capacity until the request ends.
        if (!request->tooLarge) std::string().swap(request->body);
        request->tooLarge = true;
      } else {
        request->body.append(upload, *uploadSize);
      }
      *uploadSize = 0;
      return MHD_YES;
    }
    if (request->tooLarge) return send(connection, tooLarge());
    try {
      // A call with no bytes after the first one means the body is complete. The arrival time is
      // read before judge starts, so the time spent verifying does not count against the player in
      // the live check.
      return send(connection, judge(connection, request->body, wallSeconds()));
    } catch (const StoreUnavailable&) {
      return send(connection, jsonError(MHD_HTTP_SERVICE_UNAVAILABLE,
                                        "the world table cannot be reached; try again soon"));
    }
  }

  static Answer tooLarge() {
    return jsonError(MHD_HTTP_CONTENT_TOO_LARGE,
                     "a run is at most " + std::to_string(LargestRun) + " bytes");
  }

  // POST /api/sessions: a session for a run about to begin, and the time of the server's
  // clock its timer reads count from.
  Answer startSession(MHD_Connection* connection) {
    // Sessions are counted in their own map, so starting them does not use up the address's
    // allowance for runs.
    if (!takeAllowance(sessionAllowances_, clientAddress(connection), settings_.sessionsPerMinute))
      return jsonError(MHD_HTTP_TOO_MANY_REQUESTS,
                       "too many sessions from this address; wait a minute");
    const std::string token = newSessionToken();
    // Read once, so the time stored with the session and the time told to the client are the same
    // moment, the client's rounded to milliseconds.
    const double now = wallSeconds();
    // Kept as long as a run may play (the budget's clock) and a day more.
    store_.addSession(token, now, now - settings_.budget.virtualSeconds - 86400.0);
    char serverTime[48];
    std::snprintf(serverTime, sizeof serverTime, "%.3f", now);
    return {MHD_HTTP_CREATED,
            "{\"session\":\"" + token + "\",\"serverTime\":" + serverTime + "}\n"};
  }

  // `arrivedAt`: when its body had come, in seconds since 1970.
  Answer judge(MHD_Connection* connection, const std::string& text, double arrivedAt) {
    std::optional<std::string> sentName;
    if (const char* name = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "name")) {
      // Checked before the run is verified, so a bad name is refused without that work. It is
      // refused even when the replay holds a typed name that would have been used instead.
      sentName = sentNameToCp437(name);
      if (!sentName)
        return jsonError(MHD_HTTP_BAD_REQUEST,
                         "the name is refused as the hall of fame refuses it (Redo from start)");
    }
    // Taken over the body exactly as received, so texts that differ in a single byte have
    // different hashes even if they play the same.
    const std::string hash = sha256Hex(text);
    const Verdict verdict = verifyRun(text, settings_.budget);
    if (!verdict.run) return jsonError(MHD_HTTP_UNPROCESSABLE_CONTENT, verdict.refusal);
    NewRun run;
    run.sha256 = hash;
    run.score = verdict.run->score;
    run.pits = verdict.run->pits;
    run.depth = verdict.run->depth;
    run.nameTyped = verdict.run->typedName.has_value();
    // A name typed in the replay wins over the one in the query, and with neither the name is
    // empty. Both are in CP437 until this point, and the store gets UTF-8.
    run.name = cp437NameToUtf8(verdict.run->typedName.value_or(sentName.value_or("")));
    run.sentAt = static_cast<std::int64_t>(std::time(nullptr));
    run.replay = text;
    run.session = verdict.session;
    // Handed over as a function because the session's time of issue is not known here: whoever
    // calls it supplies that. It captures this call's locals by reference, so it must not be
    // called after judge returns.
    run.whyNotLive = [&](double issuedAt) {
      return whyNotLive(verdict.pace, issuedAt, arrivedAt, settings_.live);
    };
    const Insertion stored = store_.insert(run);
    // A run already stored is answered with 409 and the id the store reports, so a client that
    // sends again after losing the first answer can still find its run.
    if (!stored.added) {
      return {MHD_HTTP_CONFLICT, "{\"error\":\"the same run was sent before\",\"id\":" +
                                     std::to_string(stored.id) + "}\n"};
    }
    return {MHD_HTTP_CREATED,
            "{\"id\":" + std::to_string(stored.id) + ",\"score\":" + jsonNumber(run.score) +
                ",\"name\":" + jsonString(run.name) + ",\"rank\":" + std::to_string(stored.rank) +
                ",\"pits\":" + std::to_string(run.pits) + ",\"depth\":" +
                std::to_string(run.depth) + ",\"kind\":\"" + kindName(stored.live) + "\"" +
                (stored.whyNotLive.empty() ? "" : ",\"notLive\":" + jsonString(stored.whyNotLive)) +
                "}\n"};
  }

  bool takeRunAllowance(const std::string& address) {
    return takeAllowance(allowances_, address, settings_.runsPerMinute);
  }

  // A count of zero marks an entry the map has just made, whose start time is not yet meaningful.
  struct Allowance {
    Clock::time_point started;
    unsigned count = 0;
  };
  using Allowances = std::map<std::string, Allowance>;

  // A fixed window a minute long per address; the map is swept of old windows as it grows.
  bool takeAllowance(Allowances& allowances, const std::string& address, unsigned perMinute) {
    const Clock::time_point now = Clock::now();
    // One lock for both maps, as pool threads may serve requests at the same time. It is held for
    // the sweep as well.
    std::lock_guard lock(allowanceMutex_);
    if (allowances.size() > 100'000) {
      // Only entries whose minute has passed are removed, and those would be started afresh on
      // their next use anyway, so sweeping does not give an address extra requests.
      std::erase_if(allowances, [&](const auto& entry) {
        return now - entry.second.started > std::chrono::minutes(1);
      });
      // When the sweep leaves the map still too large, requests are refused, those from addresses
      // already in it included, so that its memory stays bounded.
      if (allowances.size() > 100'000) return false;
    }
    Allowance& allowance = allowances[address];
    if (allowance.count == 0 || now - allowance.started > std::chrono::minutes(1)) {
      allowance.started = now;
      allowance.count = 0;
    }
    // Refused requests are counted too, but they do not move the start, so the wait does not grow.
    // With perMinute = 30 the 30th request passes and the 31st is refused until more than a minute
    // after the first.
    return ++allowance.count <= perMinute;
  }

  Answer table(MHD_Connection* connection) {
    const auto limit = queryNumber(connection, "limit", 10, 1, 100);
    // The upper bound keeps offset + limit, computed for the page's links, far from overflowing.
    const auto offset = queryNumber(connection, "offset", 0, 0, 1'000'000'000'000);
    const auto kind = queryKind(connection);
    if (!limit || !offset || !kind)
      return jsonError(MHD_HTTP_BAD_REQUEST,
                       "limit is 1 to 100, offset 0 or more, and kind live or verified");
    std::string body =
        "{\"limit\":" + std::to_string(*limit) + ",\"offset\":" + std::to_string(*offset) +
        (*kind == RunKind::All ? std::string()
                               : ",\"kind\":\"" + std::string(kindQuery(*kind)) + "\"") +
        ",\"runs\":[";
    bool first = true;
    for (const StoredRun& run : store_.table(*limit, *offset, *kind)) {
      if (!first) body += ",";
      first = false;
      body += runJson(run);
    }
    return {MHD_HTTP_OK, body + "]}\n"};
  }

  Answer runInfo(std::string_view rest) {
    const bool replay = rest.ends_with("/replay");
    // Removes the seven characters of "/replay": "12/replay" leaves "12". A bare "/replay" leaves
    // nothing, which pathId refuses, as it does any other text after the digits.
    if (replay) rest.remove_suffix(7);
    const std::optional<std::int64_t> id = pathId(rest);
    if (!id) return jsonError(MHD_HTTP_NOT_FOUND, "no such run");
    if (replay) {
      const std::optional<std::string> text = store_.replay(*id);
      if (!text) return jsonError(MHD_HTTP_NOT_FOUND, "no such run");
      return {MHD_HTTP_OK, *text, "text/plain; charset=utf-8"};
    }
    const std::optional<StoredRun> run = store_.run(*id);
    if (!run) return jsonError(MHD_HTTP_NOT_FOUND, "no such run");
    return {MHD_HTTP_OK, runJson(*run) + "\n"};
  }

  // The page playing the run: the run travels in the address's fragment, as the page's links
  // do. A page that moves on by itself rather than a redirect: a long run's address is larger
  // than a header may be.
  Answer watch(std::string_view rest) {
    const std::optional<std::int64_t> id = pathId(rest);
    // An id that is not a number and one the store does not have both leave the text empty, so
    // they share one 404.
    const std::optional<std::string> text = id ? store_.replay(*id) : std::nullopt;
    if (!text) return {MHD_HTTP_NOT_FOUND, "no such run\n", "text/plain; charset=utf-8"};
    std::string target;  // only [A-Za-z0-9_#=/-]
    try {
      target = replay::linkAddress("/", replay::deflateRaw(*text));
    } catch (const replay::ReplayFormatError& tooLong) {
      // Answered with 200 and a page, since the run exists and only its address cannot be made.
      // The exception's message is escaped because it goes into HTML.
      return {MHD_HTTP_OK,
              "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
              "<title>Tarnwick: watch run " +
                  std::to_string(*id) + "</title></head><body><p>" + htmlEscape(tooLong.what()) +
                  ": <a href=\"/api/runs/" + std::to_string(*id) +
                  "/replay\">the replay</a> plays with tarnwick --replay FILE.</p></body></html>\n",
              "text/html; charset=utf-8"};
    }
    // The target goes into two attributes unescaped, which its limited alphabet allows. The link
    // in the body serves browsers that do not follow the refresh.
    return {MHD_HTTP_OK,
            "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<meta http-equiv=\"refresh\" content=\"0; url=" +
                target +
                "\">"
                "<title>Tarnwick: watch run " +
                std::to_string(*id) +
                "</title></head><body>"
                "<p><a href=\"" +
                target + "\">Watch run " + std::to_string(*id) + "</a></p></body></html>\n",
            "text/html; charset=utf-8"};
  }

  Answer tablePage(MHD_Connection* connection) {
    const auto limit = queryNumber(connection, "limit", 50, 1, 100);
    const auto offset = queryNumber(connection, "offset", 0, 0, 1'000'000'000'000);
    const auto kind = queryKind(connection);
    if (!limit || !offset || !kind)
      return {MHD_HTTP_BAD_REQUEST,
              "limit is 1 to 100, offset 0 or more, and kind live or verified\n",
              "text/plain; charset=utf-8"};
    const std::vector<StoredRun> runs = store_.table(*limit, *offset, *kind);
    // The ampersand is written as an entity because this piece is placed inside href attributes.
    const std::string kindPart =
        *kind == RunKind::All ? std::string() : std::string("&amp;kind=") + kindQuery(*kind);
    // The kind being shown is bold and the others are links. These carry neither offset nor limit,
    // so changing the kind starts again at the top.
    const auto choice = [&](RunKind shown, const char* label) {
      if (shown == *kind) return std::string("<b>") + label + "</b>";
      return std::string("<a href=\"/table") +
             (shown == RunKind::All ? "" : std::string("?kind=") + kindQuery(shown)) + "\">" +
             label + "</a>";
    };
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<title>Tarnwick: the world hall of fame</title>"
        "<style>body{font-family:monospace;background:#000;color:#aaa}"
        "td,th{padding:0 1em;text-align:left}a{color:#5ff}</style></head><body>\n"
        "<h1>The world hall of fame</h1>\n<p>Show: " +
        choice(RunKind::All, "all runs") + " &middot; " + choice(RunKind::Live, "seeded live") +
        " &middot; " + choice(RunKind::Verified, "verified") +
        "</p>\n<table>\n"
        "<tr><th>Rank</th><th>Name</th><th>Score</th><th>Pits</th><th>Kind</th><th>Sent</th>"
        "<th></th></tr>\n";
    for (const StoredRun& run : runs) {
      page += "<tr><td>" + std::to_string(run.rank) + "</td><td>" + htmlEscape(run.name) +
              "</td><td>" + console::formatBareNumber(static_cast<float>(run.score)) + "</td><td>" +
              std::to_string(run.pits) + "</td><td>" + kindName(run.live) + "</td><td>" +
              utcTime(run.sentAt) + "</td><td><a href=\"/watch/" + std::to_string(run.id) +
              "\">watch</a></td></tr>\n";
    }
    page += "</table>\n<p>";
    // Steps back one page without going below zero: offset 120 with limit 50 leads to 70, and
    // offset 30 leads to 0.
    if (*offset > 0)
      page += "<a href=\"/table?offset=" + std::to_string(*offset > *limit ? *offset - *limit : 0) +
              "&amp;limit=" + std::to_string(*limit) + kindPart + "\">better</a> ";
    // A full page is the sign that more may follow, which saves counting the table. When the runs
    // end exactly at a page's end, the next page is simply empty.
    if (static_cast<std::int64_t>(runs.size()) == *limit)
      page += "<a href=\"/table?offset=" + std::to_string(*offset + *limit) +
              "&amp;limit=" + std::to_string(*limit) + kindPart + "\">more</a>";
    page += "</p>\n</body></html>\n";
    return {MHD_HTTP_OK, page, "text/html; charset=utf-8"};
  }

  // A file of the page's folder. The path may name only plain names below it: no "..", no
  // hidden names, nothing that leads out of the folder by a link.
  MHD_Result sendFile(MHD_Connection* connection, std::string_view path) {
    // The same answer for each refusal, so a client cannot tell a forbidden path from a file that
    // is not there.
    const Answer missing{MHD_HTTP_NOT_FOUND, "not found\n", "text/plain; charset=utf-8"};
    if (!site_ || path.empty() || path.front() != '/' || path.size() > 512)
      return send(connection, missing);
    std::filesystem::path relative;
    std::string_view rest = path.substr(1);
    while (!rest.empty()) {
      const std::size_t slash = rest.find('/');
      const std::string_view part = rest.substr(0, slash);
      // The leading dot covers ".", ".." and hidden names in one test. The empty part refuses
      // doubled slashes, as in "/js//app.js".
      if (part.empty() || part.front() == '.' || part.find('\\') != std::string_view::npos)
        return send(connection, missing);
      relative /= std::string(part);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    // Only "/" leads here. A folder such as "/js/" gets no index page: it stays "js" and is
    // refused later as not a regular file.
    if (relative.empty()) relative = "index.html";
    std::error_code error;
    // Follows links to the real location and fails when the file does not exist. The prefix test
    // after it can then judge where the file truly is.
    const std::filesystem::path file = std::filesystem::canonical(*site_ / relative, error);
    if (error) return send(connection, missing);
    // The added slash makes the prefix end at a whole name: for the folder "/srv/page", the file
    // "/srv/page-old/a.js" does not match.
    const std::string fileText = file.string(), siteText = site_->string() + "/";
    if (!fileText.starts_with(siteText)) return send(connection, missing);
    // O_NOFOLLOW makes the open fail if the last name has become a link since the path was
    // resolved.
    const int fd = ::open(fileText.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return send(connection, missing);
    struct stat info {};
    // Asked of the open descriptor and not the path, so the type and size belong to the very file
    // that will be sent. A directory can be opened for reading, hence the test for a regular file.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return send(connection, missing);
    }
    // On success the response owns the descriptor and closes it when destroyed, so it is closed by
    // hand only on the paths where no response was made.
    MHD_Response* response = MHD_create_response_from_fd64(static_cast<uint64_t>(info.st_size), fd);
    if (response == nullptr) {
      ::close(fd);
      return MHD_NO;
    }
    MHD_add_response_header(response, "Content-Type", contentType(file));
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    return queued;
  }

  ServerSettings settings_;
  // Not owned: the store must outlive the server, whose threads use it until the daemon has
  // stopped.
  WorldStore& store_;
  // The resolved folder. Empty when no site was configured, and then sendFile answers 404 to
  // everything.
  std::optional<std::filesystem::path> site_;
  MHD_Daemon* daemon_ = nullptr;
  std::mutex allowanceMutex_;
  Allowances allowances_, sessionAllowances_;
};

WorldServer::WorldServer(const ServerSettings& settings, WorldStore& store)
    : handler_(std::make_unique<Handler>(settings, store)) {
  // If this throws, handler_ is already a complete member and is destroyed, with no daemon to
  // stop. The caller gets either a serving object or the exception.
  handler_->start();
}

// Defined here because destroying the unique_ptr needs the full Handler, which the header only
// declares.
WorldServer::~WorldServer() = default;

std::uint16_t WorldServer::port() const { return handler_->port(); }

}  // namespace tarnwick::server

// Where the world table lives: SQLite in a file, or PostgreSQL shared by several servers.
// Every statement with data is prepared; the schema is made or migrated when a store opens.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::server {

// The schema this build makes and reads. 2: the sessions, and whether a run is seeded live.
inline constexpr int SchemaVersion = 2;

// The database cannot be reached or answered with a fault: the request may be tried again.
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct NewRun {
  std::string sha256;  // of the replay's text, in hex: the same run twice is one row
  double score = 0;
  int pits = 0;
  int depth = 0;
  std::string name;         // UTF-8, the game's code page 437 text shown as Unicode
  bool nameTyped = false;   // typed into the run's own hall of fame, not sent beside it
  std::int64_t sentAt = 0;  // seconds since 1970
  std::string replay;
  // The session the run names, if any: taken with the run (a session is used once), and
  // `whyNotLive` told when it was issued (seconds since 1970) to say whether the run is
  // seeded live (empty) or why not.
  std::optional<std::string> session;
  std::function<std::string(double issuedAt)> whyNotLive;
};

struct StoredRun {
  std::int64_t id = 0;
  double score = 0;
  int pits = 0;
  int depth = 0;
  std::string name;
  bool nameTyped = false;
  std::int64_t sentAt = 0;
  bool live = false;      // seeded live: its seeds are the clock of a session it was sent for
  std::int64_t rank = 0;  // 1 for the best; ties keep the order they came in
};

struct Insertion {
  std::int64_t id = 0;
  bool added = false;  // false: the run was there already, under `id`
  std::int64_t rank = 0;
  bool live = false;
  std::string whyNotLive;  // for a run with a session that is not seeded live
};

// Which runs a table shows.
enum class RunKind { All, Live, Verified };

// Why a session is not one to seed a run live.
inline constexpr const char* SessionUnknownOrUsed =
    "its session is not one this table issued, or was used by another run";

class WorldStore {
 public:
  virtual ~WorldStore() = default;
  // Adds the run unless one with its hash is there, and takes its session in the same
  // transaction (a run that is there already leaves it as it was). Throws StoreUnavailable.
  virtual Insertion insert(const NewRun& run) = 0;
  // The runs of `kind` from rank offset + 1 among them, best first, at most `limit` of them.
  virtual std::vector<StoredRun> table(std::int64_t limit, std::int64_t offset,
                                       RunKind kind = RunKind::All) = 0;
  // Keeps a session issued at `issuedAt` (seconds since 1970), and drops those issued before
  // `forgetBefore`.
  virtual void addSession(const std::string& token, double issuedAt, double forgetBefore) = 0;
  virtual std::optional<StoredRun> run(std::int64_t id) = 0;
  virtual std::optional<std::string> replay(std::int64_t id) = 0;
};

// Opens (making it if need be) the SQLite file at `path`. Throws std::runtime_error saying why
// not, also for a schema newer than this build's.
std::unique_ptr<WorldStore> openSqliteStore(const std::string& path);
// Connects to PostgreSQL by the libpq connection string `conninfo`, keeping up to
// `connections` connections. Throws as openSqliteStore does.
std::unique_ptr<WorldStore> openPostgresStore(const std::string& conninfo, int connections);

// The SHA-256 of `bytes` in lower-case hex.
std::string sha256Hex(std::string_view bytes);

// The statements both stores run ($1, $2... as both read them).
namespace sql {
inline constexpr const char* Insert =
    "INSERT INTO runs (sha256, score, pits, depth, name, name_typed, sent_at, replay, live) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT (sha256) DO NOTHING RETURNING id";
inline constexpr const char* FindByHash = "SELECT id FROM runs WHERE sha256 = $1";
inline constexpr const char* Rank =
    "SELECT count(*) + 1 FROM runs WHERE score > $1 OR (score = $1 AND id < $2)";
inline constexpr const char* Table =
    "SELECT id, score, pits, depth, name, name_typed, sent_at, live FROM runs "
    "ORDER BY score DESC, id ASC LIMIT $1 OFFSET $2";
inline constexpr const char* TableOfKind =
    "SELECT id, score, pits, depth, name, name_typed, sent_at, live FROM runs WHERE live = $1 "
    "ORDER BY score DESC, id ASC LIMIT $2 OFFSET $3";
inline constexpr const char* Run =
    "SELECT id, score, pits, depth, name, name_typed, sent_at, live FROM runs WHERE id = $1";
inline constexpr const char* Replay = "SELECT replay FROM runs WHERE id = $1";
inline constexpr const char* AddSession = "INSERT INTO sessions (token, issued_at) VALUES ($1, $2)";
inline constexpr const char* ForgetSessions = "DELETE FROM sessions WHERE issued_at < $1";
}  // namespace sql

}  // namespace tarnwick::server

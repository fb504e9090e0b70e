// Where the world table lives: SQLite in a file, or PostgreSQL shared by several servers.
// Every statement with data is prepared; the schema is made or migrated when a store opens.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::server {

// The schema this build makes and reads.
inline constexpr int SchemaVersion = 1;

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
};

struct StoredRun {
  std::int64_t id = 0;
  double score = 0;
  int pits = 0;
  int depth = 0;
  std::string name;
  bool nameTyped = false;
  std::int64_t sentAt = 0;
  std::int64_t rank = 0;  // 1 for the best; ties keep the order they came in
};

struct Insertion {
  std::int64_t id = 0;
  bool added = false;  // false: the run was there already, under `id`
  std::int64_t rank = 0;
};

class WorldStore {
 public:
  virtual ~WorldStore() = default;
  // Adds the run unless one with its hash is there. Throws StoreUnavailable.
  virtual Insertion insert(const NewRun& run) = 0;
  // The runs from rank offset + 1, best first, at most `limit` of them.
  virtual std::vector<StoredRun> table(std::int64_t limit, std::int64_t offset) = 0;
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
    "INSERT INTO runs (sha256, score, pits, depth, name, name_typed, sent_at, replay) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (sha256) DO NOTHING RETURNING id";
inline constexpr const char* FindByHash = "SELECT id FROM runs WHERE sha256 = $1";
inline constexpr const char* Rank =
    "SELECT count(*) + 1 FROM runs WHERE score > $1 OR (score = $1 AND id < $2)";
inline constexpr const char* Table =
    "SELECT id, score, pits, depth, name, name_typed, sent_at FROM runs "
    "ORDER BY score DESC, id ASC LIMIT $1 OFFSET $2";
inline constexpr const char* Run =
    "SELECT id, score, pits, depth, name, name_typed, sent_at FROM runs WHERE id = $1";
inline constexpr const char* Replay = "SELECT replay FROM runs WHERE id = $1";
}  // namespace sql

}  // namespace tarnwick::server

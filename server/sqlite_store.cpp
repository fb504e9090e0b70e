// The world table in one SQLite file: one connection, one statement at a time.
#include <sqlite3.h>

#include <mutex>

#include "server/world_store.h"

namespace tarnwick::server {

namespace {

constexpr const char* SchemaTable =
    "CREATE TABLE IF NOT EXISTS tarnwick_schema (version INTEGER NOT NULL)";
// Each schema step adds a row to `tarnwick_schema` instead of changing one, which is why `migrate`
// reads the highest version. The unique hash lets a replay be stored once, and AUTOINCREMENT keeps
// the id of a deleted run from being given out again.
constexpr const char* SchemaOne =
    "CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, sha256 TEXT NOT NULL UNIQUE, "
    "score REAL NOT NULL, pits INTEGER NOT NULL, depth INTEGER NOT NULL, name TEXT NOT NULL, "
    "name_typed INTEGER NOT NULL, sent_at INTEGER NOT NULL, replay BLOB NOT NULL);"
    "CREATE INDEX runs_by_rank ON runs (score DESC, id ASC);"
    "INSERT INTO tarnwick_schema (version) VALUES (1);";
// Runs on top of `SchemaOne`, for a new file as well as an old one. SQLite needs the default to
// add a NOT NULL column, and it marks the runs already stored as not live.
constexpr const char* SchemaTwo =
    "ALTER TABLE runs ADD COLUMN live INTEGER NOT NULL DEFAULT 0;"
    "CREATE INDEX runs_of_kind_by_rank ON runs (live, score DESC, id ASC);"
    "CREATE TABLE sessions (token TEXT PRIMARY KEY, issued_at REAL NOT NULL, "
    "used INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX sessions_by_age ON sessions (issued_at);"
    "INSERT INTO tarnwick_schema (version) VALUES (2);";
// Tests and marks the session in one statement, so a token can be taken once. No row comes back
// for an unknown token or a used one, and the caller cannot tell which it was.
constexpr const char* TakeSession =
    "UPDATE sessions SET used = 1 WHERE token = $1 AND used = 0 RETURNING issued_at";

// SQLite numbers $1, $2... in the order they first appear in a statement: every statement
// here names them in that order.
class Statement {
 public:
  // A failed prepare leaves the handle null, so nothing leaks although the destructor does not run
  // for a throwing constructor.
  Statement(sqlite3* db, const char* text) : db_(db) {
    if (sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) !=
        SQLITE_OK)
      throw std::runtime_error(std::string("SQLite cannot prepare a statement: ") +
                               sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Starts a new use of the statement.
  Statement& reset() {
    // Values cannot be bound to a statement that has been stepped and not reset. The status is
    // ignored because it only repeats an error that `step` has already thrown.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    return *this;
  }
  Statement& bind(int at, std::int64_t value) {
    check(sqlite3_bind_int64(statement_, at, value));
    return *this;
  }
  Statement& bind(int at, double value) {
    check(sqlite3_bind_double(statement_, at, value));
    return *this;
  }
  Statement& bind(int at, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string need not outlive the
    // call.
    check(sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Statement& bindBlob(int at, const std::string& bytes) {
    check(sqlite3_bind_blob(statement_, at, bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  // True while there is a row.
  bool step() {
    // A lock still held when the busy timeout runs out also ends in the throw below, as
    // `StoreUnavailable`.
    const int status = sqlite3_step(statement_);
    if (status == SQLITE_ROW) return true;
    if (status == SQLITE_DONE) return false;
    throw StoreUnavailable(std::string("SQLite: ") + sqlite3_errmsg(db_));
  }
  std::int64_t integer(int column) { return sqlite3_column_int64(statement_, column); }
  double real(int column) { return sqlite3_column_double(statement_, column); }
  std::string text(int column) {
    // The pointer lasts only until the next step or reset, so the bytes are copied. It is null for
    // NULL and for an empty blob, and both become an empty string.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    return bytes ? std::string(bytes,
                               static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                 : std::string();
  }

 private:
  void check(int status) {
    if (status != SQLITE_OK) throw StoreUnavailable(std::string("SQLite: ") + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// Reads columns by position, so the queries behind `table` and `run` must select them in this
// order. The rank is not among them; the callers set it.
StoredRun readRun(Statement& row) {
  StoredRun run;
  run.id = row.integer(0);
  run.score = row.real(1);
  run.pits = static_cast<int>(row.integer(2));
  run.depth = static_cast<int>(row.integer(3));
  run.name = row.text(4);
  run.nameTyped = row.integer(5) != 0;
  run.sentAt = row.integer(6);
  run.live = row.integer(7) != 0;
  return run;
}

// Keeps one connection and a set of prepared statements that the calls share. Each public
// operation holds `mutex_` throughout, since another thread resetting a statement midway would
// spoil its rows.
class SqliteStore : public WorldStore {
 public:
  explicit SqliteStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      // A failed open usually still gives a handle, which holds the message and must be closed.
      // The text is therefore copied first; closing a null handle does nothing.
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("cannot open the database \"" + path + "\": " + why);
    }
    sqlite3_busy_timeout(db_, 5000);
    try {
      // A run answered 201 is on disk: the write-ahead log, synced at every commit.
      execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
      migrate(path);
      // Statements are prepared after `migrate`, because preparing fails while a table or column
      // they name does not exist.
      insert_.emplace(db_, sql::Insert);
      findByHash_.emplace(db_, sql::FindByHash);
      rank_.emplace(db_, sql::Rank);
      table_.emplace(db_, sql::Table);
      tableOfKind_.emplace(db_, sql::TableOfKind);
      addSession_.emplace(db_, sql::AddSession);
      forgetSessions_.emplace(db_, sql::ForgetSessions);
      takeSession_.emplace(db_, TakeSession);
      run_.emplace(db_, sql::Run);
      replay_.emplace(db_, sql::Replay);
    } catch (...) {
      // The destructor does not run when the constructor throws, so the connection is closed here.
      close();
      throw;
    }
  }
  ~SqliteStore() override { close(); }

  // Takes the session and adds the run in one transaction, so a session is not used up by a run
  // that was not stored. A failed live check does not stop the run from being added; it is stored
  // as not live, with the reason returned.
  Insertion insert(const NewRun& run) override {
    std::lock_guard lock(mutex_);
    Insertion result;
    // IMMEDIATE takes the write lock at the start, so any wait for another writer happens before
    // work is done.
    execute("BEGIN IMMEDIATE", true);
    try {
      if (run.session) {
        Statement& take = takeSession_->reset().bind(1, *run.session);
        if (take.step()) {
          const double issuedAt = take.real(0);
          // Stepping to the end lets a late error throw, and the reset below leaves no statement
          // in progress when the transaction ends.
          while (take.step()) {
          }
          // An empty reason means live, and so does a missing `whyNotLive` check.
          result.whyNotLive = run.whyNotLive ? run.whyNotLive(issuedAt) : "";
          result.live = result.whyNotLive.empty();
        } else {
          result.whyNotLive = SessionUnknownOrUsed;
        }
        take.reset();
      }
      Statement& insert = insert_->reset();
      insert.bind(1, run.sha256).bind(2, run.score).bind(3, std::int64_t{run.pits});
      insert.bind(4, std::int64_t{run.depth}).bind(5, run.name);
      insert.bind(6, std::int64_t{run.nameTyped}).bind(7, run.sentAt).bindBlob(8, run.replay);
      insert.bind(9, std::int64_t{result.live});
      if (insert.step()) {
        result.id = insert.integer(0);
        result.added = true;
        while (insert.step()) {
        }
      }
      insert.reset();
      if (result.added) {
        execute("COMMIT", true);
      } else {
        // The run was there: its session stays as it was.
        execute("ROLLBACK", true);
        Statement& find = findByHash_->reset().bind(1, run.sha256);
        if (!find.step()) throw StoreUnavailable("the run is neither added nor found");
        result.id = find.integer(0);
        find.reset();
      }
    } catch (...) {
      // The transaction may already be over, as when the lookup after the rollback throws. This
      // result is ignored so that the first error is the one that reaches the caller.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    // For a run already there, score and `live` come from the stored row. `live` may have been set
    // from a session whose taking was rolled back.
    double score = run.score;
    if (!result.added) {
      Statement& row = run_->reset().bind(1, result.id);
      if (row.step()) {
        score = row.real(1);
        result.live = row.integer(7) != 0;
      }
      row.reset();
    }
    Statement& rank = rank_->reset().bind(1, score).bind(2, result.id);
    rank.step();
    result.rank = rank.integer(0);
    rank.reset();
    return result;
  }

  void addSession(const std::string& token, double issuedAt, double forgetBefore) override {
    std::lock_guard lock(mutex_);
    // The two statements commit separately: if adding the token fails, the deletion stands.
    forgetSessions_->reset().bind(1, forgetBefore).step();
    forgetSessions_->reset();
    addSession_->reset().bind(1, token).bind(2, issuedAt).step();
    addSession_->reset();
  }

  std::vector<StoredRun> table(std::int64_t limit, std::int64_t offset, RunKind kind) override {
    std::lock_guard lock(mutex_);
    std::vector<StoredRun> runs;
    // The casts to `int64_t` here and in `insert` are needed: a plain int or bool would be
    // ambiguous between the integer and double overloads of `bind`.
    Statement& rows = kind == RunKind::All ? table_->reset().bind(1, limit).bind(2, offset)
                                           : tableOfKind_->reset()
                                                 .bind(1, std::int64_t{kind == RunKind::Live})
                                                 .bind(2, limit)
                                                 .bind(3, offset);
    while (rows.step()) {
      runs.push_back(readRun(rows));
      // The rank is the place in the list asked for: with offset 20, the first row gets 21.
      runs.back().rank = offset + static_cast<std::int64_t>(runs.size());
    }
    rows.reset();
    return runs;
  }

  std::optional<StoredRun> run(std::int64_t id) override {
    std::lock_guard lock(mutex_);
    Statement& row = run_->reset().bind(1, id);
    // A step that returned false has finished the statement, so leaving without a reset keeps no
    // read open.
    if (!row.step()) return std::nullopt;
    StoredRun found = readRun(row);
    row.reset();
    Statement& rank = rank_->reset().bind(1, found.score).bind(2, found.id);
    rank.step();
    found.rank = rank.integer(0);
    rank.reset();
    return found;
  }

  std::optional<std::string> replay(std::int64_t id) override {
    std::lock_guard lock(mutex_);
    Statement& row = replay_->reset().bind(1, id);
    if (!row.step()) return std::nullopt;
    std::string text = row.text(0);
    row.reset();
    return text;
  }

 private:
  // `text` run whole; a fault is the store's (`unavailable`: the request may be tried again).
  void execute(const char* text, bool unavailable = false) {
    char* error = nullptr;
    if (sqlite3_exec(db_, text, nullptr, nullptr, &error) != SQLITE_OK) {
      // The message is copied before it is freed, as `sqlite3_exec` allocates it and leaves
      // freeing it to the caller.
      const std::string why = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      if (unavailable) throw StoreUnavailable("SQLite: " + why);
      throw std::runtime_error("SQLite: " + why);
    }
  }

  // Reads the version and upgrades under one write lock, so two servers opening the same file
  // cannot both apply a step. Version 0 runs both steps, 1 only the second, 2 neither; a failure
  // undoes them all.
  void migrate(const std::string& path) {
    execute("BEGIN IMMEDIATE");
    try {
      execute(SchemaTable);
      std::int64_t version = 0;
      {
        // The inner block finalizes this read before the schema changes and the commit. `coalesce`
        // turns the empty table of a new file into version 0.
        Statement read(db_, "SELECT coalesce(max(version), 0) FROM tarnwick_schema");
        if (read.step()) version = read.integer(0);
      }
      if (version > SchemaVersion)
        throw std::runtime_error("the database \"" + path + "\" has schema version " +
                                 std::to_string(version) + ", newer than this server's " +
                                 std::to_string(SchemaVersion));
      if (version < 1) execute(SchemaOne);
      if (version < 2) execute(SchemaTwo);
      execute("COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  // Statements go first: `sqlite3_close` refuses to close a connection that still has one. A
  // statement added to the class must be reset here too.
  void close() {
    insert_.reset();
    findByHash_.reset();
    rank_.reset();
    table_.reset();
    tableOfKind_.reset();
    addSession_.reset();
    forgetSessions_.reset();
    takeSession_.reset();
    run_.reset();
    replay_.reset();
    sqlite3_close(db_);
    db_ = nullptr;
  }

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  // Optional, so that they can be made after the connection opens and destroyed before it closes.
  std::optional<Statement> insert_, findByHash_, rank_, table_, tableOfKind_, run_, replay_,
      addSession_, forgetSessions_, takeSession_;
};

}  // namespace

std::unique_ptr<WorldStore> openSqliteStore(const std::string& path) {
  return std::make_unique<SqliteStore>(path);
}

}  // namespace tarnwick::server

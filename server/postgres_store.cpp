// The world table in PostgreSQL: a few connections, each with the statements prepared; a
// connection that broke is made again at its next use, so the server outlives the database's
// restarts.
#include <libpq-fe.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "server/world_store.h"

namespace tarnwick::server {

namespace {

// The transaction opened here stays open after this text has run. The advisory lock belongs to it,
// so the lock is held until migrate commits or rolls back.
constexpr const char* Migration =
    "BEGIN;"
    "SELECT pg_advisory_xact_lock(7462316);"  // one server migrates at a time
    "CREATE TABLE IF NOT EXISTS tarnwick_schema (version INTEGER NOT NULL);";
// The unique sha256 is what the insert statement's ON CONFLICT relies on to recognise a run
// already stored. The index has the order of the ranking: higher scores first and, among equal
// scores, the lower id.
constexpr const char* SchemaOne =
    "CREATE TABLE runs (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
    "sha256 TEXT NOT NULL UNIQUE, score DOUBLE PRECISION NOT NULL, pits INTEGER NOT NULL, "
    "depth INTEGER NOT NULL, name TEXT NOT NULL, name_typed BOOLEAN NOT NULL, "
    "sent_at BIGINT NOT NULL, replay BYTEA NOT NULL);"
    "CREATE INDEX runs_by_rank ON runs (score DESC, id ASC);"
    "INSERT INTO tarnwick_schema (version) VALUES (1);";
// Runs stored before this step get live = false from the column's default.
constexpr const char* SchemaTwo =
    "ALTER TABLE runs ADD COLUMN live BOOLEAN NOT NULL DEFAULT false;"
    "CREATE INDEX runs_of_kind_by_rank ON runs (live, score DESC, id ASC);"
    "CREATE TABLE sessions (token TEXT PRIMARY KEY, issued_at DOUBLE PRECISION NOT NULL, "
    "used BOOLEAN NOT NULL DEFAULT false);"
    "CREATE INDEX sessions_by_age ON sessions (issued_at);"
    "INSERT INTO tarnwick_schema (version) VALUES (2);";

struct Prepared {
  const char* name;
  const char* text;
};
// A prepared statement belongs to one connection, so prepare goes through this whole list for each
// new one. The casts fix the parameter types, as none are given when preparing.
constexpr Prepared Statements[] = {
    {"insert",
     "INSERT INTO runs (sha256, score, pits, depth, name, name_typed, sent_at, replay, live) "
     "VALUES ($1, $2::float8, $3::int, $4::int, $5, $6::boolean, $7::bigint, $8::bytea, "
     "$9::boolean) ON CONFLICT (sha256) DO NOTHING RETURNING id"},
    {"find", sql::FindByHash},
    {"rank",
     "SELECT count(*) + 1 FROM runs WHERE score > $1::float8 OR "
     "(score = $1::float8 AND id < $2::bigint)"},
    {"table",
     "SELECT id, score, pits, depth, name, name_typed, sent_at, live FROM runs "
     "ORDER BY score DESC, id ASC LIMIT $1::bigint OFFSET $2::bigint"},
    {"table of kind",
     "SELECT id, score, pits, depth, name, name_typed, sent_at, live FROM runs "
     "WHERE live = $3::boolean ORDER BY score DESC, id ASC LIMIT $1::bigint OFFSET $2::bigint"},
    {"run",
     "SELECT id, score, pits, depth, name, name_typed, sent_at, live FROM runs "
     "WHERE id = $1::bigint"},
    {"replay", "SELECT replay FROM runs WHERE id = $1::bigint"},
    {"add session", "INSERT INTO sessions (token, issued_at) VALUES ($1, $2::float8)"},
    {"forget sessions", "DELETE FROM sessions WHERE issued_at < $1::float8"},
    {"take session",
     "UPDATE sessions SET used = true WHERE token = $1 AND NOT used RETURNING issued_at"},
    {"begin", "BEGIN"},
    {"commit", "COMMIT"},
    {"rollback", "ROLLBACK"},
};

// A result, cleared when it goes.
class Result {
 public:
  // Takes over the PGresult, so the caller must not clear it as well. Copying is deleted because
  // two owners would clear it twice.
  explicit Result(PGresult* result) : result_(result) {}
  ~Result() { PQclear(result_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  PGresult* get() const { return result_; }
  int rows() const { return PQntuples(result_); }
  // The length comes from libpq and not from a terminating zero, so replay bytes that contain
  // zeros come through whole.
  std::string text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<std::size_t>(PQgetlength(result_, row, column)));
  }
  // Reads the text form of a number, so it does not suit a statement run with binary results.
  std::int64_t integer(int row, int column) const {
    return std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
  }
  double real(int row, int column) const {
    return std::strtod(PQgetvalue(result_, row, column), nullptr);
  }

 private:
  PGresult* result_;
};

// The text form of a parameter.
std::string param(std::int64_t value) { return std::to_string(value); }
std::string param(double value) {
  char text[64];
  // Seventeen significant digits bring a double back exactly. The rank statement compares scores
  // for equality, and a rounded score would miss its own ties.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The column numbers follow the select lists of "table", "table of kind" and "run", so a change in
// their order must be made here too. The rank is not among the columns; the caller fills it in.
StoredRun readRun(const Result& rows, int row) {
  StoredRun run;
  run.id = rows.integer(row, 0);
  run.score = rows.real(row, 1);
  run.pits = static_cast<int>(rows.integer(row, 2));
  run.depth = static_cast<int>(rows.integer(row, 3));
  run.name = rows.text(row, 4);
  run.nameTyped = rows.text(row, 5) == "t";
  run.sentAt = rows.integer(row, 6);
  run.live = rows.text(row, 7) == "t";
  return run;
}

// Each request borrows one connection through a Connection object and returns it when that object
// goes, so several threads can share the store. A request finding none free waits.
class PostgresStore : public WorldStore {
 public:
  PostgresStore(const std::string& conninfo, int connections)
      : conninfo_(conninfo), free_(static_cast<std::size_t>(connections > 0 ? connections : 1)) {
    // The first connection migrates; a fault here stops the server with its reason.
    PGconn* first = connect(conninfo_);
    if (PQstatus(first) != CONNECTION_OK) {
      const std::string why = PQerrorMessage(first);
      PQfinish(first);
      throw std::runtime_error("cannot connect to PostgreSQL: " + trimmed(why));
    }
    // The destructor does not run when a constructor throws, so the connection is closed here
    // before the fault goes on.
    try {
      migrate(first);
      prepare(first);
    } catch (...) {
      PQfinish(first);
      throw;
    }
    // The other slots stay nullptr and are connected when first taken. With four connections, one
    // is open after construction and three are made on demand.
    free_[0] = first;
  }
  // Closes what is in the pool at this moment, so all requests must have ended before the store is
  // destroyed.
  ~PostgresStore() override {
    for (PGconn* connection : free_) PQfinish(connection);
  }

  Insertion insert(const NewRun& run) override {
    Connection connection(*this);
    Insertion result;
    // As the first statement, this one takes the single retry on a connection that broke while
    // idle. Later ones find used_ set and throw instead, so a transaction never continues on a
    // different connection.
    connection.run("begin", 0, nullptr);
    try {
      if (run.session) {
        const char* token[] = {run.session->c_str()};
        // Marks the session used and reads its issue time in one statement. The updated row stays
        // locked until the transaction ends, so two runs sent at once with the same token cannot
        // both take it.
        Result taken = connection.run("take session", 1, token);
        if (taken.rows() == 1) {
          result.whyNotLive = run.whyNotLive ? run.whyNotLive(taken.real(0, 0)) : "";
          result.live = result.whyNotLive.empty();
        } else {
          // The run is still stored, with live false and this reason in the answer.
          result.whyNotLive = SessionUnknownOrUsed;
        }
      }
      const std::string score = param(run.score), pits = param(std::int64_t{run.pits}),
                        depth = param(std::int64_t{run.depth}), typed = run.nameTyped ? "t" : "f",
                        sent = param(run.sentAt), live = result.live ? "t" : "f";
      // These are bare pointers into the strings above, which must outlive the call. Their order
      // is that of $1 to $9.
      const char* values[] = {run.sha256.c_str(), score.c_str(),     pits.c_str(),
                              depth.c_str(),      run.name.c_str(),  typed.c_str(),
                              sent.c_str(),       run.replay.data(), live.c_str()};
      // libpq uses a length just for a binary parameter; the text ones end at their zero. The
      // replay, eighth here and in formats, is sent as raw bytes and needs no escaping.
      const int lengths[] = {0, 0, 0, 0, 0, 0, 0, static_cast<int>(run.replay.size()), 0};
      const int formats[] = {0, 0, 0, 0, 0, 0, 0, 1, 0};
      {
        Result added = connection.run("insert", 9, values, lengths, formats);
        // No row comes back when the hash is already stored, as DO NOTHING returns none; the id is
        // then looked up after the rollback.
        if (added.rows() == 1) {
          result.id = added.integer(0, 0);
          result.added = true;
        }
      }
      // A run that was there leaves its session as it was.
      connection.run(result.added ? "commit" : "rollback", 0, nullptr);
    } catch (...) {
      connection.abandon();
      throw;
    }
    // For a run already stored, the rank and the live mark are taken from its row, not from what
    // was just sent.
    double rankScore = run.score;
    if (!result.added) {
      const char* hash[] = {run.sha256.c_str()};
      Result found = connection.run("find", 1, hash);
      if (found.rows() != 1) throw StoreUnavailable("the run is neither added nor found");
      result.id = found.integer(0, 0);
      const std::string id = param(result.id);
      const char* ids[] = {id.c_str()};
      Result row = connection.run("run", 1, ids);
      if (row.rows() == 1) {
        rankScore = row.real(0, 1);
        result.live = row.text(0, 7) == "t";
      }
    }
    // This runs after the transaction has ended, so it can count runs that other requests added in
    // the meantime.
    result.rank = rank(connection, rankScore, result.id);
    return result;
  }

  void addSession(const std::string& token, double issuedAt, double forgetBefore) override {
    Connection connection(*this);
    const std::string before = param(forgetBefore), issued = param(issuedAt);
    const char* old[] = {before.c_str()};
    // Old sessions are cleared out whenever a new one is added, which keeps the table from growing
    // without a separate job. The two statements commit separately.
    connection.run("forget sessions", 1, old);
    const char* values[] = {token.c_str(), issued.c_str()};
    connection.run("add session", 2, values);
  }

  std::vector<StoredRun> table(std::int64_t limit, std::int64_t offset, RunKind kind) override {
    Connection connection(*this);
    const std::string limitText = param(limit), offsetText = param(offset),
                      live = kind == RunKind::Live ? "t" : "f";
    const char* values[] = {limitText.c_str(), offsetText.c_str(), live.c_str()};
    // The unfiltered statement has two parameters, so the count of 2 leaves the third value
    // unread.
    Result rows = kind == RunKind::All ? connection.run("table", 2, values)
                                       : connection.run("table of kind", 3, values);
    std::vector<StoredRun> runs;
    for (int row = 0; row < rows.rows(); ++row) {
      runs.push_back(readRun(rows, row));
      // The rank follows from the place in the order: with offset 20, the first row is 21. For a
      // single kind it is the place within that kind, whereas run() ranks among all runs.
      runs.back().rank = offset + row + 1;
    }
    return runs;
  }

  std::optional<StoredRun> run(std::int64_t id) override {
    Connection connection(*this);
    const std::string idText = param(id);
    const char* values[] = {idText.c_str()};
    Result rows = connection.run("run", 1, values);
    if (rows.rows() != 1) return std::nullopt;
    StoredRun found = readRun(rows, 0);
    found.rank = rank(connection, found.score, found.id);
    return found;
  }

  std::optional<std::string> replay(std::int64_t id) override {
    Connection connection(*this);
    const std::string idText = param(id);
    const char* values[] = {idText.c_str()};
    // The last argument asks for a binary result, so the bytes arrive as stored and not as
    // hexadecimal text.
    Result rows = connection.run("replay", 1, values, nullptr, nullptr, 1);
    if (rows.rows() != 1) return std::nullopt;
    return rows.text(0, 0);
  }

 private:
  static std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }

  // A connection whose notices (a table there already) are not printed on the server's stderr.
  static PGconn* connect(const std::string& conninfo) {
    // A failed attempt gives a handle too. The caller must check its status and still finish it to
    // free it.
    PGconn* connection = PQconnectdb(conninfo.c_str());
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    return connection;
  }

  static void execute(PGconn* connection, const char* text) {
    // PQexec accepts several statements in one text, which the schema texts need; a prepared
    // statement may hold just one.
    Result result(PQexec(connection, text));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
      throw std::runtime_error("PostgreSQL: " + trimmed(PQerrorMessage(connection)));
  }

  static void migrate(PGconn* connection) {
    try {
      execute(connection, Migration);
      Result version(PQexec(connection, "SELECT coalesce(max(version), 0) FROM tarnwick_schema"));
      if (PQresultStatus(version.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error("PostgreSQL: " + trimmed(PQerrorMessage(connection)));
      const std::int64_t found = version.integer(0, 0);
      if (found > SchemaVersion)
        throw std::runtime_error("the database has schema version " + std::to_string(found) +
                                 ", newer than this server's " + std::to_string(SchemaVersion));
      // An empty version table reads as 0 and takes both steps, while version 1 takes the second
      // alone. PostgreSQL undoes table changes on rollback, so a fault in either step leaves the
      // schema as it was.
      if (found < 1) execute(connection, SchemaOne);
      if (found < 2) execute(connection, SchemaTwo);
      execute(connection, "COMMIT");
    } catch (...) {
      // The rollback's own result is ignored, so that the first fault is the one reported.
      PQclear(PQexec(connection, "ROLLBACK"));
      throw;
    }
  }

  class Connection;
  static std::int64_t rank(Connection& connection, double score, std::int64_t id);

  static void prepare(PGconn* connection) {
    for (const Prepared& statement : Statements) {
      Result prepared(PQprepare(connection, statement.name, statement.text, 0, nullptr));
      if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
        throw StoreUnavailable("PostgreSQL: " + trimmed(PQerrorMessage(connection)));
    }
  }

  // One connection of the pool for one request: taken, made or made again if need be, and
  // given back.
  class Connection {
   public:
    explicit Connection(PostgresStore& store) : store_(store) {
      std::unique_lock lock(store_.mutex_);
      store_.available_.wait(lock, [&] { return !store_.free_.empty(); });
      connection_ = store_.free_.back();
      store_.free_.pop_back();
      // Connecting can take long, and other requests need the lock meanwhile. It must also be free
      // because giveBack locks the same mutex if the attempt fails.
      lock.unlock();
      // PQstatus tells what the client last knew and asks the server nothing. A connection the
      // server has dropped can still look good here, and run finds out.
      if (connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK) {
        used_ = true;
        try {
          reconnect();
        } catch (...) {
          giveBack();  // the slot stays in the pool, to be connected again at its next use
          throw;
        }
      }
    }
    ~Connection() { giveBack(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Result run(const char* statement, int count, const char* const* values,
               const int* lengths = nullptr, const int* formats = nullptr, int resultFormat = 0) {
      // Goes round at most twice, since used_ is set before the second try and a further fault
      // throws.
      for (;;) {
        PGresult* result =
            PQexecPrepared(connection_, statement, count, values, lengths, formats, resultFormat);
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
          used_ = true;
          return Result(result);
        }
        PQclear(result);
        // A connection that sat in the pool through the database's restart breaks at its
        // first statement: that one is tried once more on a new connection. (Had it
        // committed an insert, the second try finds the run: the answer is 409 with its id.)
        if (used_ || PQstatus(connection_) != CONNECTION_BAD)
          throw StoreUnavailable("PostgreSQL: " + trimmed(PQerrorMessage(connection_)));
        used_ = true;
        reconnect();
      }
    }

    // After a fault inside a transaction: the connection is closed rather than given back in
    // the middle of it (it is made again at its next use).
    void abandon() {
      PQfinish(connection_);
      // Without this, giveBack would return a closed handle to the pool. The destructor still runs
      // after abandon and puts the empty slot back.
      connection_ = nullptr;
    }

   private:
    void giveBack() {
      std::lock_guard lock(store_.mutex_);
      // Slots are taken from this same end, so the connection used last is the first to be used
      // again. An empty or broken one may go back too, as the next taker checks it.
      store_.free_.push_back(connection_);
      store_.available_.notify_one();
    }

    void reconnect() {
      // Does nothing on nullptr, so an unused slot and a broken connection take the same path.
      PQfinish(connection_);
      connection_ = connect(store_.conninfo_);
      if (PQstatus(connection_) != CONNECTION_OK)
        throw StoreUnavailable("PostgreSQL: " + trimmed(PQerrorMessage(connection_)));
      prepare(connection_);
    }

    PostgresStore& store_;
    PGconn* connection_ = nullptr;
    bool used_ = false;  // a statement ran on it, or it was made for this request
  };

  std::string conninfo_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<PGconn*> free_;  // nullptr: not connected yet
};

// Counts the runs ahead and adds one. With scores 900, 700 and 700 under ids 5, 2 and 9, the run
// with id 9 has two ahead of it and ranks third.
std::int64_t PostgresStore::rank(Connection& connection, double score, std::int64_t id) {
  const std::string scoreText = param(score), idText = param(id);
  const char* values[] = {scoreText.c_str(), idText.c_str()};
  Result rows = connection.run("rank", 2, values);
  return rows.rows() == 1 ? rows.integer(0, 0) : 0;
}

}  // namespace

// Returns once the first connection is up and the schema is current; otherwise the constructor's
// exception reaches the caller.
std::unique_ptr<WorldStore> openPostgresStore(const std::string& conninfo, int connections) {
  return std::make_unique<PostgresStore>(conninfo, connections);
}

}  // namespace tarnwick::server

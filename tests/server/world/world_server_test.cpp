// tarnwick-server as its clients meet it, on SQLite and on a PostgreSQL cluster of the
// test's own: runs judged as the headless player judges them, the same run twice, the table's
// order, hostile bodies and names, limits per address, slow senders, and a kill under load.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "replay/replay_deflate.h"
#include "server/run_verifier.h"
#include "server/world_store.h"
#include "session_run.h"
#include "support/temp_dir.h"
#include "world_harness.h"

namespace tarnwick::testing {
namespace {

namespace replay = tarnwick::replay;

// Compiled in from TARNWICK_SOURCE_DIR, so the replay and corpus files are found whatever folder
// the tests run from.
const std::filesystem::path Source(TARNWICK_SOURCE_DIR);

std::string golden() { return readBytes(Source / "tests/replays/hall_of_fame.replay"); }

// The golden run with `name` typed into its hall of fame instead (letters and digits).
std::string runTyping(const std::string& name) {
  // Only the three key lines that type ACE are swapped, so runs made here play the same game to
  // the same score and differ just in their name. That gives distinct texts, which the server must
  // not answer as duplicates, with tied scores. With "R0" the keys become "R" and "0". If the
  // golden file stops typing ACE, find() gives npos and replace() throws std::out_of_range.
  std::string text = golden();
  const std::string typed = "key \"A\"\nkey \"C\"\nkey \"E\"\n";
  std::string keys;
  for (const char c : name) keys += std::string("key \"") + c + "\"\n";
  text.replace(text.find(typed), typed.size(), keys);
  return text;
}

// The golden run stopped at the name question: its game ended, no name typed.
std::string runWithoutAName() {
  const std::string text = golden();
  // Cuts just before the first "A" key, so everything from the name's first letter on is dropped.
  // The server then has to take a name from the request's query instead.
  return text.substr(0, text.find("key \"A\""));
}

// Escapes each byte that is not a letter or digit, so that hostile names survive the query string.
// '<' is 0x3C: the high half gives '3' and the low half, 12, gives 'C', hence "%3C". A UTF-8
// character becomes one escape per byte.
std::string percentEncoded(const std::string& text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // A plain char may be negative for bytes above 127, which isalnum() does not accept and which
    // would make the shift below index outside Hex.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte)) {
      out += c;
    } else {
      out += '%';
      out += Hex[byte >> 4];
      out += Hex[byte & 15];
    }
  }
  return out;
}

enum class Store { Sqlite, Postgres };

// A store of the kind under test, and the server's options that reach it.
class StoreUnderTest {
 public:
  explicit StoreUnderTest(Store kind) {
    if (kind == Store::Postgres) cluster_ = std::make_unique<PostgresCluster>();
  }
  // The value stands second in either pair: the migration test takes options()[1] as the database
  // path or URI to fill before a server starts.
  std::vector<std::string> options() const {
    if (cluster_) return {"--database", cluster_->uri()};
    return {"--db", (folder_ / "world.db").string()};
  }
  PostgresCluster* cluster() { return cluster_.get(); }

 private:
  TempDir folder_;
  std::unique_ptr<PostgresCluster> cluster_;
};

// Runs each TEST_P once per store kind. One store lasts for the whole test, so servers started one
// after another, or side by side, see the same runs.
class WorldServer : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    if (GetParam() == Store::Postgres) {
      // An empty string means a cluster can be made; otherwise it is the reason to skip. Skipping
      // here keeps the test body from running, so no test meets a null store_.
      const std::string why = PostgresCluster::missing();
      if (!why.empty()) GTEST_SKIP() << why;
    }
    store_ = std::make_unique<StoreUnderTest>(GetParam());
  }

  // Each call launches another server on the test's one store, with the extra options after those
  // of the store. The caller owns the process object, and may stop one server and start another to
  // check what was kept.
  std::unique_ptr<RunningServer> start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = store_->options();
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<RunningServer>(args);
  }

  // Made in SetUp, before start() may be called. As a member of the fixture it outlives the
  // servers held in a test body.
  std::unique_ptr<StoreUnderTest> store_;
};

TEST_P(WorldServer, JudgesTheGoldenRunsAsTheHeadlessPlayerDoes) {
  const auto server = start();
  for (const auto& item : std::filesystem::directory_iterator(Source / "tests/replays")) {
    if (item.path().extension() != ".replay") continue;
    SCOPED_TRACE(item.path().filename().string());
    const std::string text = readBytes(item.path());
    // The test judges the file with the server's own verifier in this process, so the expected
    // score, name or refusal is computed and not written down. New files in the folder are covered
    // without a change here.
    const server::Verdict verdict = server::verifyRun(text);
    const HttpAnswer answer = post(server->port(), "/api/runs", text);
    // A refused run must come back as 422 with the very reason the verifier gave, and has no
    // record to look up, so the rest is passed over.
    if (!verdict.run) {
      EXPECT_EQ(answer.status, 422) << answer.body;
      EXPECT_EQ(jsonField(answer.body, "error").value_or(""), verdict.refusal);
      continue;
    }
    ASSERT_EQ(answer.status, 201) << answer.body;
    // The score is compared as a whole number, its fraction cut off and not rounded: 7946.9 would
    // be expected as "7946".
    EXPECT_EQ(jsonField(answer.body, "score"),
              std::to_string(static_cast<int>(verdict.run->score)));
    EXPECT_EQ(jsonField(answer.body, "name"), verdict.run->typedName.value_or(""));
    const std::string id = jsonField(answer.body, "id").value_or("?");
    // The same run twice is the first one.
    const HttpAnswer again = post(server->port(), "/api/runs", text);
    // A duplicate is a conflict, yet the answer still carries the id of the run already kept, so a
    // client that sends twice can find its run.
    EXPECT_EQ(again.status, 409) << again.body;
    EXPECT_EQ(jsonField(again.body, "id"), id);
    const HttpAnswer recorded = get(server->port(), "/api/runs/" + id);
    EXPECT_EQ(recorded.status, 200);
    EXPECT_EQ(jsonField(recorded.body, "pits"), std::to_string(verdict.run->pits));
    // Needs each accepted file in the folder to have a name typed in the game itself, since none
    // is given in the query.
    EXPECT_EQ(jsonField(recorded.body, "nameTyped"), "true");
    const HttpAnswer replay = get(server->port(), "/api/runs/" + id + "/replay");
    EXPECT_EQ(replay.status, 200);
    // The replay must come back byte for byte as sent, not written out anew from the judged run.
    EXPECT_EQ(replay.body, text);
  }
}

TEST_P(WorldServer, RanksKeepTiesInTheOrderTheyCame) {
  const auto server = start();
  const std::vector<std::string> names = {"FIRST", "SECOND", "THIRD", "FOURTH"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const HttpAnswer answer = post(server->port(), "/api/runs", runTyping(names[i]));
    ASSERT_EQ(answer.status, 201) << answer.body;
    // The four runs tie on score, so a later one must rank below those before it: 1, 2, 3, 4 in
    // the order of sending.
    EXPECT_EQ(jsonField(answer.body, "rank"), std::to_string(i + 1));
    EXPECT_EQ(jsonField(answer.body, "name"), names[i]);
  }
  // Queries on a table of four rows. "?limit=2&offset=1" skips FIRST and stops after THIRD; an
  // offset equal to the row count is an empty page, not an error. Limits of 0 and 101 are refused,
  // as are a negative offset, trailing letters and an unknown kind. The names count only where the
  // status is 200.
  struct Page {
    const char* query;
    int status;
    std::vector<std::string> names;
  } pages[] = {
      {"", 200, {"FIRST", "SECOND", "THIRD", "FOURTH"}},
      {"?limit=2&offset=1", 200, {"SECOND", "THIRD"}},
      {"?offset=4", 200, {}},
      {"?limit=0", 400, {}},
      {"?limit=101", 400, {}},
      {"?offset=-1", 400, {}},
      {"?limit=2x", 400, {}},
      {"?kind=verified", 200, {"FIRST", "SECOND", "THIRD", "FOURTH"}},
      {"?kind=live", 200, {}},
      {"?kind=best", 400, {}},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.query);
    const HttpAnswer answer = get(server->port(), std::string("/api/table") + page.query);
    ASSERT_EQ(answer.status, page.status) << answer.body;
    std::vector<std::string> seen;
    // Finds the rows by their "name": key; the closing quote in the pattern keeps "nameTyped" from
    // matching. Each cut starts one character before the key, so that jsonField reads this row's
    // name first.
    for (std::size_t at = answer.body.find("\"name\":"); at != std::string::npos;
         at = answer.body.find("\"name\":", at + 1))
      seen.push_back(jsonField(answer.body.substr(at - 1), "name").value_or("?"));
    if (page.status == 200) {
      EXPECT_EQ(seen, page.names);
    }
  }
}

// Uses the system clock, not the steady one, because it is compared with the server's time, which
// counts seconds since the epoch.
double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A session from the server: its token and the server's time when it was issued.
struct Session {
  std::string token;
  double serverTime = 0;
  // Seconds since midnight UTC, the form in which sessionRun takes its start. A server time of
  // 90061.5 gives 3661.5, a little past one in the morning.
  double timeOfDay() const { return std::fmod(serverTime, 86400.0); }
};

// Uses EXPECT throughout, because gtest's ASSERT macros return without a value and so cannot stand
// in a function that returns one. The fallback "0" keeps std::stod from throwing when the field is
// absent, and the time check then fails.
Session startSession(std::uint16_t port) {
  const HttpAnswer answer = post(port, "/api/sessions", "");
  EXPECT_EQ(answer.status, 201) << answer.body;
  Session session{jsonField(answer.body, "session").value_or(""),
                  std::stod(jsonField(answer.body, "serverTime").value_or("0"))};
  EXPECT_TRUE(replay::isSessionToken(session.token)) << answer.body;
  EXPECT_NEAR(session.serverTime, wallSeconds(), 5.0);
  return session;
}

// Once the server's clock has passed the end of `run` as its timer reads show it, from
// `session` on: a run sent sooner shows more play than there was time for.
void waitForTheEndOf(const std::string& run, const Session& session, double more = 0.2) {
  // The playing time comes from the server's own verifier, so the wait follows the same reckoning
  // of pace that the server's code has.
  const server::Verdict verdict = server::verifyRun(run);
  // A failure here leaves only this helper; the calling test goes on.
  ASSERT_TRUE(verdict.run) << verdict.refusal;
  // For a session issued at 1000.0 and a run of 12.5 seconds, the default margin makes this
  // 1012.7. The margin keeps the run from arriving just at the limit.
  const double end = session.serverTime + verdict.pace.playingSeconds() + more;
  while (wallSeconds() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST_P(WorldServer, ASessionRunIsSeededLiveOnceOnTimeAndAtItsTurnsPace) {
  // Two servers on one store: a session issued by one is known to the other. The second
  // allows no time after a run's own playing time.
  const auto server = start();
  // Shares the store with the first server, and its grace of 0 makes any delay after the playing
  // time count as too late.
  const auto strict = start({"--session-grace", "0"});
  const Session first = startSession(server->port());
  const Session jumping = startSession(server->port());
  const Session late = startSession(strict->port());
  EXPECT_NE(first.token, jumping.token);

  // The next two runs carry the same token but different names. With the same name their texts
  // would be equal, and the second would be answered 409 as a duplicate before its session
  // mattered.
  const std::string live = sessionRun(first.token, first.timeOfDay(), "ANN");
  const std::string reused = sessionRun(first.token, first.timeOfDay(), "BOB");
  // The last argument, left out for the other runs, makes the timer reads jump. The game itself
  // stays valid, so only the claim to be live should fail.
  const std::string jumped = sessionRun(jumping.token, jumping.timeOfDay(), "JUMP", 1.0);
  const std::string tooOld = sessionRun(late.token, late.timeOfDay(), "OLD");
  // The token has the right form but no server issued it, so it must fail on lookup and not on its
  // shape.
  const std::string unknown =
      sessionRun("0123456789abcdef0123456789abcdef", first.timeOfDay(), "UNK");
  // Checks that the token really is in the replay text; without it the cases below would fail for
  // the wrong reason.
  ASSERT_EQ(replay::ReplayPlayer::fromText(live).session(), first.token);
  for (const std::string* run : {&live, &reused, &jumped, &unknown})
    waitForTheEndOf(*run, *run == jumped ? jumping : first);

  // The order matters: the live run must be sent before the reused one, because the first to
  // arrive takes the session. An empty notLive means the answer must have no such field.
  const struct Case {
    const char* what;
    const std::string& run;
    std::uint16_t port;
    const char* kind;
    std::string notLive;  // a part of the reason
  } cases[] = {
      {"the first run of a session", live, server->port(), "seeded live", ""},
      {"a session used again", reused, server->port(), "verified", server::SessionUnknownOrUsed},
      {"a session never issued", unknown, server->port(), "verified", server::SessionUnknownOrUsed},
      {"timer reads that jump", jumped, server->port(), "verified",
       "s from the one before, but the turns between them take"},
  };
  // Filled from the answers, so that the lookups below can ask for a run by its player's name.
  std::map<std::string, std::string> ids;  // by name
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HttpAnswer answer = post(c.port, "/api/runs", c.run);
    // Failing the live checks does not refuse a run. It is still kept with 201, but as "verified"
    // and with the reason in notLive.
    ASSERT_EQ(answer.status, 201) << answer.body;
    EXPECT_EQ(jsonField(answer.body, "kind"), c.kind);
    if (c.notLive.empty()) {
      EXPECT_EQ(jsonField(answer.body, "notLive"), std::nullopt) << answer.body;
    } else {
      EXPECT_NE(jsonField(answer.body, "notLive").value_or("").find(c.notLive), std::string::npos)
          << answer.body;
    }
    ids[jsonField(answer.body, "name").value_or("?")] = jsonField(answer.body, "id").value_or("?");
  }
  // Sent a second after its playing time, to the server that allows none.
  waitForTheEndOf(tooOld, late, 1.0);
  // The wait added a whole second to the playing time, which is more than this server's grace of
  // 0. The session itself is known and unused, so lateness is the one reason left.
  const HttpAnswer old = post(strict->port(), "/api/runs", tooOld);
  ASSERT_EQ(old.status, 201) << old.body;
  EXPECT_EQ(jsonField(old.body, "kind"), "verified");
  EXPECT_NE(jsonField(old.body, "notLive").value_or("").find("s after its session, more than its"),
            std::string::npos)
      << old.body;

  // Each kind alone, and the kind of every run.
  const HttpAnswer liveTable = get(server->port(), "/api/table?kind=live");
  // ANN is the only live run, so the first id in the filtered table must be hers.
  EXPECT_EQ(jsonField(liveTable.body, "id"), ids["ANN"]) << liveTable.body;
  EXPECT_EQ(liveTable.body.find("BOB"), std::string::npos) << liveTable.body;
  const HttpAnswer verifiedTable = get(server->port(), "/api/table?kind=verified");
  for (const char* name : {"BOB", "UNK", "JUMP", "OLD"})
    EXPECT_NE(verifiedTable.body.find(name), std::string::npos) << name << verifiedTable.body;
  EXPECT_EQ(verifiedTable.body.find("ANN"), std::string::npos) << verifiedTable.body;
  EXPECT_EQ(jsonField(get(server->port(), "/api/runs/" + ids["ANN"]).body, "kind"), "seeded live");
  EXPECT_EQ(jsonField(get(server->port(), "/api/runs/" + ids["BOB"]).body, "kind"), "verified");
  // The HTML table takes the same filter as the JSON one, and refuses an unknown kind in the same
  // way.
  const HttpAnswer page = get(server->port(), "/table?kind=live");
  EXPECT_NE(page.body.find("<td>ANN</td>"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("<td>seeded live</td>"), std::string::npos) << page.body;
  EXPECT_EQ(page.body.find("<td>BOB</td>"), std::string::npos) << page.body;
  EXPECT_EQ(get(server->port(), "/table?kind=some").status, 400);
}

// A table of schema version 1, made before there were sessions: migrated at start, its runs
// kept as verified ones.
TEST_P(WorldServer, ATableOfTheFirstSchemaIsMigratedAtStart) {
  const bool postgres = GetParam() == Store::Postgres;
  // The two databases name their column types differently, so the old schema is put together with
  // the types of the store under test.
  const std::string real = postgres ? "DOUBLE PRECISION" : "REAL";
  // These tables hold neither a run's kind nor any sessions, so the server has to add both. The
  // one row has 'x' for its replay, which is no run, so a migration that judged old rows again
  // would lose it.
  const std::string schemaOne =
      std::string("CREATE TABLE tarnwick_schema (version INTEGER NOT NULL);") +
      (postgres ? "CREATE TABLE runs (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                : "CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, ") +
      "sha256 TEXT NOT NULL UNIQUE, score " + real +
      " NOT NULL, pits INTEGER NOT NULL, depth INTEGER NOT NULL, name TEXT NOT NULL, " +
      "name_typed " + (postgres ? "BOOLEAN" : "INTEGER") +
      " NOT NULL, sent_at BIGINT NOT NULL, replay " + (postgres ? "BYTEA" : "BLOB") +
      " NOT NULL);"
      "CREATE INDEX runs_by_rank ON runs (score DESC, id ASC);"
      "INSERT INTO tarnwick_schema (version) VALUES (1);"
      "INSERT INTO runs (sha256, score, pits, depth, name, name_typed, sent_at, replay) VALUES "
      "('00', 7946, 1, 212, 'OLDTIMER', " +
      (postgres ? "true" : "1") + ", 1798243200, 'x');";
  const std::vector<std::string> options = store_->options();
  // ON_ERROR_STOP makes psql report a failed statement in its exit status, which the ASSERT on
  // runCommand below relies on.
  const std::vector<std::string> tool =
      postgres ? std::vector<std::string>{"psql",     "-q", "-v",     "ON_ERROR_STOP=1",
                                          options[1], "-c", schemaOne}
               : std::vector<std::string>{"sqlite3", options[1], schemaOne};
  // "command -v" is built into the shell, hence the sh around it. A machine without the client
  // tool skips the test instead of failing it.
  if (runCommand({"sh", "-c", "command -v " + tool[0]}) != 0)
    GTEST_SKIP() << tool[0] << " is not installed";
  // Must be done before start(), so that the server finds the old tables already there and does
  // not begin with an empty store.
  ASSERT_EQ(runCommand(tool), 0);
  const auto server = start();
  const HttpAnswer table = get(server->port(), "/api/table");
  EXPECT_EQ(jsonField(table.body, "name"), "OLDTIMER") << table.body;
  EXPECT_EQ(jsonField(table.body, "kind"), "verified") << table.body;
  // Sessions had no place in the old schema, so an issued one shows that the migration made room
  // for them.
  EXPECT_EQ(post(server->port(), "/api/sessions", "").status, 201);
  const HttpAnswer sent = post(server->port(), "/api/runs", golden());
  EXPECT_EQ(sent.status, 201) << sent.body;
  // Ranks go by score and then by id, so the golden run comes second as long as its score is not
  // above the old row's 7946.
  EXPECT_EQ(jsonField(sent.body, "rank"), "2") << sent.body;
  // Started again, the table is of this version already.
  server->stop(SIGTERM);
  // The temporary server lives until the end of the full expression, long enough for get() to be
  // answered. Starting on a migrated table must neither fail nor change its rows.
  EXPECT_EQ(jsonField(get(start()->port(), "/api/table?kind=verified").body, "name"), "OLDTIMER");
}

TEST_P(WorldServer, AHostileNameStaysText) {
  const auto server = start();
  // A quote becomes an apostrophe and byte 26 a space, as the hall of fame stores a name.
  const std::string sent = "<script>alert(\"x\")</script>'); DROP TABLE runs; -- \x1a \u263a\u2665";
  // Three spaces follow the dashes: the one sent, the one that byte 26 became, and the one sent
  // after it.
  const std::string kept = "<script>alert('x')</script>'); DROP TABLE runs; --   \u263a\u2665";
  const HttpAnswer answer =
      post(server->port(), "/api/runs?name=" + percentEncoded(sent), runWithoutAName());
  ASSERT_EQ(answer.status, 201) << answer.body;
  // The JSON must hold no raw '<' at all, while jsonField below still reads the name back with its
  // angle brackets. The character therefore has to be written as an escape.
  EXPECT_EQ(answer.body.find('<'), std::string::npos) << answer.body;
  EXPECT_EQ(jsonField(answer.body, "name"), kept);
  const std::string id = jsonField(answer.body, "id").value_or("?");
  const HttpAnswer recorded = get(server->port(), "/api/runs/" + id);
  EXPECT_EQ(jsonField(recorded.body, "name"), kept);
  // The name came in the query and was not typed in the run, and the record keeps that difference.
  EXPECT_EQ(jsonField(recorded.body, "nameTyped"), "false");
  const HttpAnswer page = get(server->port(), "/table");
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(
      page.body.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&#39;); DROP TABLE runs; --"),
      std::string::npos)
      << page.body;
  // Searches the whole page, so the table page may not have a script tag of its own either.
  EXPECT_EQ(page.body.find("<script"), std::string::npos);
  EXPECT_NE(page.body.find("\u263a\u2665"), std::string::npos);
  EXPECT_NE(page.body.find("href=\"/watch/" + id + "\""), std::string::npos);
  // The table is still there, and so is the row, once the server starts again.
  server->stop(SIGTERM);
  // A fresh process on the same store reads the row from the database and not from the memory of
  // the first server.
  const auto again = start();
  EXPECT_EQ(jsonField(get(again->port(), "/api/runs/" + id).body, "name"), kept);
  // A name the hall of fame refuses is refused.
  const HttpAnswer comma = post(again->port(), "/api/runs?name=a%2Cb", runTyping("X"));
  // These runs have a typed name of their own, yet a bad name in the query still gets the request
  // refused. %2C is a comma; %FF is a byte that no UTF-8 text contains.
  EXPECT_EQ(comma.status, 400) << comma.body;
  const HttpAnswer notUtf8 = post(again->port(), "/api/runs?name=%FF", runTyping("X"));
  EXPECT_EQ(notUtf8.status, 400) << notUtf8.body;
}

TEST_P(WorldServer, HostileBodiesAreRefusedAndTheServerStaysUp) {
  // The limit is raised so that the many files are answered on their content and not with 429.
  const auto server = start({"--runs-per-minute", "1000"});
  for (const char* folder :
       {"tests/replay/hostile", "tests/fuzz/corpus/replay_file", "tests/fuzz/corpus/score_file"}) {
    for (const auto& item : std::filesystem::directory_iterator(Source / folder)) {
      SCOPED_TRACE(item.path().string());
      const std::string text = readBytes(item.path());
      const HttpAnswer answer = post(server->port(), "/api/runs", text);
      // Some corpus files may hold a valid run, and two may hold the same one, so both 201 and 409
      // are right. Anything else must be a 4xx: a 5xx would mean that the input had made the
      // server itself fail.
      if (server::verifyRun(text).run) {
        EXPECT_TRUE(answer.status == 201 || answer.status == 409) << answer.body;
      } else {
        EXPECT_GE(answer.status, 400) << answer.body;
        EXPECT_LT(answer.status, 500) << answer.body;
      }
    }
  }
  // Whole requests written by hand, for what an ordinary client would not send. The chunk size
  // 100001 is hexadecimal, one byte over a MiB. The huge Content-Length has no body after it, so
  // the 413 must come from the header alone. Strings with explicit lengths hold NUL bytes, where a
  // plain literal would end.
  struct Case {
    const char* what;
    std::string request;
    int status;
  } cases[] = {
      {"over a MiB",
       "POST /api/runs HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
           std::to_string(1024 * 1024 + 1) + "\r\n\r\n" + std::string(1024 * 1024 + 1, 'a'),
       413},
      {"a length it never sends",
       "POST /api/runs HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: "
       "999999999999\r\n\r\n",
       413},
      {"binary",
       "POST /api/runs HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 4\r\n\r\n" +
           std::string("\x00\xff\x1a\n", 4),
       422},
      {"chunked over a MiB",
       "POST /api/runs HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: "
       "chunked\r\n\r\n"
       "100001\r\n" +
           std::string(0x100001, 'b') + "\r\n0\r\n\r\n",
       413},
      {"no such run", "GET /api/runs/999999 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
      {"no such id", "GET /api/runs/1x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
      {"out of the site", "GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
       404},
      {"escaped out",
       "GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
      {"another method", "DELETE /api/table HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 405},
      {"not HTTP", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HttpAnswer answer = httpExchange(server->port(), c.request);
    // Expected status 0 marks bytes that are not HTTP: getting no status back and getting a 400
    // are both accepted.
    if (c.status == 0) {
      EXPECT_TRUE(answer.status == 0 || answer.status == 400) << answer.status;
    } else {
      EXPECT_EQ(answer.status, c.status) << answer.headers << answer.body;
    }
  }
  // Being alive is not enough, so the server must also still answer a plain read after all of
  // this.
  EXPECT_TRUE(server->running());
  EXPECT_EQ(get(server->port(), "/api/table").status, 200);
}

TEST_P(WorldServer, AnAddressSendsSoManyRunsAndStartsSoManySessionsAMinute) {
  const auto server = start({"--runs-per-minute", "3", "--sessions-per-minute", "2"});
  std::vector<int> statuses;
  // Four different names make four different runs, so the last can only be turned away by the
  // limit of 3 and not as a duplicate.
  for (const char* name : {"A", "B", "C", "D"})
    statuses.push_back(post(server->port(), "/api/runs", runTyping(name)).status);
  EXPECT_EQ(statuses, (std::vector<int>{201, 201, 201, 429}));
  std::vector<int> sessions;
  // The runs sent just before do not use up the session limit: two sessions still start, and the
  // third is refused.
  for (int i = 0; i < 3; ++i) sessions.push_back(post(server->port(), "/api/sessions", "").status);
  EXPECT_EQ(sessions, (std::vector<int>{201, 201, 429}));
  EXPECT_EQ(get(server->port(), "/api/table").status, 200) << "reading is not limited";
}

TEST_P(WorldServer, SlowSendersDoNotStopOthersBeingServed) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // Leaves about 100 descriptors for the test's other needs: a limit of 1024 gives 924 slow
  // senders. The comparison with 100 comes first because rlim_t is unsigned and the subtraction
  // would wrap round. At 100 or below there are no slow senders.
  const int slow =
      static_cast<int>(std::min<rlim_t>(1000, files.rlim_cur > 100 ? files.rlim_cur - 100 : 0));
  // All the sockets come from the loopback address, so the limit per address must lie above their
  // greatest number, 1000.
  const auto server = start({"--connections-per-address", "5000"});
  std::vector<int> sockets;
  for (int i = 0; i < slow; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::send(fd, "POST /api/runs HTTP/1.1\r\nContent-Length: 100\r\n\r\n", 47, MSG_NOSIGNAL);
    sockets.push_back(fd);
  }
  // While they trickle a byte each, others are served.
  for (int round = 0; round < 3; ++round) {
    // Three rounds add only three bytes, so the requests stay unfinished throughout. MSG_NOSIGNAL
    // keeps a connection closed by the server from ending the test with SIGPIPE.
    for (const int fd : sockets) ::send(fd, "x", 1, MSG_NOSIGNAL);
    const HttpAnswer answer = get(server->port(), "/api/table");
    EXPECT_EQ(answer.status, 200);
    // The round number makes each run new, so 201 shows that it was judged and stored while the
    // slow senders were still connected.
    EXPECT_EQ(post(server->port(), "/api/runs", runTyping("R" + std::to_string(round))).status,
              201);
  }
  for (const int fd : sockets) ::close(fd);
  EXPECT_TRUE(server->running());
}

TEST_P(WorldServer, AKillUnderLoadLosesNoAnsweredRunAndKeepsNoneTwice) {
  auto server = start({"--runs-per-minute", "100000"});
  // Copied so that the client threads do not touch the server object while the main thread stops
  // it.
  const std::uint16_t port = server->port();
  std::mutex mutex;
  // Shared by the eight clients and the waiting loop under the mutex. After the threads are joined
  // it is read without the lock.
  std::map<std::string, std::string> answered;  // id -> name
  // Hands each request its own number, so no two clients send the same run and a name seen twice
  // can only be a run stored twice.
  std::atomic<int> next{0};
  std::atomic<bool> killed{false};
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    clients.emplace_back([&] {
      while (!killed) {
        const std::string name = "K" + std::to_string(next++);
        // The query offers "x", but the check after the restart expects the typed name, so the
        // typed one must win.
        const HttpAnswer answer = post(port, "/api/runs?name=x", runTyping(name));
        // Only an answered 201 is a promise to keep the run. Requests cut off by the kill are not
        // counted here.
        if (answer.status == 201) {
          std::lock_guard lock(mutex);
          answered[jsonField(answer.body, "id").value_or("?")] = name;
        }
      }
    });
  }
  // Killed once it has answered a good few, with requests in flight.
  for (int wait = 0; wait < 6000; ++wait) {
    {
      std::lock_guard lock(mutex);
      if (answered.size() >= 40) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  server->stop(SIGKILL);
  // Set after the kill, so that the clients are still sending at the moment the server dies.
  killed = true;
  for (std::thread& client : clients) client.join();
  // Comes after the join because a failed ASSERT returns, and destroying threads that can still be
  // joined would end the whole program.
  ASSERT_GE(answered.size(), 40u);

  const auto restarted = start();
  for (const auto& [id, name] : answered) {
    const HttpAnswer run = get(restarted->port(), "/api/runs/" + id);
    ASSERT_EQ(run.status, 200) << "run " << id << " answered 201 is lost";
    EXPECT_EQ(jsonField(run.body, "name"), name);
  }
  std::multiset<std::string> names;
  // Reads pages of 100, the largest limit the server takes, until one is short: 240 rows come as
  // 100, 100 and 40.
  for (int offset = 0;; offset += 100) {
    const HttpAnswer page =
        get(restarted->port(), "/api/table?limit=100&offset=" + std::to_string(offset));
    ASSERT_EQ(page.status, 200);
    int rows = 0;
    for (std::size_t at = page.body.find("\"name\":"); at != std::string::npos;
         at = page.body.find("\"name\":", at + 1), ++rows)
      names.insert(jsonField(page.body.substr(at - 1), "name").value_or("?"));
    if (rows < 100) break;
  }
  for (const std::string& name : names) EXPECT_EQ(names.count(name), 1u) << name << " twice";
  // More rows than answers are allowed: a run may have been stored just before the kill cut off
  // its answer. The bound below is the count of names ever handed out.
  EXPECT_GE(names.size(), answered.size());
  EXPECT_LE(static_cast<int>(names.size()), next.load());
}

// PostgreSQL gone for a while under load: the server says 503, then serves again by itself.
TEST(WorldServerOnPostgres, AnOutageAnswers503AndTheServerRecovers) {
  const std::string why = PostgresCluster::missing();
  if (!why.empty()) GTEST_SKIP() << why;
  PostgresCluster cluster;
  // Two connections, fewer than the requests the outage fails: none of them may be lost.
  RunningServer server(
      {"--database", cluster.uri(), "--runs-per-minute", "1000", "--threads", "2"});
  ASSERT_EQ(post(server.port(), "/api/runs", runTyping("BEFORE")).status, 201);
  // Several connections in the pool, all of which the outage breaks.
  const auto together = [&](const std::string& target) {
    std::vector<std::thread> readers;
    // Sized beforehand so that each thread writes only its own element and needs no lock. The join
    // then makes the results readable here.
    std::vector<int> statuses(8);
    for (int i = 0; i < 8; ++i)
      readers.emplace_back(
          [&, i] { statuses[static_cast<std::size_t>(i)] = get(server.port(), target).status; });
    for (std::thread& reader : readers) reader.join();
    return statuses;
  };
  EXPECT_EQ(together("/api/table"), std::vector<int>(8, 200));
  cluster.stop();
  // Ten requests fail against two connections. If each failure cost the pool one, it would be
  // empty after the second, and the reads after the restart would not be served.
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const HttpAnswer sent = post(server.port(), "/api/runs", runTyping("DOWN" + std::to_string(i)));
    EXPECT_EQ(sent.status, 503) << sent.body;
    EXPECT_EQ(get(server.port(), "/api/table").status, 503);
  }
  cluster.start();
  // The server was not restarted, so it has to replace its broken connections by itself, and the
  // very first requests must succeed.
  EXPECT_EQ(together("/api/table"), std::vector<int>(8, 200));
  const HttpAnswer after = post(server.port(), "/api/runs", runTyping("AFTER"));
  EXPECT_EQ(after.status, 201) << after.body;
  // Rank 2 puts it behind BEFORE alone, which ties and came first. A DOWN run stored in spite of
  // its 503 would push it lower.
  EXPECT_EQ(jsonField(after.body, "rank"), "2");
  const HttpAnswer table = get(server.port(), "/api/table");
  EXPECT_EQ(table.status, 200);
  EXPECT_NE(table.body.find("BEFORE"), std::string::npos);
  EXPECT_TRUE(server.running());
}

// Two servers on one PostgreSQL are one table: runs sent to either rank in both.
TEST(WorldServerOnPostgres, TwoServersShareOneTable) {
  const std::string why = PostgresCluster::missing();
  if (!why.empty()) GTEST_SKIP() << why;
  PostgresCluster cluster;
  RunningServer first({"--database", cluster.uri()});
  RunningServer second({"--database", cluster.uri()});
  const HttpAnswer one = post(first.port(), "/api/runs", runTyping("ONE"));
  const HttpAnswer two = post(second.port(), "/api/runs", runTyping("TWO"));
  ASSERT_EQ(one.status, 201) << one.body;
  ASSERT_EQ(two.status, 201) << two.body;
  EXPECT_EQ(jsonField(two.body, "rank"), "2");
  // ONE went to the first server, so the second can only know it as a duplicate through the shared
  // table.
  EXPECT_EQ(post(second.port(), "/api/runs", runTyping("ONE")).status, 409);
  EXPECT_EQ(get(first.port(), "/api/table").body, get(second.port(), "/api/table").body);
}

// "watch" opens the page on the run itself, and the page's files are served from its folder
// and nothing beyond it.
TEST(WorldServerPage, WatchOpensThePageOnTheRunAndOnlyTheSitesFilesAreServed) {
  TempDir folder;
  std::filesystem::create_directories(folder / "site/sub");
  writeBytes(folder / "site/index.html", "<p>the page</p>");
  writeBytes(folder / "site/sub/tarnwick.js", "// js");
  writeBytes(folder / "site/tarnwick.webmanifest", "{}");
  writeBytes(folder / "site/.hidden", "hidden");
  writeBytes(folder / "secret", "secret");
  // The link lies inside the site but leads to a file outside it, so a check of the path's text
  // alone would not be enough.
  std::filesystem::create_symlink(folder / "secret", folder / "site/leak");
  RunningServer server(
      {"--db", (folder / "world.db").string(), "--site", (folder / "site").string()});
  const std::string text = golden();
  const HttpAnswer sent = post(server.port(), "/api/runs", text);
  ASSERT_EQ(sent.status, 201) << sent.body;
  const std::string id = jsonField(sent.body, "id").value_or("?");
  const HttpAnswer watch = get(server.port(), "/watch/" + id);
  ASSERT_EQ(watch.status, 200);
  const std::string marker = "href=\"/#replay=";
  const std::size_t at = watch.body.find(marker);
  ASSERT_NE(at, std::string::npos) << watch.body;
  // Skips the six characters of href=" so that the link begins at "/#replay=" and runs up to the
  // next quote. Decoded, it must give the whole replay exactly as sent, since the page gets the
  // run from the link itself.
  const std::size_t start = at + 6;
  EXPECT_EQ(replay::replayOfLink(watch.body.substr(start, watch.body.find('"', start) - start)),
            text);
  EXPECT_EQ(get(server.port(), "/watch/999").status, 404);

  // A null body means that only the status is checked. Folders, dot files, doubled slashes and
  // paths with ".." are refused even where they would lead to a file that is served by its plain
  // path.
  struct Case {
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"/", 200, "<p>the page</p>"},
      {"/index.html", 200, "<p>the page</p>"},
      {"/sub/tarnwick.js", 200, "// js"},
      {"/.hidden", 404, nullptr},
      {"/leak", 404, nullptr},
      {"/sub/../index.html", 404, nullptr},
      {"/sub//tarnwick.js", 404, nullptr},
      {"/sub", 404, nullptr},
      {"/missing.html", 404, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const HttpAnswer answer = get(server.port(), c.path);
    EXPECT_EQ(answer.status, c.status);
    if (c.body) {
      EXPECT_EQ(answer.body, c.body);
    }
  }
  EXPECT_NE(get(server.port(), "/sub/tarnwick.js").headers.find("text/javascript"),
            std::string::npos);
  // The page's manifest by its own type, as browsers expect of an installable page.
  EXPECT_NE(get(server.port(), "/tarnwick.webmanifest").headers.find("application/manifest+json"),
            std::string::npos);
}

// The last argument names the instances after their store, as in
// Stores/WorldServer.AHostileNameStaysText/Sqlite, so that a filter can pick one kind. Without it
// gtest would number them.
INSTANTIATE_TEST_SUITE_P(Stores, WorldServer, ::testing::Values(Store::Sqlite, Store::Postgres),
                         [](const ::testing::TestParamInfo<Store>& info) {
                           return info.param == Store::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace tarnwick::testing

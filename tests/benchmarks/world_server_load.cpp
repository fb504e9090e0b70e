// The world server under load, run by hand (never by CTest): build/tests/world_server_load
// [RUNS] [CLIENTS] [STORED]. Two servers share one PostgreSQL cluster of its own; CLIENTS
// clients (200) send RUNS distinct valid runs (10,000: the golden run with other names typed)
// to them in turn, then the table is checked: none lost, none twice, ranks in the order the runs
// came. Prints the latencies (p50, p99), the runs judged a second on one core, GET /api/table's
// p99 with STORED (1,000,000) runs on each store, and the servers' peak memory.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "server/run_verifier.h"
#include "server/world/world_harness.h"

namespace {

using namespace tarnwick::testing;
using Clock = std::chrono::steady_clock;

const std::filesystem::path Source(TARNWICK_SOURCE_DIR);

std::string runTyping(const std::string& golden, const std::string& name) {
  std::string text = golden;
  const std::string typed = "key \"A\"\nkey \"C\"\nkey \"E\"\n";
  std::string keys;
  for (const char c : name) keys += std::string("key \"") + c + "\"\n";
  text.replace(text.find(typed), typed.size(), keys);
  return text;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

long peakKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  return -1;
}

// GET /api/table (first page, and a page deep down) `count` times: p50 and p99 in ms.
void timeTable(const char* store, std::uint16_t port, long stored) {
  for (const std::string& query : {std::string(""), "?offset=" + std::to_string(stored / 2)}) {
    std::vector<double> ms;
    // The first page is what players ask for; a page deep down costs a walk to it, so fewer.
    for (int i = 0; i < (query.empty() ? 500 : 20); ++i) {
      const auto start = Clock::now();
      const HttpAnswer answer = get(port, "/api/table" + query);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (answer.status != 200) std::printf("  GET failed: %d\n", answer.status);
    }
    std::printf("GET /api/table%s on %s with %ld runs: p50 %.2f ms, p99 %.2f ms\n", query.c_str(),
                store, stored, percentile(ms, 0.5), percentile(ms, 0.99));
  }
}

// Rows of made-up runs, straight into the table (the API would judge each one).
constexpr const char* FillSql =
    "INSERT INTO runs (sha256, score, pits, depth, name, name_typed, sent_at, replay) "
    "SELECT 'fill' || n, ((n %% 100000) * 7919) %% 100000, 1, 1, 'FILL' || n, %s, 0, %s FROM %s";

}  // namespace

int load(PostgresCluster& cluster, const std::string& golden, int runs, int clients, long stored);

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int runs = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int clients = argc > 2 ? std::atoi(argv[2]) : 200;
  const long stored = argc > 3 ? std::atol(argv[3]) : 1000000;
  const std::string golden = readBytes(Source / "tests/replays/hall_of_fame.replay");
  const std::string why = PostgresCluster::missing();
  if (!why.empty()) {
    std::printf("skipped: %s\n", why.c_str());
    return 0;
  }

  // Judged on one core.
  {
    const auto start = Clock::now();
    int judged = 0;
    while (Clock::now() - start < std::chrono::seconds(3)) {
      if (!tarnwick::server::verifyRun(runTyping(golden, "J" + std::to_string(judged))).run)
        return 1;
      ++judged;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("runs judged a second on one core (a one-pit run): %.0f\n", judged / seconds);
  }

  PostgresCluster cluster;
  try {
    return load(cluster, golden, runs, clients, stored);
  } catch (const std::exception& error) {
    std::printf("failed: %s\n", error.what());
    return 1;
  }
}

int load(PostgresCluster& cluster, const std::string& golden, int runs, int clients, long stored) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::string threads = std::to_string(std::max(1u, cores / 2));
  RunningServer first({"--database", cluster.uri(), "--threads", threads, "--runs-per-minute",
                       "999999", "--connections-per-address", "1000"});
  RunningServer second({"--database", cluster.uri(), "--threads", threads, "--runs-per-minute",
                        "999999", "--connections-per-address", "1000"});
  std::atomic<int> next{0};
  std::mutex mutex;
  std::vector<double> latencies;
  std::map<std::string, std::string> answered;  // id -> name
  int failures = 0;
  const auto start = Clock::now();
  std::vector<std::thread> threadsRunning;
  for (int c = 0; c < clients; ++c) {
    threadsRunning.emplace_back([&, c] {
      const std::uint16_t port = c % 2 == 0 ? first.port() : second.port();
      for (int n; (n = next++) < runs;) {
        const std::string name = "W" + std::to_string(n);
        const auto sent = Clock::now();
        const HttpAnswer answer = post(port, "/api/runs", runTyping(golden, name));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        std::lock_guard lock(mutex);
        latencies.push_back(ms);
        if (answer.status == 201) {
          answered[jsonField(answer.body, "id").value_or("?")] = name;
        } else {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threadsRunning) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf(
      "%d runs from %d clients to two servers in %.1f s: %.0f a second on %u cores; "
      "p50 %.1f ms, p99 %.1f ms; %d not 201\n",
      runs, clients, seconds, runs / seconds, cores, percentile(latencies, 0.5),
      percentile(latencies, 0.99), failures);

  // None lost, none twice, ranked in the order they came (one score, so by id).
  std::set<std::string> seen;
  long lost = 0, twice = 0, misranked = 0, rows = 0;
  long lastId = 0;
  for (int offset = 0;; offset += 100) {
    const HttpAnswer page =
        get(first.port(), "/api/table?limit=100&offset=" + std::to_string(offset));
    int onPage = 0;
    for (std::size_t at = page.body.find("{\"id\":"); at != std::string::npos;
         at = page.body.find("{\"id\":", at + 1), ++onPage) {
      const std::string row = page.body.substr(at, page.body.find('}', at) - at + 1);
      const long id = std::atol(jsonField(row, "id").value_or("0").c_str());
      if (id <= lastId || jsonField(row, "rank") != std::to_string(rows + 1)) ++misranked;
      lastId = id;
      ++rows;
      if (!seen.insert(jsonField(row, "name").value_or("?")).second) ++twice;
    }
    if (onPage < 100) break;
  }
  for (const auto& [id, name] : answered) lost += seen.count(name) == 0;
  std::printf("table: %ld rows, %zu answered 201, %ld lost, %ld twice, %ld out of rank order\n",
              rows, answered.size(), lost, twice, misranked);
  std::printf("peak memory: first server %ld KiB, second %ld KiB\n", peakKib(first.pid()),
              peakKib(second.pid()));

  // The table's first page with many runs stored, on PostgreSQL and on SQLite.
  {
    PGconn* connection = PQconnectdb(cluster.uri().c_str());
    char sqlText[512];
    std::snprintf(sqlText, sizeof sqlText, FillSql, "false", "''::bytea",
                  ("generate_series(1, " + std::to_string(stored) + ") AS n").c_str());
    PGresult* result = PQexec(connection, sqlText);
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
      std::printf("fill: %s", PQerrorMessage(connection));
    PQclear(result);
    PQclear(PQexec(connection, "ANALYZE runs"));
    PQfinish(connection);
    timeTable("PostgreSQL", first.port(), stored);
  }
  {
    TempDir folder;
    const std::string db = (folder / "world.db").string();
    { RunningServer makesTheTables({"--db", db}); }
    sqlite3* connection = nullptr;
    sqlite3_open(db.c_str(), &connection);
    char sqlText[512];
    std::snprintf(sqlText, sizeof sqlText, FillSql, "0", "x''",
                  ("(WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < " +
                   std::to_string(stored) + ") SELECT n FROM c)")
                      .c_str());
    char* error = nullptr;
    if (sqlite3_exec(connection, sqlText, nullptr, nullptr, &error) != SQLITE_OK)
      std::printf("fill: %s\n", error);
    sqlite3_exec(connection, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(connection);
    RunningServer server({"--db", db});
    timeTable("SQLite", server.port(), stored);
    std::printf("peak memory: the SQLite server %ld KiB\n", peakKib(server.pid()));
  }
  return 0;
}

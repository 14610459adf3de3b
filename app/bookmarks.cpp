#include "app/bookmarks.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "app/parallel_view.h"
#include "app/reader.h"
#include "app/translations.h"
#include "platform/shared_library.h"
#include "runtime/conversions.h"
#include "runtime/safe_open.h"
#include "session/session.h"
#include "session/session_log.h"
#include "session/settings.h"

namespace bookmarks {

namespace {

// How long a node waits for another node's write to finish before it gives
// up on the bookmark (the caller's keys wait meanwhile).
constexpr int kBusyMilliseconds = 2000;
// The wait goes in steps this short: another node's transaction takes well
// under a millisecond, so a node that finds the lock taken is back almost as
// soon as it is free (SQLite's own handler sleeps up to 100 ms a step). The
// same pause is made before a step that SQLite answers "busy" at once,
// without its busy handler, where waiting could deadlock (changing the
// journal mode, creating the tables while another node does the same).
constexpr int kWaitStepMilliseconds = 1;

constexpr const char* kSqliteLibrary = "libsqlite3.so.0";

// SQLite, loaded at the first use of the bookmarks (a session that keeps
// none never maps it): the functions the bookmarks call.
struct SqliteApi {
  decltype(&::sqlite3_bind_int) bind_int;
  decltype(&::sqlite3_bind_int64) bind_int64;
  decltype(&::sqlite3_bind_parameter_count) bind_parameter_count;
  decltype(&::sqlite3_bind_text) bind_text;
  decltype(&::sqlite3_busy_handler) busy_handler;
  decltype(&::sqlite3_close) close;
  decltype(&::sqlite3_column_int) column_int;
  decltype(&::sqlite3_column_int64) column_int64;
  decltype(&::sqlite3_column_text) column_text;
  decltype(&::sqlite3_db_config) db_config;
  decltype(&::sqlite3_errmsg) errmsg;
  decltype(&::sqlite3_exec) exec;
  decltype(&::sqlite3_finalize) finalize;
  decltype(&::sqlite3_free) free;
  decltype(&::sqlite3_get_autocommit) get_autocommit;
  decltype(&::sqlite3_open_v2) open_v2;
  decltype(&::sqlite3_prepare_v2) prepare_v2;
  decltype(&::sqlite3_reset) reset;
  decltype(&::sqlite3_sleep) sleep;
  decltype(&::sqlite3_step) step;
};

SqliteApi g_sqlite;

// Loads SQLite once; "" when it is there, else why not (said again at each
// try, the database's failure is logged once).
const std::string& LoadSqlite() {
  static const std::string why = [] {
    SqliteApi api{};
    const std::string problem = platform::LoadLibrary(
        kSqliteLibrary, {platform::Symbol("sqlite3_bind_int", api.bind_int),
                         platform::Symbol("sqlite3_bind_int64", api.bind_int64),
                         platform::Symbol("sqlite3_bind_parameter_count", api.bind_parameter_count),
                         platform::Symbol("sqlite3_bind_text", api.bind_text),
                         platform::Symbol("sqlite3_busy_handler", api.busy_handler),
                         platform::Symbol("sqlite3_close", api.close),
                         platform::Symbol("sqlite3_column_int", api.column_int),
                         platform::Symbol("sqlite3_column_int64", api.column_int64),
                         platform::Symbol("sqlite3_column_text", api.column_text),
                         platform::Symbol("sqlite3_db_config", api.db_config),
                         platform::Symbol("sqlite3_errmsg", api.errmsg),
                         platform::Symbol("sqlite3_exec", api.exec),
                         platform::Symbol("sqlite3_finalize", api.finalize),
                         platform::Symbol("sqlite3_free", api.free),
                         platform::Symbol("sqlite3_get_autocommit", api.get_autocommit),
                         platform::Symbol("sqlite3_open_v2", api.open_v2),
                         platform::Symbol("sqlite3_prepare_v2", api.prepare_v2),
                         platform::Symbol("sqlite3_reset", api.reset),
                         platform::Symbol("sqlite3_sleep", api.sleep),
                         platform::Symbol("sqlite3_step", api.step)});
    if (problem.empty()) g_sqlite = api;
    return problem;
  }();
  return why;
}

const SqliteApi& Sql() { return g_sqlite; }

bool Busy(int result) {
  const int primary = result & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS bookmarks ("
    " user TEXT NOT NULL, translation TEXT NOT NULL,"
    " book INTEGER NOT NULL, top_line INTEGER NOT NULL,"
    " saved TEXT NOT NULL DEFAULT (datetime('now')),"
    " PRIMARY KEY (user, translation));"
    "CREATE TABLE IF NOT EXISTS translations ("
    " user TEXT PRIMARY KEY, translation TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS plan_chapters ("
    " user TEXT NOT NULL, plan TEXT NOT NULL, day INTEGER NOT NULL,"
    " book INTEGER NOT NULL, chapter INTEGER NOT NULL,"
    " PRIMARY KEY (user, plan, day, book, chapter));"
    "CREATE TABLE IF NOT EXISTS plan_days ("
    " user TEXT NOT NULL, plan TEXT NOT NULL, day INTEGER NOT NULL,"
    " finished_on INTEGER NOT NULL, PRIMARY KEY (user, plan, day));";

// Why the database at `path` must not be used, "" when it may: only a
// regular file of the door's user (or root), reached through no link, is
// the door's own (another program's database is never changed), or none yet.
std::string Unsuitable(const std::string& path) {
  if (const std::string link = platform::files::UnsafeLinkOnPath(path); !link.empty()) return link;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "";  // made by the open, as the door's own
  if (S_ISLNK(st.st_mode)) return "is a link, not followed";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (st.st_uid != ::geteuid() && st.st_uid != 0) {
    return "belongs to user " + std::to_string(st.st_uid) + ", not to the door's";
  }
  return "";
}

// The session's connection, opened at its first use and kept: the files, the
// WAL index and the prepared schema stay with it, and between changes it holds
// no lock another node waits for (WAL readers never block a writer). A
// failure of any step throws the connection away, so the next change opens
// the database afresh (and a transaction left open is undone on closing).
class Database {
 public:
  explicit Database(std::string path) : path_(std::move(path)) {
    if (const std::string& missing = LoadSqlite(); !missing.empty()) {
      Fail("SQLite cannot be loaded (" + missing + ")");
      return;
    }
    if (const std::string why = Unsuitable(path_); !why.empty()) {
      Fail(why);
      return;
    }
    if (Sql().open_v2(path_.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK) {
      Fail("cannot be opened");
      return;
    }
    Sql().busy_handler(db_, OnBusy, this);
    // Closing the last connection would otherwise copy the journal back into
    // the database under an exclusive lock that keeps every other node out,
    // with a disk sync on a busy disk: SQLite's own check-points (every
    // thousand pages, after a commit, beside the readers) do that work.
    Sql().db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // WAL lets readers on other nodes go on while one node writes; the mode
    // stays with the file, so only the first session of a new database sets
    // it (while another node holds the file, the change waits and is tried
    // again). A commit then waits for no disk sync: a bookmark may be lost
    // to a power cut, never to a crash of the door.
    while (Text("PRAGMA journal_mode;") != "wal") {
      if (!logged_ && Text("PRAGMA journal_mode=WAL;") == "wal") break;
      if (logged_) return;
      if (!WaitForOthers()) {
        Fail("cannot be set to WAL");
        return;
      }
    }
    if (!Run("PRAGMA synchronous=NORMAL;")) return;
    // The tables, made by the first node to need them, inside a write
    // transaction taken at once: two nodes making them at the same time then
    // wait for each other in turn instead of both reading first and failing
    // to write.
    if (Text("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND"
             " name IN ('bookmarks', 'translations', 'plan_chapters', 'plan_days');") != "4") {
      if (logged_ || !Run("BEGIN IMMEDIATE;") || !Run(kSchema) || !Run("COMMIT;")) return;
    }
    if (logged_) return;
    // The file as opened, to notice when the path comes to name another.
    if (::stat(path_.c_str(), &file_) != 0) {
      Fail("cannot be opened");
      return;
    }
    ok_ = true;
  }
  ~Database() {
    if (db_) Sql().close(db_);
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool Ok() const { return ok_; }
  /// Whether `path` still names the file this connection opened (the
  /// settings may name another, or the file may have been removed or
  /// replaced since).
  bool StillAt(const std::string& path) const {
    struct stat now {};
    return path == path_ && ::stat(path.c_str(), &now) == 0 && now.st_dev == file_.st_dev &&
           now.st_ino == file_.st_ino;
  }

  /// Starts the time budget of one change or question.
  void NewChange() { waitedMs_ = 0; }

  /// Waits a little for another node, within the time budget of this
  /// change; false when the budget is spent.
  bool WaitForOthers() {
    if (waitedMs_ >= kBusyMilliseconds) return false;
    Sql().sleep(kWaitStepMilliseconds);
    waitedMs_ += kWaitStepMilliseconds;
    return true;
  }

  bool Run(const char* sql) {
    for (;;) {
      char* message = nullptr;
      const int result = Sql().exec(db_, sql, nullptr, nullptr, &message);
      if (result == SQLITE_OK) return true;
      if (Busy(result) && WaitForOthers()) {
        Sql().free(message);
        continue;
      }
      Fail(message ? message : Sql().errmsg(db_));
      Sql().free(message);
      return false;
    }
  }

  /// A change that writes: the write lock taken at once, so that the
  /// busy handler waits for another node's write instead of a read
  /// transaction failing to become a write one. False (and logged) when the
  /// lock is not had within the time budget.
  bool BeginWrite() { return Run("BEGIN IMMEDIATE;"); }
  /// Ends the change begun by BeginWrite; closing without it undoes it.
  bool Commit() { return Run("COMMIT;"); }

  /// The first column of the first row `sql` gives, "" when none or when it
  /// cannot be read (then logged).
  std::string Text(const char* sql) {
    sqlite3_stmt* statement = Prepare(sql);
    if (!statement) return "";
    std::string text;
    if (Step(statement) == SQLITE_ROW) {
      const unsigned char* column = Sql().column_text(statement, 0);
      if (column) text = reinterpret_cast<const char*>(column);
    }
    Sql().finalize(statement);
    return text;
  }

  /// Prepares `sql`; null (and the failure logged) when it cannot be.
  sqlite3_stmt* Prepare(const char* sql) {
    for (;;) {
      sqlite3_stmt* statement = nullptr;
      const int result = Sql().prepare_v2(db_, sql, -1, &statement, nullptr);
      if (result == SQLITE_OK) return statement;
      if (Busy(result) && WaitForOthers()) continue;
      Fail(Sql().errmsg(db_));
      return nullptr;
    }
  }

  /// Steps a statement to its end or its first row; logs a failure.
  int Step(sqlite3_stmt* statement) {
    for (;;) {
      const int result = Sql().step(statement);
      if (result == SQLITE_ROW || result == SQLITE_DONE) return result;
      if (Busy(result) && WaitForOthers()) {
        Sql().reset(statement);
        continue;
      }
      Fail(Sql().errmsg(db_));
      return result;
    }
  }

 private:
  // SQLite's busy handler: the same budget as the retries.
  static int OnBusy(void* self, int) {
    return static_cast<Database*>(self)->WaitForOthers() ? 1 : 0;
  }

  void Fail(const std::string& why) {
    ok_ = false;
    // A write lock must not outlive the failed change: other nodes wait for it.
    if (db_ && !Sql().get_autocommit(db_)) Sql().exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    if (logged_) return;
    logged_ = true;
    // Said once a session: a database that stays unusable is tried again at
    // each use, and must not fill the log with the same line.
    thread_local std::string said;
    const std::string line = "bookmarks database " + path_ + ": " + why + "; no bookmark";
    if (line == said) return;
    said = line;
    session_log::Write(line);
  }

  std::string path_;
  struct stat file_ {};
  sqlite3* db_ = nullptr;
  bool ok_ = false;
  bool logged_ = false;
  int waitedMs_ = 0;
};

// The connection for a change or question, null when the database cannot be
// used (then logged). One a thread: a session is one thread, and the tests'
// threads that stand for nodes each get their own. A new path in the
// settings opens that database instead.
Database* Connect() {
  thread_local std::unique_ptr<Database> connection;
  const std::string path = DatabasePath();
  if (!connection || !connection->Ok() || !connection->StillAt(path)) {
    connection.reset();
    connection = std::make_unique<Database>(path);
  }
  connection->NewChange();
  return connection->Ok() ? connection.get() : nullptr;
}

void Bind(sqlite3_stmt* statement, int at, const std::string& text) {
  Sql().bind_text(statement, at, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string DatabasePath() { return settings::Current().bookmarks; }

void Save(const std::string& user, const std::string& translation, Place place) {
  if (settings::IsGuest(user)) return;
  Database* db = Connect();
  if (!db || !db->BeginWrite()) return;
  sqlite3_stmt* statement = db->Prepare(
      "INSERT INTO bookmarks (user, translation, book, top_line) VALUES (?1, ?2, ?3, ?4)"
      " ON CONFLICT (user, translation) DO UPDATE SET"
      " book = excluded.book, top_line = excluded.top_line, saved = datetime('now');");
  if (!statement) return;
  Bind(statement, 1, user);
  Bind(statement, 2, translation);
  Sql().bind_int(statement, 3, place.book);
  Sql().bind_int(statement, 4, place.topLine);
  const bool done = db->Step(statement) == SQLITE_DONE;
  Sql().finalize(statement);
  if (done) db->Commit();
}

std::optional<Place> Find(const std::string& user, const std::string& translation) {
  if (settings::IsGuest(user)) return std::nullopt;
  Database* db = Connect();
  if (!db) return std::nullopt;
  sqlite3_stmt* statement =
      db->Prepare("SELECT book, top_line FROM bookmarks WHERE user = ?1 AND translation = ?2;");
  if (!statement) return std::nullopt;
  Bind(statement, 1, user);
  Bind(statement, 2, translation);
  std::optional<Place> place;
  if (db->Step(statement) == SQLITE_ROW) {
    Place found{Sql().column_int(statement, 0), Sql().column_int(statement, 1)};
    if (found.book >= 1 && found.book <= 66 && found.topLine >= 1) place = found;
  }
  Sql().finalize(statement);
  return place;
}

void SaveTranslation(const std::string& user, const std::string& translation) {
  if (settings::IsGuest(user)) return;
  Database* db = Connect();
  if (!db || !db->BeginWrite()) return;
  sqlite3_stmt* statement = db->Prepare(
      "INSERT INTO translations (user, translation) VALUES (?1, ?2)"
      " ON CONFLICT (user) DO UPDATE SET translation = excluded.translation;");
  if (!statement) return;
  Bind(statement, 1, user);
  Bind(statement, 2, translation);
  const bool done = db->Step(statement) == SQLITE_DONE;
  Sql().finalize(statement);
  if (done) db->Commit();
}

std::string FindTranslation(const std::string& user) {
  if (settings::IsGuest(user)) return "";
  Database* db = Connect();
  if (!db) return "";
  sqlite3_stmt* statement = db->Prepare("SELECT translation FROM translations WHERE user = ?1;");
  if (!statement) return "";
  Bind(statement, 1, user);
  std::string translation;
  if (db->Step(statement) == SQLITE_ROW) {
    const unsigned char* text = Sql().column_text(statement, 0);
    if (text) translation = reinterpret_cast<const char*>(text);
  }
  Sql().finalize(statement);
  return translation;
}

namespace {

// One change to a caller's plan progress: `sql` with the user and the plan
// as ?1 and ?2 and `numbers` from ?3 on.
void ChangePlan(const char* sql, const std::string& user, const std::string& plan,
                std::initializer_list<int64_t> numbers) {
  if (settings::IsGuest(user)) return;  // the guest keeps no plan progress, as no bookmark
  Database* db = Connect();
  if (!db || !db->BeginWrite()) return;
  sqlite3_stmt* statement = db->Prepare(sql);
  if (!statement) return;
  Bind(statement, 1, user);
  Bind(statement, 2, plan);
  int at = 3;
  for (int64_t number : numbers) Sql().bind_int64(statement, at++, number);
  const bool done = db->Step(statement) == SQLITE_DONE;
  Sql().finalize(statement);
  if (done) db->Commit();
}

// The pairs of numbers `sql` gives for the user and the plan as ?1 and ?2
// (and `day` as ?3 when it asks for one).
std::vector<std::pair<int64_t, int64_t>> PlanRows(const char* sql, const std::string& user,
                                                  const std::string& plan, int day) {
  std::vector<std::pair<int64_t, int64_t>> rows;
  if (settings::IsGuest(user)) return rows;  // nor finds another guest's
  Database* db = Connect();
  if (!db) return rows;
  sqlite3_stmt* statement = db->Prepare(sql);
  if (!statement) return rows;
  Bind(statement, 1, user);
  Bind(statement, 2, plan);
  if (Sql().bind_parameter_count(statement) >= 3) Sql().bind_int(statement, 3, day);
  while (db->Step(statement) == SQLITE_ROW) {
    rows.emplace_back(Sql().column_int64(statement, 0), Sql().column_int64(statement, 1));
  }
  Sql().finalize(statement);
  return rows;
}

}  // namespace

void MarkPlanChapter(const std::string& user, const std::string& plan, int day, int book,
                     int chapter) {
  ChangePlan(
      "INSERT OR IGNORE INTO plan_chapters (user, plan, day, book, chapter)"
      " VALUES (?1, ?2, ?3, ?4, ?5);",
      user, plan, {day, book, chapter});
}

std::vector<std::pair<int, int>> PlanChaptersRead(const std::string& user, const std::string& plan,
                                                  int day) {
  std::vector<std::pair<int, int>> read;
  for (const auto& [book, chapter] :
       PlanRows("SELECT book, chapter FROM plan_chapters WHERE user = ?1 AND plan = ?2 AND"
                " day = ?3;",
                user, plan, day)) {
    read.emplace_back(static_cast<int>(book), static_cast<int>(chapter));
  }
  return read;
}

void FinishPlanDay(const std::string& user, const std::string& plan, int day, int64_t on) {
  ChangePlan(
      "INSERT OR IGNORE INTO plan_days (user, plan, day, finished_on) VALUES (?1, ?2, ?3, ?4);",
      user, plan, {day, on});
}

std::vector<std::pair<int, int64_t>> PlanDaysFinished(const std::string& user,
                                                      const std::string& plan) {
  std::vector<std::pair<int, int64_t>> days;
  for (const auto& [day, on] :
       PlanRows("SELECT day, finished_on FROM plan_days WHERE user = ?1 AND plan = ?2;", user, plan,
                0)) {
    days.emplace_back(static_cast<int>(day), on);
  }
  return days;
}

SaveOnLeaving::~SaveOnLeaving() {
  // Runs while the door ends, too: nothing may escape from here.
  try {
    if (ReaderState.bookNumber < 1 || ReaderState.bookNumber > 66) return;
    const translations::Translation& t = translations::InForce();
    // The parallel view's rows stand for book lines while it is on.
    const int32_t top = parallel_view::BookLineOf(ReaderState.topLine);
    Save(Trim(DoorSession.userName), t.module, Place{ReaderState.bookNumber, top});
  } catch (...) {
  }
}

}  // namespace bookmarks

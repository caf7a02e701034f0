// The emulated registry in an SQLite database. Every write runs in a transaction started with
// BEGIN IMMEDIATE (the write lock is taken up front, so a writer never has to give up half way
// because another process wrote in between), the database runs in WAL mode so readers and one
// writer go on at once, and a busy timeout makes concurrent writers queue instead of failing.
//
// Keys are stored by their full path in a folded (ASCII lower-case) form for lookups, with the
// last component kept in the case it was created with for enumeration; values likewise.
#include "emulated_registry.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>
#include <utility>

#include "platform/text.h"

namespace platform {
namespace {

// How long a reader or writer waits for another process's transaction before giving up.
constexpr int kBusyTimeoutMs = 30000;
// The pause between attempts where a busy database has to be waited out by hand (see step_waiting).
constexpr std::chrono::milliseconds kBusyRetryPause{5};
// Layout version kept in the database header (PRAGMA user_version).
constexpr int kSchemaVersion = 1;
constexpr char kSeparator = '\\';
// The character right after the separator: the paths below "a\b" are those in ["a\b\", "a\b]").
constexpr char kAfterSeparator = kSeparator + 1;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys ("
    "  root INTEGER NOT NULL,"
    "  path TEXT NOT NULL,"    // folded full path, components joined by a backslash
    "  parent TEXT NOT NULL,"  // folded path of the parent ("" below the root)
    "  name TEXT NOT NULL,"    // last component as created
    "  PRIMARY KEY (root, path)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys (root, parent);"
    "CREATE TABLE IF NOT EXISTS key_values ("
    "  root INTEGER NOT NULL,"
    "  key TEXT NOT NULL,"     // folded path of the key
    "  folded TEXT NOT NULL,"  // folded value name
    "  name TEXT NOT NULL,"    // value name as created
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY (root, key, folded)) WITHOUT ROWID;";

// Names compare without regard to ASCII case; other bytes (UTF-8 text) compare as they are.
using text::fold;

// A key path split into its components. Empty components (leading, trailing or doubled
// backslashes) are dropped, so "\Software\\Velmora\" names Software\Velmora.
std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> components;
  std::string current;
  for (char c : path) {
    if (c == kSeparator) {
      if (!current.empty()) components.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) components.push_back(std::move(current));
  return components;
}

std::string folded_path(const std::vector<std::string>& components, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) path += kSeparator;
    path += fold(components[i]);
  }
  return path;
}

std::string folded_path(const std::string& path) {
  std::vector<std::string> components = split_path(path);
  return folded_path(components, components.size());
}

int root_number(RootKey root) { return static_cast<int>(root); }

// One prepared statement, finalised when it goes out of scope.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool prepared() const { return rc_ == SQLITE_OK; }
  Statement& bind(int index, int number) {
    sqlite3_bind_int64(stmt_, index, number);
    return *this;
  }
  Statement& bind(int index, const std::string& text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bind_blob(int index, const std::string& bytes) {
    // A zero-length blob, not NULL: std::string::data() is never null.
    sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return sqlite3_step(stmt_); }
  // Like step(), but a busy database is waited out up to the busy timeout even where the
  // database's own busy handler is not consulted: a connection that has read a new file's header
  // and must then write it (switching it to WAL mode) is told "locked" at once when another
  // process is doing the same, because waiting could deadlock two writers inside transactions.
  // Opening is not inside a transaction, so starting the step again is safe.
  int step_waiting() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
      int rc = sqlite3_step(stmt_);
      if ((rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED) return rc;
      if (std::chrono::steady_clock::now() >= deadline) return rc;
      sqlite3_reset(stmt_);
      std::this_thread::sleep_for(kBusyRetryPause);
    }
  }
  std::string text(int column) const {
    const unsigned char* bytes = sqlite3_column_text(stmt_, column);
    return bytes == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(bytes), sqlite3_column_bytes(stmt_, column));
  }
  std::string blob(int column) const {
    const void* bytes = sqlite3_column_blob(stmt_, column);
    return bytes == nullptr ? std::string()
                            : std::string(static_cast<const char*>(bytes), sqlite3_column_bytes(stmt_, column));
  }
  std::int64_t number(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

// The code a failed database call stands for.
Status::Code code_of(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Status::Code::Busy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return Status::Code::Corrupt;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH: return Status::Code::AccessDenied;
    default: return Status::Code::IoError;
  }
}

std::string key_name(RootKey root, const std::string& path) { return root_key_name(root) + "\\" + path; }

class EmulatedRegistry final : public Registry {
 public:
  explicit EmulatedRegistry(std::string path) : path_(std::move(path)) {}
  ~EmulatedRegistry() override { sqlite3_close_v2(db_); }

  Status open();

  Status key_exists(RootKey root, const std::string& path) override;
  Result<bool> create_key(RootKey root, const std::string& path) override;
  Status delete_key(RootKey root, const std::string& path) override;
  Result<RegistryValue> get_value(RootKey root, const std::string& path, const std::string& name) override;
  Status set_value(RootKey root, const std::string& path, const std::string& name,
                   const RegistryValue& value) override;
  Status delete_value(RootKey root, const std::string& path, const std::string& name) override;
  Result<std::vector<std::string>> sub_keys(RootKey root, const std::string& path) override;
  Result<std::vector<std::string>> value_names(RootKey root, const std::string& path) override;

 private:
  // The failure of the last database call, naming the database and what was being done.
  Status failure(const std::string& what) const {
    const int rc = db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
    return Status::error(code_of(rc), "registry database " + path_ + ": " + what + ": " +
                                          (db_ ? sqlite3_errmsg(db_) : "out of memory"));
  }

  Status exec(const char* sql, const char* what) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return Status();
    return failure(what);
  }

  // A failure to open, naming a file that is not a registry database as such.
  Status open_failure(const std::string& what) const {
    const int code = db_ ? sqlite3_errcode(db_) : SQLITE_NOMEM;
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
      return Status::error(Status::Code::Corrupt, "registry database " + path_ + " is corrupt or not a database (" +
                                                      sqlite3_errmsg(db_) + ")");
    }
    return failure(what);
  }

  // Starts a transaction, ends it with commit() or rolls it back when it goes out of scope.
  class Transaction {
   public:
    explicit Transaction(EmulatedRegistry& registry)
        : registry_(registry), started_(registry_.exec("BEGIN IMMEDIATE", "cannot start a write")) {}
    ~Transaction() {
      if (active_ && started_) sqlite3_exec(registry_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    const Status& started() const { return started_; }
    Status commit() {
      Status committed = registry_.exec("COMMIT", "cannot commit a write");
      if (committed) active_ = false;
      return committed;
    }

   private:
    EmulatedRegistry& registry_;
    Status started_;
    bool active_ = true;
  };

  Result<bool> key_present(RootKey root, const std::string& folded) {
    if (folded.empty()) return true;  // a root key always exists
    Statement query(db_, "SELECT 1 FROM keys WHERE root = ?1 AND path = ?2");
    if (!query.prepared()) return failure("cannot look up a key");
    query.bind(1, root_number(root)).bind(2, folded);
    const int rc = query.step();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return failure("cannot look up a key");
  }

  // Creates the key and its missing parents, inside a transaction; whether the last was new.
  Result<bool> ensure_key(RootKey root, const std::vector<std::string>& components) {
    bool last_created = false;
    for (std::size_t depth = 1; depth <= components.size(); ++depth) {
      Statement insert(db_, "INSERT OR IGNORE INTO keys (root, path, parent, name) VALUES (?1, ?2, ?3, ?4)");
      if (!insert.prepared()) return failure("cannot create a key");
      insert.bind(1, root_number(root))
          .bind(2, folded_path(components, depth))
          .bind(3, folded_path(components, depth - 1))
          .bind(4, components[depth - 1]);
      if (insert.step() != SQLITE_DONE) return failure("cannot create a key");
      last_created = sqlite3_changes(db_) > 0;
    }
    return last_created;
  }

  Result<std::vector<std::string>> names(const char* sql, RootKey root, const std::string& folded) {
    std::vector<std::string> result;
    Statement query(db_, sql);
    if (!query.prepared()) return failure("cannot list a key");
    query.bind(1, root_number(root)).bind(2, folded);
    int rc;
    while ((rc = query.step()) == SQLITE_ROW) result.push_back(query.text(0));
    if (rc != SQLITE_DONE) return failure("cannot list a key");
    return result;
  }

  sqlite3* db_ = nullptr;
  std::string path_;
};

Status EmulatedRegistry::open() {
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return open_failure("cannot open");
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);

  // Switching to WAL reads the header first: a file that is not a database fails here.
  std::string journal_mode;
  {
    Statement journal(db_, "PRAGMA journal_mode=WAL");
    if (!journal.prepared() || journal.step_waiting() != SQLITE_ROW) return open_failure("cannot switch to WAL mode");
    journal_mode = journal.text(0);
  }
  if (fold(journal_mode) != "wal") {
    return Status::error(Status::Code::IoError, "registry database " + path_ +
                                                    ": WAL mode is not available (journal mode " + journal_mode + ")");
  }

  std::int64_t found = 0;
  {
    Statement version(db_, "PRAGMA user_version");
    if (!version.prepared() || version.step_waiting() != SQLITE_ROW) {
      return open_failure("cannot read the layout version");
    }
    found = version.number(0);
  }
  if (found > kSchemaVersion) {
    return Status::error(Status::Code::Corrupt, "registry database " + path_ + " has a newer layout (version " +
                                                    std::to_string(found) + ") than this program understands");
  }
  if (found < kSchemaVersion) {
    {
      Statement begin(db_, "BEGIN IMMEDIATE");
      if (!begin.prepared() || begin.step_waiting() != SQLITE_DONE) {
        return failure("cannot start the layout transaction");
      }
    }
    Status created = exec(kSchema, "cannot create the tables");
    if (created) {
      created = exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), "cannot set the layout");
    }
    if (created) created = exec("COMMIT", "cannot commit the layout");
    if (!created) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return created;
    }
  }
  // Catches a database of another program that happens to have tables of the same names.
  Statement probe_keys(db_, "SELECT root, path, parent, name FROM keys LIMIT 0");
  Statement probe_values(db_, "SELECT root, key, folded, name, type, data FROM key_values LIMIT 0");
  if (!probe_keys.prepared() || !probe_values.prepared()) {
    return Status::error(Status::Code::Corrupt,
                         "registry database " + path_ + " does not hold a registry (" + sqlite3_errmsg(db_) + ")");
  }
  return Status();
}

Status EmulatedRegistry::key_exists(RootKey root, const std::string& path) {
  Result<bool> present = key_present(root, folded_path(path));
  if (!present) return present.status();
  if (!*present) return Status::error(Status::Code::NotFound, "registry key " + key_name(root, path) + " is not there");
  return Status();
}

Result<bool> EmulatedRegistry::create_key(RootKey root, const std::string& path) {
  Transaction transaction(*this);
  if (!transaction.started()) return transaction.started();
  Result<bool> created = ensure_key(root, split_path(path));
  if (!created) return created;
  if (Status committed = transaction.commit(); !committed) return committed;
  return created;
}

Status EmulatedRegistry::delete_key(RootKey root, const std::string& path) {
  const std::string key = folded_path(path);
  if (key.empty()) return Status::error(Status::Code::InvalidArgument, "a root key cannot be deleted");
  Transaction transaction(*this);
  if (!transaction.started()) return transaction.started();
  Result<bool> present = key_present(root, key);
  if (!present) return present.status();
  if (!*present) return Status::error(Status::Code::NotFound, "registry key " + key_name(root, path) + " is not there");
  const std::string first_below = key + kSeparator;
  const std::string past_below = key + kAfterSeparator;
  Statement keys(db_, "DELETE FROM keys WHERE root = ?1 AND (path = ?2 OR (path >= ?3 AND path < ?4))");
  Statement values(db_, "DELETE FROM key_values WHERE root = ?1 AND (key = ?2 OR (key >= ?3 AND key < ?4))");
  for (Statement* statement : {&keys, &values}) {
    if (!statement->prepared()) return failure("cannot delete a key");
    statement->bind(1, root_number(root)).bind(2, key).bind(3, first_below).bind(4, past_below);
    if (statement->step() != SQLITE_DONE) return failure("cannot delete a key");
  }
  return transaction.commit();
}

Result<RegistryValue> EmulatedRegistry::get_value(RootKey root, const std::string& path, const std::string& name) {
  Statement query(db_, "SELECT type, data FROM key_values WHERE root = ?1 AND key = ?2 AND folded = ?3");
  if (!query.prepared()) return failure("cannot read a value");
  query.bind(1, root_number(root)).bind(2, folded_path(path)).bind(3, fold(name));
  const int rc = query.step();
  if (rc == SQLITE_ROW) {
    RegistryValue value;
    value.type = static_cast<ValueType>(static_cast<std::uint32_t>(query.number(0)));
    value.data = query.blob(1);
    return value;
  }
  if (rc != SQLITE_DONE) return failure("cannot read a value");
  return Status::error(Status::Code::NotFound,
                       "registry value \"" + name + "\" of " + key_name(root, path) + " is not there");
}

Status EmulatedRegistry::set_value(RootKey root, const std::string& path, const std::string& name,
                                   const RegistryValue& value) {
  const std::vector<std::string> components = split_path(path);
  Transaction transaction(*this);
  if (!transaction.started()) return transaction.started();
  if (Result<bool> key = ensure_key(root, components); !key) return key.status();
  // Overwriting keeps the name in the case it was first created with, as the registry does.
  Statement upsert(db_,
                   "INSERT INTO key_values (root, key, folded, name, type, data) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                   "ON CONFLICT (root, key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
  if (!upsert.prepared()) return failure("cannot write a value");
  upsert.bind(1, root_number(root))
      .bind(2, folded_path(components, components.size()))
      .bind(3, fold(name))
      .bind(4, name)
      .bind(5, static_cast<int>(value.type))
      .bind_blob(6, value.data);
  if (upsert.step() != SQLITE_DONE) return failure("cannot write a value");
  return transaction.commit();
}

Status EmulatedRegistry::delete_value(RootKey root, const std::string& path, const std::string& name) {
  Statement erase(db_, "DELETE FROM key_values WHERE root = ?1 AND key = ?2 AND folded = ?3");
  if (!erase.prepared()) return failure("cannot delete a value");
  erase.bind(1, root_number(root)).bind(2, folded_path(path)).bind(3, fold(name));
  if (erase.step() != SQLITE_DONE) return failure("cannot delete a value");
  if (sqlite3_changes(db_) == 0) {
    return Status::error(Status::Code::NotFound,
                         "registry value \"" + name + "\" of " + key_name(root, path) + " is not there");
  }
  return Status();
}

Result<std::vector<std::string>> EmulatedRegistry::sub_keys(RootKey root, const std::string& path) {
  return names("SELECT name FROM keys WHERE root = ?1 AND parent = ?2 ORDER BY path", root, folded_path(path));
}

Result<std::vector<std::string>> EmulatedRegistry::value_names(RootKey root, const std::string& path) {
  return names("SELECT name FROM key_values WHERE root = ?1 AND key = ?2 ORDER BY folded", root, folded_path(path));
}

}  // namespace

Result<std::unique_ptr<Registry>> open_emulated_registry(const std::string& database_path) {
  auto registry = std::make_unique<EmulatedRegistry>(database_path);
  if (Status opened = registry->open(); !opened) return opened;
  return std::unique_ptr<Registry>(std::move(registry));
}

}  // namespace platform

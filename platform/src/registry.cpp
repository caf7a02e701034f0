// The emulated registry in an SQLite database. Every write runs in a transaction started with
// BEGIN IMMEDIATE (the write lock is taken up front, so a writer never has to give up half way
// because another process wrote in between), the database runs in WAL mode so readers and one
// writer go on at once, and a busy timeout makes concurrent writers queue instead of failing.
//
// Keys are stored by their full path in a folded (ASCII lower-case) form for lookups, with the
// last component kept in the case it was created with for enumeration; values likewise.
#include "platform/registry.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>
#include <utility>

#include "platform/machine.h"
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
using text::equal_ignoring_case;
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

}  // namespace

struct Registry::Impl {
  sqlite3* db = nullptr;
  std::string path;
  std::string error;
  bool ok = false;

  ~Impl() { sqlite3_close_v2(db); }

  void fail(const std::string& what) {
    error = "registry database " + path + ": " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
  }

  bool exec(const char* sql, const char* what) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    fail(what);
    return false;
  }

  // Describes a failure to open, naming a file that is not a registry database as such.
  void open_failed(const std::string& what) {
    int code = db ? sqlite3_errcode(db) : SQLITE_NOMEM;
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
      error = "registry database " + path + " is corrupt or not a database (" + sqlite3_errmsg(db) + ")";
    } else {
      fail(what);
    }
  }

  void open() {
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return open_failed("cannot open");
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // Switching to WAL reads the header first: a file that is not a database fails here.
    std::string journal_mode;
    {
      Statement journal(db, "PRAGMA journal_mode=WAL");
      if (!journal.prepared() || journal.step_waiting() != SQLITE_ROW) return open_failed("cannot switch to WAL mode");
      journal_mode = journal.text(0);
    }
    if (fold(journal_mode) != "wal") {
      error = "registry database " + path + ": WAL mode is not available (journal mode " + journal_mode + ")";
      return;
    }

    std::int64_t found = 0;
    {
      Statement version(db, "PRAGMA user_version");
      if (!version.prepared() || version.step_waiting() != SQLITE_ROW) {
        return open_failed("cannot read the layout version");
      }
      found = version.number(0);
    }
    if (found > kSchemaVersion) {
      error = "registry database " + path + " has a newer layout (version " + std::to_string(found) +
              ") than this program understands";
      return;
    }
    if (found < kSchemaVersion) {
      {
        Statement begin(db, "BEGIN IMMEDIATE");
        if (!begin.prepared() || begin.step_waiting() != SQLITE_DONE) return fail("cannot start the layout transaction");
      }
      bool created = exec(kSchema, "cannot create the tables") &&
                     exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), "cannot set the layout") &&
                     exec("COMMIT", "cannot commit the layout");
      if (!created) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
      }
    }
    // Catches a database of another program that happens to have tables of the same names.
    Statement probe_keys(db, "SELECT root, path, parent, name FROM keys LIMIT 0");
    Statement probe_values(db, "SELECT root, key, folded, name, type, data FROM key_values LIMIT 0");
    if (!probe_keys.prepared() || !probe_values.prepared()) {
      error = "registry database " + path + " does not hold a registry (" + sqlite3_errmsg(db) + ")";
      return;
    }
    ok = true;
  }

  // Starts a transaction, ends it with commit() or rolls it back when it goes out of scope.
  class Transaction {
   public:
    explicit Transaction(Impl& impl) : impl_(impl) { active_ = impl_.exec("BEGIN IMMEDIATE", "cannot start a write"); }
    ~Transaction() {
      if (active_) sqlite3_exec(impl_.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool active() const { return active_; }
    bool commit() {
      if (!impl_.exec("COMMIT", "cannot commit a write")) return false;
      active_ = false;
      return true;
    }

   private:
    Impl& impl_;
    bool active_ = false;
  };

  // Starts an operation: false (keeping the opening error) when the database is unusable.
  bool begin_operation() {
    if (!ok) return false;
    error.clear();
    return true;
  }

  std::optional<bool> key_present(RootKey root, const std::string& folded) {
    if (folded.empty()) return true;  // a root key always exists
    Statement query(db, "SELECT 1 FROM keys WHERE root = ?1 AND path = ?2");
    if (!query.prepared()) {
      fail("cannot look up a key");
      return std::nullopt;
    }
    query.bind(1, root_number(root)).bind(2, folded);
    int rc = query.step();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail("cannot look up a key");
    return std::nullopt;
  }

  // Creates the key and its missing parents; inside a transaction.
  bool ensure_key(RootKey root, const std::vector<std::string>& components, bool* created) {
    bool last_created = false;
    for (std::size_t depth = 1; depth <= components.size(); ++depth) {
      Statement insert(db, "INSERT OR IGNORE INTO keys (root, path, parent, name) VALUES (?1, ?2, ?3, ?4)");
      if (!insert.prepared()) {
        fail("cannot create a key");
        return false;
      }
      insert.bind(1, root_number(root))
          .bind(2, folded_path(components, depth))
          .bind(3, folded_path(components, depth - 1))
          .bind(4, components[depth - 1]);
      if (insert.step() != SQLITE_DONE) {
        fail("cannot create a key");
        return false;
      }
      last_created = sqlite3_changes(db) > 0;
    }
    if (created != nullptr) *created = last_created;
    return true;
  }

  std::vector<std::string> names(const char* sql, RootKey root, const std::string& folded) {
    std::vector<std::string> result;
    Statement query(db, sql);
    if (!query.prepared()) {
      fail("cannot list a key");
      return result;
    }
    query.bind(1, root_number(root)).bind(2, folded);
    int rc;
    while ((rc = query.step()) == SQLITE_ROW) result.push_back(query.text(0));
    if (rc != SQLITE_DONE) {
      fail("cannot list a key");
      result.clear();
    }
    return result;
  }
};

std::string RegistryValue::as_string() const {
  std::size_t end = data.find('\0');
  return end == std::string::npos ? data : data.substr(0, end);
}

std::optional<std::uint32_t> RegistryValue::as_dword() const {
  if (data.size() != 4) return std::nullopt;
  std::uint32_t number = 0;
  for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
  return number;
}

std::optional<RootKey> root_key_from_name(const std::string& name) {
  struct Alias {
    const char* short_name;
    const char* long_name;
    RootKey root;
  };
  static const Alias kAliases[] = {
      {"HKLM", "HKEY_LOCAL_MACHINE", RootKey::LocalMachine},
      {"HKCR", "HKEY_CLASSES_ROOT", RootKey::ClassesRoot},
      {"HKCU", "HKEY_CURRENT_USER", RootKey::CurrentUser},
      {"HKU", "HKEY_USERS", RootKey::Users},
  };
  for (const Alias& alias : kAliases) {
    if (equal_ignoring_case(name, alias.short_name) || equal_ignoring_case(name, alias.long_name)) return alias.root;
  }
  return std::nullopt;
}

std::string root_key_name(RootKey root) {
  switch (root) {
    case RootKey::LocalMachine: return "HKLM";
    case RootKey::ClassesRoot: return "HKCR";
    case RootKey::CurrentUser: return "HKCU";
    case RootKey::Users: return "HKU";
  }
  return "HK?";
}

Registry::Registry(const std::string& database_path) : impl_(std::make_unique<Impl>()) {
  impl_->path = database_path;
  impl_->open();
}

Registry::Registry(const Machine& machine) : Registry(machine.registry_path()) {}

Registry::~Registry() = default;

bool Registry::ok() const { return impl_->ok; }
const std::string& Registry::error() const { return impl_->error; }

bool Registry::key_exists(RootKey root, const std::string& path) {
  if (!impl_->begin_operation()) return false;
  return impl_->key_present(root, folded_path(path)).value_or(false);
}

bool Registry::create_key(RootKey root, const std::string& path, bool* created) {
  if (!impl_->begin_operation()) return false;
  Impl::Transaction transaction(*impl_);
  return transaction.active() && impl_->ensure_key(root, split_path(path), created) && transaction.commit();
}

bool Registry::delete_key(RootKey root, const std::string& path) {
  if (!impl_->begin_operation()) return false;
  const std::string key = folded_path(path);
  if (key.empty()) {
    impl_->error = "a root key cannot be deleted";
    return false;
  }
  Impl::Transaction transaction(*impl_);
  if (!transaction.active()) return false;
  std::optional<bool> present = impl_->key_present(root, key);
  if (!present || !*present) return false;
  const std::string first_below = key + kSeparator;
  const std::string past_below = key + kAfterSeparator;
  Statement keys(impl_->db, "DELETE FROM keys WHERE root = ?1 AND (path = ?2 OR (path >= ?3 AND path < ?4))");
  Statement values(impl_->db, "DELETE FROM key_values WHERE root = ?1 AND (key = ?2 OR (key >= ?3 AND key < ?4))");
  for (Statement* statement : {&keys, &values}) {
    if (!statement->prepared()) {
      impl_->fail("cannot delete a key");
      return false;
    }
    statement->bind(1, root_number(root)).bind(2, key).bind(3, first_below).bind(4, past_below);
    if (statement->step() != SQLITE_DONE) {
      impl_->fail("cannot delete a key");
      return false;
    }
  }
  return transaction.commit();
}

std::optional<RegistryValue> Registry::get_value(RootKey root, const std::string& path, const std::string& name) {
  if (!impl_->begin_operation()) return std::nullopt;
  Statement query(impl_->db, "SELECT type, data FROM key_values WHERE root = ?1 AND key = ?2 AND folded = ?3");
  if (!query.prepared()) {
    impl_->fail("cannot read a value");
    return std::nullopt;
  }
  query.bind(1, root_number(root)).bind(2, folded_path(path)).bind(3, fold(name));
  int rc = query.step();
  if (rc == SQLITE_ROW) {
    RegistryValue value;
    value.type = static_cast<ValueType>(static_cast<std::uint32_t>(query.number(0)));
    value.data = query.blob(1);
    return value;
  }
  if (rc != SQLITE_DONE) impl_->fail("cannot read a value");
  return std::nullopt;
}

bool Registry::set_value(RootKey root, const std::string& path, const std::string& name, const RegistryValue& value) {
  if (!impl_->begin_operation()) return false;
  const std::vector<std::string> components = split_path(path);
  Impl::Transaction transaction(*impl_);
  if (!transaction.active() || !impl_->ensure_key(root, components, nullptr)) return false;
  // Overwriting keeps the name in the case it was first created with, as the registry does.
  Statement upsert(impl_->db,
                   "INSERT INTO key_values (root, key, folded, name, type, data) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                   "ON CONFLICT (root, key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
  if (!upsert.prepared()) {
    impl_->fail("cannot write a value");
    return false;
  }
  upsert.bind(1, root_number(root))
      .bind(2, folded_path(components, components.size()))
      .bind(3, fold(name))
      .bind(4, name)
      .bind(5, static_cast<int>(value.type))
      .bind_blob(6, value.data);
  if (upsert.step() != SQLITE_DONE) {
    impl_->fail("cannot write a value");
    return false;
  }
  return transaction.commit();
}

bool Registry::set_string(RootKey root, const std::string& path, const std::string& name, const std::string& text) {
  RegistryValue value;
  value.type = ValueType::String;
  value.data = text;
  value.data += '\0';
  return set_value(root, path, name, value);
}

bool Registry::set_dword(RootKey root, const std::string& path, const std::string& name, std::uint32_t number) {
  RegistryValue value;
  value.type = ValueType::Dword;
  for (int i = 0; i < 4; ++i) value.data += static_cast<char>((number >> (8 * i)) & 0xFF);
  return set_value(root, path, name, value);
}

bool Registry::delete_value(RootKey root, const std::string& path, const std::string& name) {
  if (!impl_->begin_operation()) return false;
  Statement erase(impl_->db, "DELETE FROM key_values WHERE root = ?1 AND key = ?2 AND folded = ?3");
  if (!erase.prepared()) {
    impl_->fail("cannot delete a value");
    return false;
  }
  erase.bind(1, root_number(root)).bind(2, folded_path(path)).bind(3, fold(name));
  if (erase.step() != SQLITE_DONE) {
    impl_->fail("cannot delete a value");
    return false;
  }
  return sqlite3_changes(impl_->db) > 0;
}

std::vector<std::string> Registry::sub_keys(RootKey root, const std::string& path) {
  if (!impl_->begin_operation()) return {};
  return impl_->names("SELECT name FROM keys WHERE root = ?1 AND parent = ?2 ORDER BY path", root, folded_path(path));
}

std::vector<std::string> Registry::value_names(RootKey root, const std::string& path) {
  if (!impl_->begin_operation()) return {};
  return impl_->names("SELECT name FROM key_values WHERE root = ?1 AND key = ?2 ORDER BY folded", root,
                      folded_path(path));
}

}  // namespace platform

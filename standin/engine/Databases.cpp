/*
 * Keeps the set of databases a server instance knows, each one a SQLite database: a file under the
 * data directory, or a memdb in-memory database when no directory is given. Master's sysdatabases
 * table is the persistent list. byKey_ mirrors it in memory under upper-case names, and keepers_
 * holds one open connection per database, which in memory mode is what keeps each database alive.
 * create and drop change both under mutex_, and open hands sessions a fresh connection with
 * functions registered and master attached.
 */
#include "standin/engine/Databases.h"

#include "standin/engine/Catalog.h"
#include "standin/engine/Functions.h"
#include "standin/engine/SqlError.h"
#include "standin/engine/Text.h"

#include <atomic>
#include <cstdio>
#include <filesystem>

namespace standin::engine {
namespace {

// The first entry is what defaultCollation returns and what unknown names fall back to.
const Collation kCollations[] = {
    {"SQL_Latin1_General_CP1_CI_AS", 0x00D00409, 52, 1252},
    {"Chinese_Taiwan_Stroke_CI_AS", 0x00D00404, 0, 950},
    {"Chinese_PRC_CI_AS", 0x00D00804, 0, 936},
};

// Keeps letters, digits, '_' and '-' and writes every other byte as %XX in upper-case hex, e.g.
// "my db" becomes "my%20db", so any name fits a file name and a URI path.
std::string percentEncode(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '_' || c == '-') {
            out += char(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

} // namespace

std::optional<Collation> collationByName(std::string_view name) {
    for (const Collation& c : kCollations)
        if (iequals(c.name, name))
            return c;
    return std::nullopt;
}

Collation defaultCollation() {
    return kCollations[0];
}

Databases::Databases(std::string dataDir) : dataDir_(std::move(dataDir)) {
    // In-memory databases are shared by name process-wide; a per-instance
    // prefix keeps two engines in one process (tests) apart.
    static std::atomic<int> instances{0};
    // Instances are numbered 1, 2, 3… in construction order, giving the prefixes e1_, e2_ and so
    // on.
    memoryPrefix_ = "e" + std::to_string(++instances) + "_";
    if (!dataDir_.empty())
        std::filesystem::create_directories(dataDir_);
    // Master is opened and initialised first because its sysdatabases lists the other databases;
    // the INSERT OR IGNORE below leaves an existing master row alone.
    DatabaseInfo master{"master", 1, defaultCollation(), uriFor("master")};
    auto keeper = std::make_unique<Connection>(master.uri);
    initialiseCatalog(*keeper, true);
    recordDatabaseCollation(*keeper, master.collation.name);
    {
        Statement st(*keeper, "INSERT OR IGNORE INTO sysdatabases(name, dbid, collation, "
                              "filename) VALUES ('master', 1, ?, 'master')");
        st.bind(1, master.collation.name);
        st.step();
    }
    // Reopens every database master lists, with an unknown collation name falling back to the
    // default; in memory mode each instance's master is new and lists none.
    Statement st(*keeper, "SELECT name, dbid, collation FROM sysdatabases WHERE dbid <> 1");
    while (st.step()) {
        DatabaseInfo db;
        db.name = st.columnText(0);
        db.dbid = int(st.columnInt(1));
        db.collation = collationByName(st.columnText(2)).value_or(defaultCollation());
        db.uri = uriFor(db.name);
        auto opened = std::make_unique<Connection>(db.uri);
        recordDatabaseCollation(*opened, db.collation.name);
        keepers_[upperAscii(db.name)] = std::move(opened);
        byKey_[upperAscii(db.name)] = db;
    }
    // Master is stored last, once the loop no longer needs keeper.
    keepers_["MASTER"] = std::move(keeper);
    byKey_["MASTER"] = master;
}

Databases::~Databases() = default;

// In memory, the name is upper-cased so that any spelling reaches one database, and the instance
// prefix keeps instances apart; on disk, the name keeps its case and becomes <name>.sqlite under
// the absolute data directory.
std::string Databases::uriFor(const std::string& name, int generation) const {
    // A session may still hold a connection to a dropped in-memory database,
    // which keeps it alive; a new database of the same name must not find it.
    if (dataDir_.empty())
        return "file:/" + memoryPrefix_ + std::to_string(generation) + "_" +
               percentEncode(upperAscii(name)) + "?vfs=memdb";
    std::string path = std::filesystem::absolute(dataDir_).string();
    return "file:" + path + "/" + percentEncode(name) + ".sqlite";
}

std::optional<DatabaseInfo> Databases::find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = byKey_.find(upperAscii(name));
    if (it == byKey_.end())
        return std::nullopt;
    return it->second;
}

std::vector<DatabaseInfo> Databases::all() const {
    std::lock_guard lock(mutex_);
    std::vector<DatabaseInfo> out;
    for (auto& [key, db] : byKey_)
        out.push_back(db);
    return out;
}

DatabaseInfo Databases::create(const std::string& name, const Collation& collation) {
    std::lock_guard lock(mutex_);
    const std::string key = upperAscii(name);
    if (byKey_.count(key))
        throw SqlError(1801, "Database '" + name +
                                 "' already exists. Choose a different "
                                 "database name.");
    DatabaseInfo db;
    db.name = name;
    db.collation = collation;
    db.uri = uriFor(name, ++generation_);
    Connection& master = *keepers_.at("MASTER");
    // Example: with only master (dbid 1), the max gives 2, which is raised to 5; the next database
    // then gets 6.
    db.dbid = int(master.scalarInt("SELECT coalesce(max(dbid), 4) + 1 FROM sysdatabases"));
    if (db.dbid < 5)
        db.dbid = 5;
    auto keeper = std::make_unique<Connection>(db.uri);
    // WAL journaling is set only for file-backed databases.
    if (!dataDir_.empty())
        keeper->exec("PRAGMA journal_mode=WAL");
    initialiseCatalog(*keeper, false);
    recordDatabaseCollation(*keeper, collation.name);
    // The sysdatabases row is written only after the new database is initialised, so a failure
    // there leaves master unchanged.
    Statement st(master, "INSERT INTO sysdatabases(name, dbid, collation, filename) "
                         "VALUES (?, ?, ?, ?)");
    st.bind(1, name).bind(2, int64_t(db.dbid)).bind(3, collation.name).bind(4, name);
    st.step();
    keepers_[key] = std::move(keeper);
    byKey_[key] = db;
    return db;
}

void Databases::drop(const std::string& name) {
    std::lock_guard lock(mutex_);
    const std::string key = upperAscii(name);
    auto it = byKey_.find(key);
    if (it == byKey_.end())
        throw SqlError(3701,
                       "Cannot drop the database '" + name +
                           "', because it does not exist or you do not have permission.",
                       11);
    if (key == "MASTER")
        throw SqlError(3708, "Cannot drop the database 'master' because it is a system database.");
    Statement st(*keepers_.at("MASTER"), "DELETE FROM sysdatabases WHERE name = ?");
    // The row is matched by stored spelling; it->second is still used for the file name, so byKey_
    // is erased last.
    st.bind(1, it->second.name);
    st.step();
    keepers_.erase(key);
    if (!dataDir_.empty()) {
        std::error_code ec;
        const std::string base = dataDir_ + "/" + percentEncode(it->second.name) + ".sqlite";
        // Removal errors go into ec and are ignored, so absent WAL or shared-memory files do not
        // stop the drop.
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(base + suffix, ec);
    }
    byKey_.erase(it);
}

// Each call opens a new connection; non-master databases attach master's URI under the schema name
// master so its tables can be read from them.
std::unique_ptr<Connection> Databases::open(const DatabaseInfo& db,
                                            FunctionContext* context) const {
    auto c = std::make_unique<Connection>(db.uri);
    registerFunctions(*c, db.name, context);
    if (!iequals(db.name, "master"))
        c->exec("ATTACH DATABASE " + quoteLiteral(uriFor("master")) + " AS master");
    return c;
}

} // namespace standin::engine

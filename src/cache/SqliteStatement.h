#pragma once
// One prepared SQLite statement, finalized on every path. Binding and stepping
// return SQLite's result codes; a statement that failed to prepare answers every
// call with that failure.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    int prepareResult() const { return m_prepareResult; }
    // Parameters count from 1, as in SQL's "?1".
    SqliteStatement& Bind(int index, int64_t value);
    SqliteStatement& Bind(int index, std::string_view bytes);  // as a blob
    // SQLITE_ROW, SQLITE_DONE or a failure; the first failure sticks.
    int Step();
    int64_t Integer(int column) const;
    std::string Bytes(int column) const;  // text or blob, as stored

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_prepareResult = SQLITE_OK;
    int m_bindResult = SQLITE_OK;
};

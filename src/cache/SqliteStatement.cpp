/*
 * Wraps one statement so that calls can be chained and checked once: prepare and bind failures are
 * remembered, and Step reports them instead of running.
 */
#include "cache/SqliteStatement.h"

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
    m_prepareResult = db ? sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) : SQLITE_MISUSE;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_stmt); }

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
    // After a failed bind the later ones are skipped, so Step returns the first cause.
    if (m_stmt && m_bindResult == SQLITE_OK) m_bindResult = sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view bytes) {
    // A zero-length blob must not be bound as NULL: "" is a real form body.
    static const char kEmpty = 0;
    const char* data = bytes.empty() ? &kEmpty : bytes.data();
    // TRANSIENT makes SQLite copy the bytes, so the caller's view need not outlive this call.
    if (m_stmt && m_bindResult == SQLITE_OK)
        m_bindResult = sqlite3_bind_blob64(m_stmt, index, data, bytes.size(), SQLITE_TRANSIENT);
    return *this;
}

int SqliteStatement::Step() {
    if (!m_stmt) return m_prepareResult == SQLITE_OK ? SQLITE_MISUSE : m_prepareResult;
    if (m_bindResult != SQLITE_OK) return m_bindResult;
    return sqlite3_step(m_stmt);
}

int64_t SqliteStatement::Integer(int column) const { return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0; }

std::string SqliteStatement::Bytes(int column) const {
    if (!m_stmt) return {};
    // Blob first, then its size, the order SQLite advises; the pointer dies with the next step,
    // hence the copy.
    const void* data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data && size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

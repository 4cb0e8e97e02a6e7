#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace kalvora::ctl::pq {

// A failure as one line: the server's or libpq's message, and the SQLSTATE when the server
// gave one ("42501" for a refused row).
struct PqError {
    std::string message;
    std::string sqlState;
};

template <typename T> using PqResult = std::expected<T, PqError>;
using PqStatus = std::expected<void, PqError>;

// A parameter: nullopt is SQL NULL. Every value travels as text beside the statement, never
// inside it.
using Param = std::optional<std::string>;

// The rows of a query, every value as text.
class Rows {
public:
    explicit Rows(pg_result* result);
    ~Rows();
    Rows(Rows&& other) noexcept;
    Rows& operator=(Rows&&) = delete;
    Rows(const Rows&) = delete;

    int Count() const;
    int Columns() const;
    bool IsNull(int row, int column) const;
    std::string Text(int row, int column) const;
    // An integer value between `low` and `high`; an error naming the column for NULL, text
    // that is no integer, or one out of range (a table changed by hand).
    PqResult<std::int64_t> Integer(int row, int column, std::int64_t low, std::int64_t high) const;
    template <typename T> PqResult<T> Integer(int row, int column) const
    {
        auto v = Integer(row, column, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
        if (!v)
            return std::unexpected(v.error());
        return static_cast<T>(*v);
    }
    // The number of rows an INSERT, UPDATE or DELETE touched.
    long Affected() const;

private:
    pg_result* m_result = nullptr;
};

class Connection {
public:
    // Connects with a libpq connection string or URI; passwords come from libpq's own ways.
    static PqResult<Connection> Open(const std::string& conninfo);
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&&) = delete;
    Connection(const Connection&) = delete;

    PqResult<Rows> Exec(const std::string& sql, const std::vector<Param>& params = {});
    // COPY ... FROM STDIN with `data` in COPY's text format (rows ending in "\n").
    PqStatus CopyIn(const std::string& sql, const std::string& data);

    // "host:port/dbname" as the connection reached it.
    std::string Describe() const;

private:
    explicit Connection(pg_conn* conn) : m_conn(conn) {}
    PqError LastError(pg_result* result) const;
    pg_conn* m_conn = nullptr;
};

// Whether libpq reads `conninfo` at all, and whether it names a password; the libpq message
// when it does not parse.
struct ConninfoCheck {
    bool hasPassword = false;
};
PqResult<ConninfoCheck> CheckConninfo(const std::string& conninfo);

// One COPY text field: backslash, tab, newline and carriage return escaped.
void AppendCopyField(std::string& row, const std::string& value);

} // namespace kalvora::ctl::pq

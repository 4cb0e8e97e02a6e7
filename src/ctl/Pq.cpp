#include "ctl/Pq.h"

#include <charconv>

#include <libpq-fe.h>

#include <cstdlib>

namespace kalvora::ctl::pq {
namespace {

std::string Trimmed(const char* text)
{
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    // libpq's messages may run over lines; the caller prints one.
    for (char& c : s)
        if (c == '\n')
            c = ' ';
    return s;
}

} // namespace

Rows::Rows(pg_result* result) : m_result(result) {}
Rows::~Rows()
{
    if (m_result)
        PQclear(m_result);
}
Rows::Rows(Rows&& other) noexcept : m_result(other.m_result)
{
    other.m_result = nullptr;
}
int Rows::Count() const
{
    return PQntuples(m_result);
}
int Rows::Columns() const
{
    return PQnfields(m_result);
}
bool Rows::IsNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}
std::string Rows::Text(int row, int column) const
{
    return std::string(PQgetvalue(m_result, row, column),
                       static_cast<std::size_t>(PQgetlength(m_result, row, column)));
}
PqResult<std::int64_t> Rows::Integer(int row, int column, std::int64_t low, std::int64_t high) const
{
    const std::string text = Text(row, column);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (IsNull(row, column) || text.empty() || ec != std::errc{} ||
        end != text.data() + text.size() || value < low || value > high)
        return std::unexpected(PqError{"サーバーの値が範囲内の整数ではありません (列 " +
                                           std::string(PQfname(m_result, column)) + ": \"" + text +
                                           "\")",
                                       {}});
    return value;
}

long Rows::Affected() const
{
    const char* n = PQcmdTuples(m_result);
    return n && *n ? std::strtol(n, nullptr, 10) : 0;
}

PqResult<Connection> Connection::Open(const std::string& conninfo)
{
    pg_conn* conn = PQconnectdb(conninfo.c_str());
    if (!conn)
        return std::unexpected(PqError{"メモリが足りません", ""});
    if (PQstatus(conn) != CONNECTION_OK) {
        PqError error{Trimmed(PQerrorMessage(conn)), ""};
        PQfinish(conn);
        return std::unexpected(error);
    }
    // The server's notices ("already exists, skipping") are not for the user; failures are.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return Connection(conn);
}

Connection::~Connection()
{
    if (m_conn)
        PQfinish(m_conn);
}
Connection::Connection(Connection&& other) noexcept : m_conn(other.m_conn)
{
    other.m_conn = nullptr;
}

PqError Connection::LastError(pg_result* result) const
{
    PqError error;
    if (result) {
        const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        error.message = Trimmed(primary ? primary : PQresultErrorMessage(result));
        error.sqlState = state ? state : "";
    }
    if (error.message.empty())
        error.message = Trimmed(PQerrorMessage(m_conn));
    return error;
}

PqResult<Rows> Connection::Exec(const std::string& sql, const std::vector<Param>& params)
{
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const Param& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    pg_result* result = PQexecParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PqError error = LastError(result);
        if (result)
            PQclear(result);
        return std::unexpected(error);
    }
    return Rows(result);
}

PqStatus Connection::CopyIn(const std::string& sql, const std::string& data)
{
    pg_result* start = PQexecParams(m_conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (!start || PQresultStatus(start) != PGRES_COPY_IN) {
        PqError error = LastError(start);
        if (start)
            PQclear(start);
        return std::unexpected(error);
    }
    PQclear(start);
    // Large batches go in pieces; libpq buffers each and sends as the socket takes it.
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t at = 0; at < data.size(); at += kPiece) {
        const std::size_t n = std::min(kPiece, data.size() - at);
        if (PQputCopyData(m_conn, data.data() + at, static_cast<int>(n)) != 1)
            return std::unexpected(PqError{Trimmed(PQerrorMessage(m_conn)), ""});
    }
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        return std::unexpected(PqError{Trimmed(PQerrorMessage(m_conn)), ""});
    std::optional<PqError> failed;
    while (pg_result* result = PQgetResult(m_conn)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !failed)
            failed = LastError(result);
        PQclear(result);
    }
    if (failed)
        return std::unexpected(*failed);
    return {};
}

std::string Connection::Describe() const
{
    const char* host = PQhost(m_conn);
    const char* port = PQport(m_conn);
    const char* db = PQdb(m_conn);
    return std::string(host ? host : "") + ":" + (port ? port : "") + "/" + (db ? db : "");
}

PqResult<ConninfoCheck> CheckConninfo(const std::string& conninfo)
{
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &message);
    if (!options) {
        PqError error{Trimmed(message ? message : "接続文字列を読めません"), ""};
        if (message)
            PQfreemem(message);
        return std::unexpected(error);
    }
    ConninfoCheck check;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (std::string(o->keyword) == "password" && o->val && *o->val)
            check.hasPassword = true;
    PQconninfoFree(options);
    return check;
}

void AppendCopyField(std::string& row, const std::string& value)
{
    for (const char c : value) {
        switch (c) {
        case '\\': row += "\\\\"; break;
        case '\t': row += "\\t"; break;
        case '\n': row += "\\n"; break;
        case '\r': row += "\\r"; break;
        default: row += c;
        }
    }
}

} // namespace kalvora::ctl::pq

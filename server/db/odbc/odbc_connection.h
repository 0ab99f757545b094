// One connection to SQL Server through the ODBC driver manager. Values come back typed
// (uniqueidentifier as its 16 raw bytes, datetime as DateTime, bit as bool); text travels as
// UTF-16 both ways. On SQL Server a statement with parameters runs through sp_executesql with
// its own parameter list, so each value is sent once however often the text names it (the
// server takes at most 2,100 per request); other databases get one positional marker per use.
#pragma once

#include <memory>
#include <string>

#include "server/db/connection.h"
#include "server/db/odbc/odbc_handles.h"

namespace vakor::db::odbc {

class OdbcConnection : public Connection {
public:
    // Connects with a login time-out of 10 seconds.
    static Result<std::unique_ptr<Connection>> open(const std::string& connectionString);

    Result<std::int64_t> exec(const std::string& sql, const Params& params, StatementTimeout timeout) override;
    Result<Rows> query(const std::string& sql, const Params& params, StatementTimeout timeout) override;
    Status compile(const std::string& sql, const Params& params) override;
    Status begin() override;
    Status commit() override;
    Status rollback() override;
    Status ping() override;
    bool broken() const override { return broken_; }

private:
    explicit OdbcConnection(SQLHANDLE environment) : connection_(environment) {}

    // Runs a statement with its parameters bound; the handle holds its results. A batch sent as
    // written keeps its @names: they are its own variables, not parameters.
    enum class Text { Parameterised, AsWritten };
    Result<StatementHandle> execute(const std::string& sql, const Params& params, StatementTimeout timeout,
                                    Text form = Text::Parameterised);
    Status endTransaction(SQLSMALLINT completion);
    // The driver's error for a failed call on `handle`, read before anything else touches the
    // handle; marks the connection broken when the link to the server is gone, by the states of
    // the records or by asking the driver (SQL_ATTR_CONNECTION_DEAD).
    Error fail(SQLSMALLINT handleType, SQLHANDLE handle, const std::string& action, StatementTimeout timeout = {});

    ConnectionHandle connection_;
    bool broken_ = false;
    bool sqlServer_ = false;  // the database is SQL Server: sp_executesql and SET NOEXEC are there
};

}  // namespace vakor::db::odbc

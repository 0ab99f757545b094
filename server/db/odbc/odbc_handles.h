// Owners of ODBC handles: each frees its handle (and a connection handle first disconnects)
// on every path, so no driver resource outlives the object that took it.
#pragma once

#include <utility>

#include "server/db/odbc/odbc_api.h"

namespace vakor::db::odbc {

template <SQLSMALLINT Type>
class Handle {
public:
    Handle() = default;
    // Allocates a handle of this type under `parent`; check valid() afterwards.
    explicit Handle(SQLHANDLE parent) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(Type, parent, &handle_))) handle_ = SQL_NULL_HANDLE;
    }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, SQLHANDLE{})) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, SQLHANDLE{});
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    SQLHANDLE get() const { return handle_; }
    bool valid() const { return handle_ != SQL_NULL_HANDLE; }

    void reset() {
        if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(Type, handle_);
        handle_ = SQL_NULL_HANDLE;
    }

private:
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

using EnvironmentHandle = Handle<SQL_HANDLE_ENV>;
using StatementHandle = Handle<SQL_HANDLE_STMT>;

// A connection handle that remembers whether it connected, so that it disconnects before it
// is freed.
class ConnectionHandle {
public:
    explicit ConnectionHandle(SQLHANDLE environment) : handle_(environment) {}
    ConnectionHandle(const ConnectionHandle&) = delete;
    ConnectionHandle& operator=(const ConnectionHandle&) = delete;
    ~ConnectionHandle() {
        if (connected_) SQLDisconnect(handle_.get());
    }

    SQLHANDLE get() const { return handle_.get(); }
    bool valid() const { return handle_.valid(); }
    void markConnected() { connected_ = true; }

private:
    Handle<SQL_HANDLE_DBC> handle_;
    bool connected_ = false;
};

}  // namespace vakor::db::odbc

// Writing call-center messages: the line the exchange prints for a call, and the row the
// recorder's call-center service stores for it, numbered per table as the exchange numbers them.
// The messages of recorded calls and those of calls nobody recorded are written through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/demo/calendar.h"
#include "db/demo/sqlite_writer.h"
#include "server/core/result.h"

namespace vakor::demo {

// One call as the exchange logs it.
struct ExchangeCall {
    CivilDate date;
    int second = 0;  // of the day
    std::string ext;
    std::string co;        // the exchange line; empty for an internal call
    std::string outside;   // the other party's number
    int duration = 0;
    bool transfer = false;
    bool notAnswered = false;
};

// "yy/mm/dd hh:mm EXT CO NUMBER hh:mm:ss[ TR][ NA]".
std::string exchangeLine(const ExchangeCall& call);

// One stored message; the writer gives its MessageID (and RelatedID when it follows on the
// previous one).
struct MessageRow {
    std::optional<std::string> phoneBookName;
    std::string co;
    std::string rawMessage;
    int status = 1;
    std::int64_t startDate = 0;  // yyyyMMdd
    std::int64_t startTime = 0;  // HHmmss without leading zeros
    std::string ext;
    int direction = 0;
    std::optional<std::string> callNumber;
    std::optional<std::string> callerId;
    int ring = 0;
    int duration = 0;
    bool internal = false;
    bool transfer = false;
    bool notAnswered = false;
    bool relatedToPrevious = false;
    std::optional<std::string> callId;
    int pals = 0;
    std::optional<std::string> comment;
    std::optional<std::int64_t> phonebookId;
    std::optional<int> deleted;
};

class MessageWriter {
public:
    // Insert statements for every table of kMessageTables; ids continue after `lastIds` (one per
    // table, or none to start at 1).
    static Result<MessageWriter> open(SqliteFile& db, std::vector<std::int64_t> lastIds = {});

    Status write(std::size_t table, const MessageRow& row);

    const std::vector<std::int64_t>& lastIds() const { return lastIds_; }
    std::int64_t written() const { return written_; }

private:
    MessageWriter() = default;
    std::vector<Statement> statements_;
    std::vector<std::int64_t> lastIds_;
    std::int64_t written_ = 0;
};

}  // namespace vakor::demo

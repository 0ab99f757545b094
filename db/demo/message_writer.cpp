/*
 * Formats the exchange's line for a call and inserts message rows through one prepared statement
 * per message table. Opening the writer prepares the statements and sets the id counters; each
 * write then picks both by the same table index, which follows the order of kMessageTables.
 */
#include "db/demo/message_writer.h"

#include <cstdio>

#include "db/demo/demo_context.h"

namespace vakor::demo {

std::string exchangeLine(const ExchangeCall& call) {
    // Second 47105 gives hour 13 and minute 5, printed as 13:05; the seconds are dropped. A
    // duration of 75 prints as 00:01:15. Shorter numbers are padded to 14 characters, longer ones
    // are not cut.
    int hour = call.second / 3600, minute = call.second / 60 % 60;
    char line[200];
    std::snprintf(line, sizeof line, "%02d/%02d/%02d %02d:%02d %s %s %-14s %02d:%02d:%02d%s%s", call.date.year % 100,
                  call.date.month, call.date.day, hour, minute, call.ext.c_str(), call.co.c_str(),
                  call.outside.c_str(), call.duration / 3600, call.duration / 60 % 60, call.duration % 60,
                  call.transfer ? " TR" : "", call.notAnswered ? " NA" : "");
    return line;
}

Result<MessageWriter> MessageWriter::open(SqliteFile& db, std::vector<std::int64_t> lastIds) {
    const std::string columns =
        " (MessageID, PhoneBookname, Co, RawMessage, Status, StartDate, StartTime, Ext, Direction, CallNumber, "
        "CallerID, Ring, Duration, IsInternal, IsTransfer, IsNotAnswer, RelatedID, CallId, Pals, Comment, PhonebookId, "
        "IsDeleted) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, "
        "?20, ?21, ?22)";
    MessageWriter writer;
    for (const char* table : kMessageTables) {
        auto statement = db.prepare(std::string("INSERT INTO ") + table + columns);
        if (!statement) return statement.error();
        writer.statements_.push_back(std::move(*statement));
    }
    writer.lastIds_ = std::move(lastIds);
    // Tables without a given id start from 0, so their first message gets 1; surplus ids are
    // dropped.
    writer.lastIds_.resize(writer.statements_.size(), 0);
    return writer;
}

Status MessageWriter::write(std::size_t table, const MessageRow& row) {
    // With a last id of 41 the row gets 42, and RelatedID 41 if it follows on the previous one.
    // `table` is not range-checked.
    std::int64_t id = ++lastIds_[table];
    ++written_;
    return statements_[table].insert(
        {id, row.phoneBookName, row.co, row.rawMessage, row.status, row.startDate, row.startTime, row.ext,
         row.direction, row.callNumber, row.callerId, row.ring, row.duration, row.internal, row.transfer,
         row.notAnswered, row.relatedToPrevious ? Cell(id - 1) : Cell(0), row.callId, row.pals, row.comment,
         row.phonebookId ? Cell(*row.phonebookId) : Cell(nullptr), row.deleted ? Cell(*row.deleted) : Cell(nullptr)});
}

}  // namespace vakor::demo

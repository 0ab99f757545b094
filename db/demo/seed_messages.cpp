// The call-center log beyond the recorded calls. The exchange prints a line for every call,
// also those no recorder channel took: calls between extensions, and outside calls whose
// recording was never matched. Besides the lines of recorded calls (seed_calls.cpp) the demo holds
// such lines on every day of the log, one busy day that fills several pages of the call-center
// list, and a few caller ids holding markup, which pages must show as text. With --messages these
// lines make up the total asked for.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "db/demo/message_writer.h"
#include "db/demo/phone_numbers.h"
#include "db/demo/seeds.h"

namespace vakor::demo {
namespace {

// Its own random source, so the calls and everything after them stay as the seed made them.
constexpr std::uint64_t kRandomSalt = 0x63616c6c63656e74;
constexpr int kBusyDayMessages = 200;  // more than three pages of 50
constexpr int kDailyMessages = 12;     // without --messages
constexpr double kInternalShare = 0.15;
constexpr double kIncomingShare = 0.55;
constexpr int kSerialLines = 6;  // lines 01-06 arrive in the first table, 07-12 in the second

const char* const kMarkupCallerIds[] = {"<b>09121234567</b>", "\"><img src=x onerror=alert(1)>",
                                        "<script>alert('cc')</script>"};
constexpr int kMarkupSeconds[] = {10 * 3600, 10 * 3600 + 300, 10 * 3600 + 600};

// Office hours, a little traffic at night.
const std::vector<double> kHourWeights = {0.02, 0.01, 0.01, 0.01, 0.01, 0.02, 0.05, 0.4, 1.2, 1.6, 1.7, 1.6,
                                          1.1,  1.0,  1.5,  1.4,  1.1,  0.6,  0.3,  0.2, 0.1, 0.08, 0.05, 0.03};
// Saturday to Friday.
constexpr double kWeekdayWeights[] = {1.0, 1.0, 1.0, 1.0, 1.0, 0.5, 0.12};

class MessageGenerator {
public:
    MessageGenerator(DemoContext& context, MessageWriter& writer)
        : context_(context), world_(context.world), rng_(context.options.seed ^ kRandomSalt), writer_(writer) {
        for (const auto& channel : world_.channels) {
            if (!channel.co.empty()) lines_.push_back(channel.co);
        }
    }

    Status run() {
        std::int64_t today = daysFromCivil(context_.today);
        std::int64_t first = today - kMessageDays + 1;
        std::int64_t busyDay = today - 1;
        std::vector<std::int64_t> counts = dailyCounts(first, today);
        for (std::int64_t day = first; day <= today; ++day) {
            std::int64_t count = counts[static_cast<std::size_t>(day - first)] + (day == busyDay ? kBusyDayMessages : 0);
            if (Status status = writeDay(day, count, day == today ? context_.lastSecondToday : 24 * 3600 - 1); !status) {
                return status;
            }
            if (day == busyDay) {
                if (Status status = writeMarkupCallerIds(day); !status) return status;
            }
        }
        return {};
    }

private:
    // Lines per day: the total asked for, less what the recorded calls and the fixed lines gave,
    // spread by weekday; a few a day without it.
    std::vector<std::int64_t> dailyCounts(std::int64_t first, std::int64_t today) {
        std::vector<std::int64_t> counts;
        if (!context_.options.messages) {
            counts.assign(static_cast<std::size_t>(today - first + 1), kDailyMessages);
            return counts;
        }
        std::int64_t fixed = kBusyDayMessages + static_cast<std::int64_t>(std::size(kMarkupCallerIds));
        std::int64_t wanted = std::max<std::int64_t>(0, *context_.options.messages - world_.messagesWritten - fixed);
        double total = 0;
        for (std::int64_t day = first; day <= today; ++day) total += kWeekdayWeights[iranianWeekday(day)];
        double carried = 0;
        std::int64_t assigned = 0;
        for (std::int64_t day = first; day <= today; ++day) {
            carried += static_cast<double>(wanted) * kWeekdayWeights[iranianWeekday(day)] / total;
            auto upTo = static_cast<std::int64_t>(std::llround(carried));
            counts.push_back(upTo - assigned);
            assigned = upTo;
        }
        return counts;
    }

    Status writeDay(std::int64_t day, std::int64_t count, int lastSecond) {
        std::vector<int> seconds;
        seconds.reserve(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i) {
            int second = static_cast<int>(rng_.weighted(kHourWeights)) * 3600 + static_cast<int>(rng_.below(3600));
            // Today's lines stop at the generator's clock.
            if (second > lastSecond) second = static_cast<int>(rng_.between(0, lastSecond));
            seconds.push_back(second);
        }
        std::sort(seconds.begin(), seconds.end());
        CivilDate date = civilFromDays(day);
        for (int second : seconds) {
            auto [table, row] = rng_.chance(kInternalShare) ? internalCall(date, second) : outsideCall(date, second);
            if (Status status = writer_.write(table, row); !status) return status;
        }
        return {};
    }

    // What every line shares: when, the exchange's state, and the recorder's later marks.
    MessageRow base(const CivilDate& date, int second) {
        MessageRow row;
        row.startDate = (static_cast<std::int64_t>(date.year) * 100 + date.month) * 100 + date.day;
        row.startTime = second / 3600 * 10000 + second / 60 % 60 * 100 + second % 60;
        double statusDraw = rng_.unit();
        row.status = statusDraw < 0.9 ? 1 : statusDraw < 0.96 ? 0 : 2;
        row.deleted = rng_.chance(0.02) ? std::optional<int>(1) : rng_.chance(0.5) ? std::optional<int>(0) : std::nullopt;
        row.pals = static_cast<int>(rng_.between(0, 2));
        if (rng_.chance(0.03)) row.comment = "پیگیری شود";
        return row;
    }

    int talkSeconds() {
        double draw = 0;
        for (int i = 0; i < 12; ++i) draw += rng_.unit();
        return static_cast<int>(std::clamp(std::exp(4.0 + 0.9 * (draw - 6)), 3.0, 3600.0));
    }

    ExchangeCall exchangeCall(const CivilDate& date, int second, std::string co) {
        ExchangeCall call;
        call.date = date;
        call.second = second;
        call.ext = extension(rng_);
        call.co = std::move(co);
        return call;
    }

    void finish(MessageRow& row, ExchangeCall& call) {
        call.notAnswered = rng_.chance(row.direction == 0 ? 0.15 : 0.08);
        call.duration = call.notAnswered ? 0 : talkSeconds();
        call.transfer = !call.notAnswered && rng_.chance(0.05);
        row.ring = static_cast<int>(call.notAnswered ? rng_.between(10, 45) : rng_.between(0, 30));
        row.duration = call.duration;
        row.notAnswered = call.notAnswered;
        row.transfer = call.transfer;
        row.relatedToPrevious = call.transfer || rng_.chance(0.05);
        row.co = call.co;
        row.ext = call.ext;
        row.rawMessage = exchangeLine(call);
    }

    std::pair<std::size_t, MessageRow> internalCall(const CivilDate& date, int second) {
        MessageRow row = base(date, second);
        std::string called = extension(rng_);
        ExchangeCall call = exchangeCall(date, second, "");
        call.outside = called;
        row.internal = true;
        row.direction = 1;
        row.callerId = call.ext;
        row.callNumber = called;
        finish(row, call);
        return {rng_.below(2), row};
    }

    std::pair<std::size_t, MessageRow> outsideCall(const CivilDate& date, int second) {
        MessageRow row = base(date, second);
        ExchangeCall call = exchangeCall(date, second, lines_.empty() ? "01" : rng_.pick(lines_));
        if (!world_.contacts.empty() && rng_.chance(0.3)) {
            const Contact& contact = rng_.pick(world_.contacts);
            call.outside = rng_.pick(contact.numbers);
            row.phoneBookName = contact.name;
            row.phonebookId = contact.id;
        } else {
            call.outside = rng_.chance(0.65) ? mobileNumber(rng_) : landlineNumber(rng_);
        }
        row.direction = rng_.chance(kIncomingShare) ? 0 : 1;
        row.callerId = row.direction == 0 ? call.outside : call.ext;
        row.callNumber = row.direction == 0 ? companyLine(rng_) : call.outside;
        finish(row, call);
        std::size_t table = std::atoi(call.co.c_str()) <= kSerialLines ? 0 : 1;
        return {table, row};
    }

    // Incoming calls whose caller id holds markup, valid and listed, on the busy day.
    Status writeMarkupCallerIds(std::int64_t day) {
        CivilDate date = civilFromDays(day);
        for (std::size_t i = 0; i < std::size(kMarkupCallerIds); ++i) {
            MessageRow row = base(date, kMarkupSeconds[i]);
            ExchangeCall call = exchangeCall(date, kMarkupSeconds[i], lines_.empty() ? "01" : lines_.front());
            call.outside = kMarkupCallerIds[i];
            row.direction = 0;
            row.callerId = call.outside;
            row.callNumber = companyLine(rng_);
            finish(row, call);
            row.status = 1;
            row.deleted = std::nullopt;
            if (Status status = writer_.write(0, row); !status) return status;
        }
        return {};
    }

    DemoContext& context_;
    DemoWorld& world_;
    DemoRandom rng_;
    MessageWriter& writer_;
    std::vector<std::string> lines_;
};

}  // namespace

Status seedMessages(DemoContext& context) {
    auto writer = MessageWriter::open(*context.db, context.world.lastMessageIds);
    if (!writer) return writer.error();
    Status status = MessageGenerator(context, *writer).run();
    context.world.messagesWritten += writer->written();
    context.world.lastMessageIds = writer->lastIds();
    return status;
}

}  // namespace vakor::demo

/*
 * Fills the call tables with two years of invented calls, oldest day first, and logs exchange
 * messages for some of them. A planning pass fixes how many calls each day gets and the chances of
 * a file and of a message. Then each call is drawn, given a recording path, perhaps logged as a
 * message, and only after that inserted, because both steps change the call. All of it draws from
 * the context's one generator, so adding, removing or reordering a draw changes everything drawn
 * later. Recording files are only listed in the shared world here, not written.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "db/demo/message_writer.h"
#include "db/demo/phone_numbers.h"
#include "db/demo/recording_pool.h"
#include "db/demo/seeds.h"
#include "db/schema.h"

namespace vakor::demo {
namespace {

constexpr int kSpanDays = 730;         // two years of calls up to today
constexpr int kRecorderDays = 30;      // newer recordings are still on the recorder servers
constexpr int kLiveTableDays = 36;     // newer calls are also in the live table: about 5%
// The live table's name sorts before the yearly ones (a search that removes copies keeps its
// row, and the newest-calls list reads the last yearly table), and it carries a suffix, as the
// per-call operations require of a call table's name.
constexpr const char* kLiveTable = "OfflineCallInfo_0Live";
constexpr int kAlertWindowDays = 7;    // the dashboard compares the last 7 days with the 7 before
constexpr double kRecentCallsWithFiles = 500;  // the newest recorded calls all have their file
// A target and not a cap: planCounts turns it into a chance for each older recorded call, so the
// real number varies around it.
constexpr double kOlderFiles = 250;            // and a scattering of older ones
constexpr double kRecordedShare = 0.8;
constexpr double kMinMessages = 150, kMaxMessages = 25000;
constexpr int kSerialLines = 6;  // lines 01-06 arrive on the serial input, 07-12 on the TCP one

// Channels whose traffic falls in the last week: one to 30 percent, one to nothing. The week
// before, both ran a campaign at several times their usual traffic, so that even a small demo
// gives them enough calls for the dashboard's drop alert to weigh them.
constexpr int kFadingChannel = 5;
constexpr int kSilentChannel = 9;
constexpr double kCampaignWeight = 6.0;
constexpr int kFaxChannel = 14;

// Indexed by hour, 0 to 23, and multiplied by 3600 in generateDay, so it needs exactly 24 entries.
// The weights do not add up to 1; only their ratios matter. The busiest hour is 10 with 1.8.
const std::vector<double> kHourWeights = {0.02, 0.01, 0.01, 0.01, 0.01, 0.02, 0.05, 0.3, 1.0, 1.6, 1.8, 1.7,
                                          1.2,  0.9,  1.5,  1.5,  1.2,  0.7,  0.4,  0.25, 0.15, 0.1, 0.05, 0.03};

struct CallType {
    const char* name;
    bool missed;
    bool incoming;
};
// The position in this table ties a type to its weight in both lists below, so a type added or
// moved here must be added or moved there too.
const CallType kTypes[] = {
    {"Incoming_Call", false, true},        {"Outgoing_Call", false, false},        {"Missed_Call", true, true},
    {"Incoming_Missed_Call", true, true},  {"Outgoing_Missed_Call", true, false}, {"Voice_Call", false, true},
};
const std::vector<double> kTypeWeights = {0.44, 0.30, 0.08, 0.07, 0.05, 0.06};
// Channels marked as ivr get no incoming or plain missed calls: 60% Outgoing_Call, 20%
// Outgoing_Missed_Call and 20% Voice_Call.
const std::vector<double> kIvrTypeWeights = {0.0, 0.6, 0.0, 0.0, 0.2, 0.2};

// Fewer calls on Thursdays, hardly any on Fridays, and a business that grew over two years.
double dayWeight(std::int64_t day, std::int64_t first, DemoRandom& rng) {
    static constexpr double kWeekday[] = {1.0, 1.0, 1.0, 1.0, 1.0, 0.5, 0.12};
    // Growth climbs from 0.7 on the first day to just under 1.0 on the last, and the noise factor
    // below lies between 0.85 and 1.15. The result is a relative weight; planCounts divides it by
    // the total.
    double growth = 0.7 + 0.3 * static_cast<double>(day - first) / kSpanDays;
    return kWeekday[iranianWeekday(day)] * growth * (0.85 + 0.3 * rng.unit());
}

// Approximates a standard normal value: twelve uniform draws have mean 6 and variance 1, so
// subtracting 6 centres them on 0. It takes twelve draws each time and cannot leave the range -6
// to 6.
double normal(DemoRandom& rng) {
    double sum = 0;
    for (int i = 0; i < 12; ++i) sum += rng.unit();
    return sum - 6;
}

// Pads to at least two digits, 5 to 05. A larger number is not cut to two: 123 stays 123.
std::string twoDigits(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::string stripDashes(const std::string& id) {
    std::string out;
    for (char c : id) {
        if (c != '-') out += c;
    }
    return out;
}

// One call as the recorder writes it.
struct Call {
    std::string id;
    // The local date and time packed into one decimal number, year first, so that numeric order is
    // time order. It has fourteen digits and needs 64 bits.
    std::int64_t start = 0;
    int duration = 0;
    std::optional<std::string> dialed, caller, type;
    // Points into the world's channel list, which must not grow or move while the call is in use.
    // Null means the row is stored without card and channel.
    const RecorderChannel* channel = nullptr;
    // Kept apart from the channel: a call without a channel can still have a server, and an
    // imported call has a channel but no server.
    std::optional<std::int64_t> server;
    Cell played = nullptr;
    std::optional<std::string> phoneBookName;
    std::optional<std::int64_t> phoneBookId;
    std::optional<std::string> fileName;
    std::optional<int> saveType;
    std::optional<std::string> location;
    int processed = 1;
    Cell encrypted = nullptr;
    int fax = 0;
    std::optional<std::string> subscriber, cid, tone;
};

// Holds the state of one run. The generator and the world are references into the context, so
// draws and results stay visible to whatever uses the context afterwards. The steps in run depend
// on each other: tables must exist before statements are prepared for them, and counts before days
// are generated.
class CallGenerator {
public:
    explicit CallGenerator(DemoContext& context) : context_(context), rng_(context.rng), world_(context.world) {}

    Status run() {
        today_ = daysFromCivil(context_.today);
        // The span includes today, hence the + 1: 730 days run from today - 729 to today.
        first_ = today_ - kSpanDays + 1;
        Status status = createTables();
        if (!status) return status;
        planCounts();
        status = prepare();
        if (!status) return status;
        for (std::int64_t day = first_; day <= today_; ++day) {
            status = generateDay(day);
            if (!status) return status;
        }
        if (!messageError_.message.empty()) return messageError_;
        world_.lastMessageIds = messages_->lastIds();
        return {};
    }

private:
    // Calls are split by Jalali year, so the table changes at the Iranian new year in March and
    // not on 1 January.
    std::string yearTable(std::int64_t day) const {
        return std::string(schema::kCallTableTemplate) + "_" + std::to_string(toJalali(civilFromDays(day)).year);
    }

    Status createTables() {
        std::set<std::string> names;
        // The set reduces 730 days to one name per year and sorts them. That order passes into
        // callTables, with the live table first because 0 sorts before the digits of a year.
        for (std::int64_t day = first_; day <= today_; ++day) names.insert(yearTable(day));
        names.insert(kLiveTable);
        for (const auto& name : names) {
            Status status = context_.db->exec(schema::tableLikeSql(schema::kCallTableTemplate, name));
            if (!status) return wrap("create " + name, status.error());
        }
        world_.callTables.assign(names.begin(), names.end());
        return context_.db->exec(schema::tableLikeSql(schema::kCallCenterTableTemplate, "CallCenterMessage_2"));
    }

    // Calls per day: the options' total spread by the day weights, rounded so that they add up.
    void planCounts() {
        std::vector<double> weights;
        double total = 0;
        for (std::int64_t day = first_; day <= today_; ++day) {
            weights.push_back(dayWeight(day, first_, rng_));
            total += weights.back();
        }
        double carried = 0;
        std::int64_t assigned = 0;
        for (double weight : weights) {
            // Rounding the running total, not each day, keeps the error from piling up. Ten calls
            // over three equal days carry 3.33, 6.67 and 10, which round to 3, 7 and 10 and give
            // counts of 3, 4 and 3.
            carried += static_cast<double>(context_.options.calls) * weight / total;
            auto upTo = static_cast<std::int64_t>(std::llround(carried));
            counts_.push_back(upTo - assigned);
            assigned = upTo;
        }
        // The newest calls with a recording all get a file; older ones now and then.
        double recent = 0;
        // If the whole span holds fewer than 500 expected recordings, the loop never moves this
        // and every day counts as recent. Otherwise it stops at the day that reaches the target:
        // with 100 calls a day, 80 of them recorded, the seventh day back brings 560.
        fileBoundary_ = first_;
        for (std::int64_t day = today_; day >= first_; --day) {
            recent += static_cast<double>(counts_[static_cast<std::size_t>(day - first_)]) * kRecordedShare;
            if (recent >= kRecentCallsWithFiles) {
                fileBoundary_ = day;
                break;
            }
        }
        // Expected numbers, not real ones, since no call has been drawn yet. They are the divisors
        // that turn the wanted totals into chances per call.
        double older = 0, messageEligible = 0;
        for (std::int64_t day = first_; day <= today_; ++day) {
            auto count = static_cast<double>(counts_[static_cast<std::size_t>(day - first_)]);
            if (day < fileBoundary_) older += count * kRecordedShare;
            if (day > today_ - kMessageDays) messageEligible += count * 0.85 * 0.5;
        }
        // With 50000 older recorded calls expected the chance is 250 / 50000 = 0.005. The checks
        // for zero avoid a division by zero when no day qualifies, and min keeps a small demo from
        // exceeding certainty.
        olderFileChance_ = older > 0 ? std::min(1.0, kOlderFiles / older) : 0;
        // One message per six calls within the limits: 60000 calls ask for 10000 messages, 300
        // calls still for 150.
        double messages = std::clamp(static_cast<double>(context_.options.calls) / 6, kMinMessages, kMaxMessages);
        messageChance_ = messageEligible > 0 ? std::min(1.0, messages / messageEligible) : 0;
    }

    Status prepare() {
        // The 22 columns are bound by position, so their order must match the value list in
        // insertCall.
        const std::string columns =
            " (CallID, GregorianStartSaveDateTime, Duration, CallNumbers, CallerID, CallType, CardID, ChannelID, "
            "RecordServerID, Played, PhoneBookName, PhoneBookID, FileName, SaveType, LocationID, IsProcessed, IsEncrypt, "
            "IsFax, SecurityCartablID, CallCenterSubscriber, CallCenterCid, CallCenterTone) VALUES (?1, ?2, ?3, ?4, ?5, "
            "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22)";
        for (const auto& table : world_.callTables) {
            auto statement = context_.db->prepare("INSERT INTO [" + table + "]" + columns);
            if (!statement) return statement.error();
            // One prepared statement per table, kept for the whole run and looked up by table name
            // for each call.
            callStatements_.emplace(table, std::move(*statement));
        }
        auto messages = MessageWriter::open(*context_.db);
        if (!messages) return messages.error();
        messages_.emplace(std::move(*messages));
        std::vector<double> normalWeights, campaignWeights, fadingWeights;
        for (const auto& channel : world_.channels) {
            // The three lists are filled in the order of world_.channels, because pickChannel uses
            // the drawn index directly on that vector.
            bool dropping = channel.channelId == kFadingChannel || channel.channelId == kSilentChannel;
            normalWeights.push_back(channel.weight);
            campaignWeights.push_back(channel.weight * (dropping ? kCampaignWeight : 1.0));
            double recent = channel.channelId == kFadingChannel ? 0.3 : channel.channelId == kSilentChannel ? 0.0 : 1.0;
            fadingWeights.push_back(channel.weight * recent);
        }
        // The order is what pickChannel counts on: 0 for ordinary days, 1 for the campaign week, 2
        // for the last week.
        channelWeights_ = {normalWeights, campaignWeights, fadingWeights};
        return {};
    }

    Status generateDay(std::int64_t day) {
        std::int64_t count = counts_[static_cast<std::size_t>(day - first_)];
        // Today ends at the context's last second, so no call lies in the future.
        int lastSecond = day == today_ ? context_.lastSecondToday : 24 * 3600 - 1;
        std::vector<int> seconds;
        seconds.reserve(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i) {
            int second = static_cast<int>(rng_.weighted(kHourWeights)) * 3600 + static_cast<int>(rng_.below(3600));
            // Can only happen today, as the largest draw, 23 * 3600 + 3599, is the last second of
            // a full day. Drawing again instead of dropping the call keeps the day's planned
            // count.
            if (second > lastSecond) second = static_cast<int>(rng_.between(0, lastSecond));
            seconds.push_back(second);
        }
        // Sorted before any call is made, so rows go into each table in time order.
        std::sort(seconds.begin(), seconds.end());
        CivilDate date = civilFromDays(day);
        std::string table = yearTable(day);
        for (int second : seconds) {
            Call call = makeCall(day, date, second);
            Status status = insertCall(callStatements_.at(table), call);
            if (!status) return status;
            // The same call goes into the live table too, with the same id, covering 36 days with
            // today included. It is counted once in callsWritten.
            if (day > today_ - kLiveTableDays) {
                call.processed = day == today_ ? 0 : call.processed;
                status = insertCall(callStatements_.at(kLiveTable), call);
                if (!status) return status;
            }
            ++world_.callsWritten;
        }
        return {};
    }

    const RecorderChannel& pickChannel(std::int64_t day) {
        // With windows of 7 days, today - 6 to today use the fading weights, today - 13 to today -
        // 7 the campaign weights, and earlier days the normal ones.
        std::size_t weights = day > today_ - kAlertWindowDays ? 2 : day > today_ - 2 * kAlertWindowDays ? 1 : 0;
        return world_.channels[rng_.weighted(channelWeights_[weights])];
    }

    // An outside party's number; a third of them are in the phone book, and the recorder then
    // names the call after the contact.
    std::string outsideNumber(Call& call) {
        if (!world_.contacts.empty() && rng_.chance(0.3)) {
            const Contact& contact = rng_.pick(world_.contacts);
            // One contact call in ten keeps the contact's number but no name or id, so about 27%
            // of outside numbers are named.
            if (rng_.chance(0.9)) {
                call.phoneBookName = contact.name;
                call.phoneBookId = contact.id;
            }
            return rng_.pick(contact.numbers);
        }
        return rng_.chance(0.65) ? mobileNumber(rng_) : landlineNumber(rng_);
    }

    Call makeCall(std::int64_t day, const CivilDate& date, int second) {
        Call call;
        call.id = rng_.guid();
        int hour = second / 3600, minute = second / 60 % 60, sec = second % 60;
        // For 5 March 2024 at 14:07:09 the date part gives 20240305000000 and the time part adds
        // 140709, which makes 20240305140709. The cast comes first because the product does not
        // fit in 32 bits.
        call.start = ((static_cast<std::int64_t>(date.year) * 100 + date.month) * 100 + date.day) * 1000000 +
                     hour * 10000 + minute * 100 + sec;
        const RecorderChannel& channel = pickChannel(day);
        const CallType& type = kTypes[rng_.weighted(channel.ivr ? kIvrTypeWeights : kTypeWeights)];
        call.type = type.name;
        if (rng_.chance(0.0002)) call.type.reset();  // a row the recorder never finished
        // The local channel stays valid when the call loses its own, and still decides the type,
        // the fax flag and the server below.
        call.channel = rng_.chance(0.001) ? nullptr : &channel;

        std::string outside = outsideNumber(call);
        // Drawn for outgoing calls as well, which do not use it. Moving it into the incoming
        // branch would shift all later draws.
        std::string inside = rng_.chance(0.5) ? companyLine(rng_) : extension(rng_);
        if (type.incoming) {
            call.caller = rng_.chance(0.01) ? std::optional<std::string>() : outside;
            call.dialed = std::string(type.name) == "Voice_Call" ? extension(rng_) : inside;
        } else {
            call.dialed = outside;
            call.caller = extension(rng_);
        }

        if (type.missed) {
            call.duration = 0;
        } else if (std::string(type.name) == "Voice_Call") {
            call.duration = static_cast<int>(rng_.between(5, 90));
        } else if (rng_.chance(0.01)) {
            call.duration = 0;  // answered and dropped at once
        } else {
            // A log-normal length: the middle value is exp(4.0), about 55 seconds, and one
            // deviation above it is exp(4.9), about 134. The clamp keeps the long tail within an
            // hour and the shortest call at 3 seconds.
            call.duration = static_cast<int>(std::clamp(std::exp(4.0 + 0.9 * normal(rng_)), 3.0, 3600.0));
        }

        std::int64_t age = today_ - day;
        // The last three days are all 0. Of older calls 10% are null, 31.5% are 1 and 58.5% are 0.
        call.played = age < 3 ? Cell(0) : rng_.chance(0.1) ? Cell(nullptr) : Cell(rng_.chance(0.35) ? 1 : 0);
        // The conditions are tried in order: today's calls are 0, then 3% of the others are 0 and
        // about 2% are 10. The rest are 2 once older than kRecorderDays, else 1. insertCall fills
        // a further column for the value 2.
        call.processed = age < 1 ? 0 : rng_.chance(0.03) ? 0 : rng_.chance(0.02) ? 10 : age > kRecorderDays ? 2 : 1;
        call.encrypted = rng_.chance(0.5) ? Cell(nullptr) : Cell(rng_.chance(0.2) ? 1 : 0);
        call.fax = channel.channelId == kFaxChannel && rng_.chance(0.3) ? 1 : 0;
        call.server = channel.serverId;
        // This comes before the message because it can change the duration, which the message
        // repeats. Missed calls get no file name, save type or location.
        if (!type.missed) placeRecording(call, date, age, hour, minute, sec);
        maybeLogMessage(call, date, day, second, type, outside);
        return call;
    }

    // Where the recorder left the file: on its own server while recent, later in the archive
    // (by storage location, on an archive drive, or under the archive's relative folders).
    void placeRecording(Call& call, const CivilDate& date, std::int64_t age, int hour, int minute, int second) {
        int saveType = 1;
        bool mp3 = context_.mp3Encoder && rng_.chance(0.02);
        if (mp3) {
            saveType = 6;
        } else if (rng_.chance(0.01)) {
            saveType = 5;
        }
        call.saveType = saveType;
        // The extension goes into the path only; the stored file name has none, and saveType is
        // what tells the formats apart. A .VKR path receives the same WAV bytes as a .WAV one,
        // since only the mp3 flag is passed on.
        std::string extension = saveType == 6 ? ".MP3" : saveType == 5 ? ".VKR" : ".WAV";
        std::string windowsPath;
        if (age <= kRecorderDays && call.channel != nullptr) {
            // The id serves as a position, so the servers must be listed in id order starting from
            // 1.
            const RecorderServer& server = world_.servers[static_cast<std::size_t>(call.channel->serverId - 1)];
            // Gives names such as 20240305\CH05_140709_1a2b3c4d. The piece of the id separates
            // calls that start in the same second on one channel.
            call.fileName = std::to_string(date.year) + twoDigits(date.month) + twoDigits(date.day) + "\\CH" +
                            twoDigits(call.channel->channelId) + "_" + twoDigits(hour) + twoDigits(minute) +
                            twoDigits(second) + "_" + stripDashes(call.id).substr(0, 8);
            windowsPath = server.basePath + "\\" + *call.fileName + extension;
        } else {
            // Reached by calls older than kRecorderDays and also by recent ones without a channel,
            // which have no recorder folder to be named after.
            JalaliDate jalali = toJalali(date);
            // One draw splits the archive: 75% by storage location in folders of Jalali year,
            // month and day, 15% on the drive in Gregorian year and month, and 10% imported with
            // no location.
            double scheme = rng_.unit();
            if (scheme < 0.75) {
                call.location = world_.archiveLocationId;
                call.fileName = std::to_string(jalali.year) + "\\" + twoDigits(jalali.month) + "\\" +
                                twoDigits(jalali.day) + "\\" + call.id;
                windowsPath = std::string(kArchiveCallsPath) + "\\" + *call.fileName + extension;
            } else if (scheme < 0.9) {
                // A drive path is reached through the archive server's administrative share.
                call.location = world_.driveLocationId;
                call.fileName = std::to_string(date.year) + "\\" + twoDigits(date.month) + "\\" + call.id;
                // The substr drops the drive letter and colon, and D$ takes their place, so the
                // constant has to name a path on drive D.
                windowsPath = "\\\\" + std::string(kArchiveServer) + "\\D$" + std::string(kLocalDrivePath).substr(2) +
                              "\\" + *call.fileName + extension;
            } else {
                // Calls imported from an older installation: no server, a path relative to the archive.
                call.server.reset();
                // Half of these rows store the name with a leading archive folder and half without
                // it. The Windows path is built from the relative part alone, so both forms lead
                // under the same base.
                bool prefixed = rng_.chance(0.5);
                std::string relative = prefixed ? "Old\\" + std::to_string(jalali.year) + "\\" + call.id
                                                : "Imported\\" + std::to_string(date.year) + "\\" + call.id;
                call.fileName = (prefixed ? "VakorArchive\\" : "") + relative;
                windowsPath = std::string(kArchiveBase) + relative + extension;
            }
        }
        bool recent = daysFromCivil(date) >= fileBoundary_;
        // Recent recorded calls get a file in 95% of cases. A call that gets none still stores its
        // file name, so a row can name a recording that is not there.
        bool withFile = recent ? rng_.chance(0.95) : rng_.chance(olderFileChance_);
        if (withFile && call.duration > 0) {
            // The call lasts exactly as long as the recording it is given.
            PoolRecording recording =
                poolRecordingFor(call.duration, mp3 ? kLongestMp3Seconds : poolLongestSeconds(), rng_);
            // A drawn 55 seconds becomes 48, since 55 / 48 is a smaller ratio than 65 / 55. An MP3
            // call of 200 seconds becomes 65. The row and the message are written later and so
            // carry the new length.
            call.duration = recording.seconds;
            world_.recordings.push_back(RecordingFile{windowsPath, recording.content, mp3});
        }
    }

    // The exchange's call log line of an outside call on a line the call center watches.
    void maybeLogMessage(Call& call, const CivilDate& date, std::int64_t day, int second, const CallType& type,
                         const std::string& outside) {
        // These tests come before the chance, so calls that cannot have a message take no draw for
        // it.
        if (call.channel == nullptr || call.channel->co.empty() || day <= today_ - kMessageDays) return;
        if (std::string(type.name) == "Voice_Call" || !rng_.chance(messageChance_)) return;
        std::size_t table = call.channel->channelId <= kSerialLines ? 0 : 1;
        // The draws come in a fixed order: a seed always gives the same installation.
        ExchangeCall logged{date, second, extension(rng_), call.channel->co, outside, call.duration, false, type.missed};
        // Must be set before exchangeLine builds the raw text, so that the text and the row's
        // transfer column agree.
        logged.transfer = rng_.chance(0.05);
        MessageRow row;
        row.internal = rng_.chance(0.03);
        row.ring = static_cast<int>(rng_.between(0, 30));
        row.rawMessage = exchangeLine(logged);
        int hour = second / 3600, minute = second / 60 % 60, sec = second % 60;
        // Date and time are two separate numbers here, not one as in the call. A time loses its
        // leading zero: 09:05:00 is 90500.
        row.startDate = (static_cast<std::int64_t>(date.year) * 100 + date.month) * 100 + date.day;
        row.startTime = hour * 10000 + minute * 100 + sec;
        double statusDraw = rng_.unit();
        row.status = statusDraw < 0.9 ? 1 : statusDraw < 0.96 ? 0 : 2;
        // About 2% are 1, and the rest split evenly between 0 and null.
        row.deleted = rng_.chance(0.02) ? std::optional<int>(1) : rng_.chance(0.5) ? std::optional<int>(0) : std::nullopt;
        // The link is made on both sides or on neither: the message gets the call's id, and the
        // call gets the exchange's extension, line and tone. In the other fifth the two rows stay
        // unconnected.
        if (rng_.chance(0.8)) {
            row.callId = call.id;
            call.subscriber = logged.ext;
            call.cid = call.channel->co;
            call.tone = logged.notAnswered ? "BUSY" : "DIAL";
        }
        if (rng_.chance(0.04)) row.comment = "پیگیری شود";
        row.relatedToPrevious = rng_.chance(0.1);
        row.pals = static_cast<int>(rng_.between(0, 2));
        row.phoneBookName = call.phoneBookName;
        row.phonebookId = call.phoneBookId;
        row.co = call.channel->co;
        row.ext = logged.ext;
        row.direction = type.incoming ? 0 : 1;
        row.callNumber = type.incoming ? call.dialed : std::optional<std::string>(outside);
        row.callerId = type.incoming ? std::optional<std::string>(outside) : std::optional<std::string>(logged.ext);
        row.duration = call.duration;
        row.transfer = logged.transfer;
        row.notAnswered = logged.notAnswered;
        Status inserted = messages_->write(table, row);
        // This method returns nothing, so the error is kept in a member. The next insertCall, for
        // this same call, finds it and ends the run.
        if (!inserted) messageError_ = inserted.error();
        ++world_.messagesWritten;
    }

    Status insertCall(Statement& statement, const Call& call) {
        // Stops before the call's row is written when its message failed.
        if (!messageError_.message.empty()) return messageError_;
        Cell card = call.channel ? Cell(call.channel->cardId) : Cell(nullptr);
        Cell channel = call.channel ? Cell(call.channel->channelId) : Cell(nullptr);
        Cell server = call.server ? Cell(*call.server) : Cell(nullptr);
        Cell phoneBookId = call.phoneBookId ? Cell(*call.phoneBookId) : Cell(nullptr);
        Cell saveType = call.saveType ? Cell(*call.saveType) : Cell(nullptr);
        // Only calls with processed 2 get a number, 0 to 996, taken from the start time. It needs
        // no draw, and the live copy of a call gets the same one.
        Cell cartable = call.processed == 2 ? Cell(static_cast<std::int64_t>(call.start % 997)) : Cell(nullptr);
        return statement.insert({call.id, call.start, call.duration, call.dialed, call.caller, call.type, card, channel,
                                 server, call.played, call.phoneBookName, phoneBookId, call.fileName, saveType,
                                 call.location, call.processed, call.encrypted, call.fax, cartable, call.subscriber,
                                 call.cid, call.tone});
    }

    DemoContext& context_;
    DemoRandom& rng_;
    DemoWorld& world_;
    std::int64_t today_ = 0, first_ = 0, fileBoundary_ = 0;
    std::vector<std::int64_t> counts_;
    double olderFileChance_ = 0, messageChance_ = 0;
    std::map<std::string, Statement> callStatements_;
    std::optional<MessageWriter> messages_;
    std::vector<std::vector<double>> channelWeights_;
    Error messageError_;
};

}  // namespace

// The generator lives for this one call only. After an error, rows inserted earlier are not undone
// here.
Status seedCalls(DemoContext& context) { return CallGenerator(context).run(); }

}  // namespace vakor::demo

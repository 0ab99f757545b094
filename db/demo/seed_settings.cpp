/*
 * Seeds the settings side of the demo: the key definitions, the values stored under those keys,
 * the call-center inputs with their patterns, the version list and the framework's cache rows. A
 * value row names its key and, if it belongs to one input or channel, that record's id as well;
 * both kinds pass through one shared writer. The channels must already be in context.world, since
 * the IVR settings use their ids. Steps run in a fixed order on the shared random source and stop
 * at the first failure.
 */
#include <cstdio>
#include <vector>

#include "db/demo/seeds.h"

namespace vakor::demo {
namespace {

// The key becomes the VF_Id of the definition row, and setting rows repeat it in VFPointer, so the
// same text must be used in both places.
struct Definition {
    const char* key;
    const char* label;
};

// Every setting key the server reads or writes, with the framework's label for it.
constexpr Definition kDefinitions[] = {
    // Installation-wide settings.
    {"5c8c059c-b815-4c0b-9fc2-8f2d67289dbb", "نام سرور آرشیو"},
    {"69be0beb-c101-4c00-99f3-cb5067f0bacd", "نام کاربری آرشیو"},
    {"342c0211-6e0d-49d4-a366-46946009584d", "رمز آرشیو"},
    {"2b2a0262-6173-498d-aa83-bdc6980d12bd", "مسیر آرشیو"},
    {"4a07c1b0-e6f4-4223-9212-528896c228b8", "نام سرور Vakor"},
    {"ae2f36a3-c06e-4c30-8c31-cf4027603a55", "نام کاربری Vakor"},
    {"587cf996-3d69-4f79-82ed-ad6b12f5f8cd", "رمز Vakor"},
    {"cde031ae-73eb-4968-932b-df12a345266a", "نام SQL Server"},
    {"01485ae9-370f-445a-8e17-f7846beffbb6", "نام کاربری SQL"},
    {"4413549e-029b-4c67-9abc-8ef614fac885", "رمز SQL"},
    {"cec5f7b1-ea42-4368-8be4-f04c6c2f1edb", "بازیافت (Recycle)"},
    {"807ad32a-f6d6-46ce-9e95-be7142fbb4ff", "دفتر تلفن آفلاین"},
    {"45ba92ea-d2fd-4b8d-95db-2e11cad13573", "رمزنگاری"},
    {"c4f7c5b6-46f0-46c8-aa95-55d81db01bca", "کارتابل آفلاین"},
    {"1d25a224-a915-408b-bb08-deb2b5aa1cd8", "سرور IVR"},
    // Serial call-center input.
    {"f3ee8ae4-c905-4cce-89b7-a13f806b5d43", "فعال بودن پورت سریال"},
    {"572be68c-e540-4f19-9555-ab310297a0b3", "سرعت انتقال (Baud Rate)"},
    {"7b84c7cb-c804-45c9-8eb5-87aa2f4c7d72", "بیت داده"},
    {"950939d4-da2b-41c0-9f68-56d6837cca45", "توازن (Parity)"},
    {"77e505f8-b8c3-4306-89be-f0dfff67d649", "بیت توقف"},
    {"67589098-c9a5-449d-a22f-c956f387dd2c", "دست‌دهی (Handshake)"},
    {"464e5f23-b5ae-41f4-aa55-f6df71e8f149", "RTS"},
    {"99f02f49-500d-4d2b-9a03-88d272b7e8f4", "DTR"},
    // TCP call-center input.
    {"f878b3b0-d4c4-4ec4-9d56-3c521e2ee6d5", "فعال بودن اتصال TCP"},
    {"8550bf24-628a-424e-b763-570ff662b617", "پورت TCP"},
    {"164956ae-7302-496b-90b1-093defa2c551", "رمز اتصال TCP"},
    // IVR settings of a channel.
    {"7c2c6f26-69b4-4c79-9f10-2a709a577aaf", "زمان‌بندی تماس"},
    {"bcaa029c-4a4d-4d4f-9213-06cb0bcc2882", "فاصله بین دو تماس (ثانیه)"},
    {"92df95c1-4298-40e5-acef-5edc56e96233", "زمان قبل از قطع (ثانیه)"},
    {"bc3f1cc9-9fe4-40f8-ab06-8b43371ce8e3", "تکرار فهرست"},
    {"24be2e02-747f-4671-b9cc-330105ccdec6", "تماس خودکار فعال"},
    {"08dce40b-e7bf-4cbf-a979-762b4e9ec675", "آخرین شماره"},
    {"ab69d276-f18a-45d3-974d-d06660d4f7bc", "پیش‌شماره‌ها"},
    {"1426d358-7faf-470a-8652-6bf143c9ff36", "شماره‌های تماس"},
    {"f3180b22-d615-4caa-82b3-0a6a0bd65b38", "ترتیب تماس"},
    // Dial settings.
    {"1cf2abf0-cdba-4057-9bef-c0743075a3cd", "کد دسترسی خط"},
    {"5030f9db-147e-4dc9-8b04-cf9f37fcea4f", "کارت شماره‌گیر"},
};

// A nullptr field is stored as NULL, which keeps "no value" apart from an empty text.
struct PatternRow {
    const char* name;
    const char* key;
    const char* format;
    const char* filter;
    const char* transfer;
    const char* internal;
    const char* notAnswer;
    const char* rowSpliter;
    int direction;  // -1 for none
};

// The four patterns every new call-center input starts with.
constexpr PatternRow kDefaultPatterns[] = {
    {"No Important Row", "ALM,---,Date", nullptr, nullptr, nullptr, nullptr, nullptr, " ", -1},
    {"IsInternal", "EXT", ":DATE_ymd:,:TIME_S:,:EXT:,:CALLNUM:", "EXT", "TR", "EXT", "NA", " ", 1},
    {"IncamingCall", "<I>", ":DATE_ymd:,:TIME_S:,:EXT:,:CO:,:CALLERID:,:RING:,:DURATION:,:NI:", "<I>,<D>,<D>*<I>",
     "TR", "EXT", "NA", " ", 0},
    {"OutgoingCall", nullptr, ":DATE_ymd:,:TIME_S:,:EXT:,:CO:,:CALLNUM:,:DURATION:,:NI:", nullptr, "TR", "EXT", "NA",
     " ", 1},
};

// Picks the NULL cell itself, so a null pointer never reaches Cell as text.
Cell text(const char* value) { return value ? Cell(value) : Cell(nullptr); }

// Owns the one prepared insert for VF_GeneralSetting, so the seeding functions share it instead of
// preparing their own. It keeps only a reference to the context, which must outlive it, and draws
// a new row id from the context's random source for each setting.
class SettingWriter {
public:
    SettingWriter(DemoContext& context, Statement statement) : context_(context), statement_(std::move(statement)) {}

    // An installation-wide value: RecordIdPointer is NULL and Sequence is 1. Callers fill either
    // the text or the integer and pass nullptr for the other.
    Status general(const char* key, Cell str, Cell integer) {
        return statement_.insert({context_.rng.guid(), key, nullptr, 1, str, integer});
    }
    // A value that belongs to one record, named by the id of a call-center input or a channel.
    // Sequence is 1 unless the caller says otherwise; the inactive IVR row passes 0.
    Status record(const char* key, const std::string& record, Cell str, Cell integer, int sequence = 1) {
        return statement_.insert({context_.rng.guid(), key, record, sequence, str, integer});
    }

private:
    DemoContext& context_;
    Statement statement_;
};

Status seedDefinitions(DemoContext& context) {
    auto definitions = context.db->prepare("INSERT INTO VakorFrameWork (VF_Id, Data, Parent) VALUES (?1, ?2, ?3)");
    if (!definitions) return definitions.error();
    for (const auto& definition : kDefinitions) {
        // Parent is NULL for each definition, so the list is flat and the groups in kDefinitions
        // exist only as comments.
        Status status = definitions->insert({definition.key, definition.label, nullptr});
        if (!status) return status;
    }
    return {};
}

// Holds text and integer settings in one list and lets the sign of the integer decide which column
// is written.
Status seedGeneral(DemoContext& context, SettingWriter& settings) {
    struct Value {
        const char* key;
        // A std::string rather than a pointer, so the entry itself owns the text that
        // context.encrypt returns.
        std::string str;
        int integer;  // -1: a text setting
    };
    // Built on each call instead of as a constant table, because the encrypted passwords need the
    // context.
    const std::vector<Value> values = {
        {"5c8c059c-b815-4c0b-9fc2-8f2d67289dbb", kArchiveServer, -1},
        {"69be0beb-c101-4c00-99f3-cb5067f0bacd", "archive", -1},
        {"342c0211-6e0d-49d4-a366-46946009584d", context.encrypt("archive-pass"), -1},
        {"2b2a0262-6173-498d-aa83-bdc6980d12bd", "\\\\ARCHIVE-SRV\\VakorArchive", -1},
        {"4a07c1b0-e6f4-4223-9212-528896c228b8", "REC-01", -1},
        {"ae2f36a3-c06e-4c30-8c31-cf4027603a55", "vakor", -1},
        {"587cf996-3d69-4f79-82ed-ad6b12f5f8cd", context.encrypt("vakor-pass"), -1},
        {"cde031ae-73eb-4968-932b-df12a345266a", "DB-SRV", -1},
        {"01485ae9-370f-445a-8e17-f7846beffbb6", "vakor_app", -1},
        {"4413549e-029b-4c67-9abc-8ef614fac885", context.encrypt("sql-pass"), -1},
        {"cec5f7b1-ea42-4368-8be4-f04c6c2f1edb", "", 1},
        {"807ad32a-f6d6-46ce-9e95-be7142fbb4ff", "", 1},
        {"45ba92ea-d2fd-4b8d-95db-2e11cad13573", "", 0},
        {"c4f7c5b6-46f0-46c8-aa95-55d81db01bca", "", 1},
        {"1d25a224-a915-408b-bb08-deb2b5aa1cd8", "", 0},
        {"1cf2abf0-cdba-4057-9bef-c0743075a3cd", "9", -1},
        {"5030f9db-147e-4dc9-8b04-cf9f37fcea4f", "REC-02 0x03", -1},
    };
    for (const auto& value : values) {
        // Only a negative integer means text, so 0 is a real value: an entry with 0 stores NULL
        // text and intValue 0, while one with -1 stores its text and NULL. A setting whose true
        // value is negative cannot be written through this list.
        Status status = value.integer < 0 ? settings.general(value.key, value.str, nullptr)
                                          : settings.general(value.key, nullptr, value.integer);
        if (!status) return status;
    }
    return {};
}

// Creates one serial and one TCP input, then their parameters, then the default patterns for both.
// The parameters and patterns refer to an input by its id, so the two ids are drawn before
// anything is written.
Status seedCallCenterInputs(DemoContext& context, SettingWriter& settings) {
    auto layers = context.db->prepare(
        "INSERT INTO CallCenterPhysicalLayer (VF_Id, PortType, Port, ComputerName) VALUES (?1, ?2, ?3, ?4)");
    auto patterns = context.db->prepare(
        "INSERT INTO CallCenterFormat (VF_Id, PhysicalLayerId, chPatternName, chPatternKey, chPatternFormat, chFilter, "
        "chTransfer, chInternal, chIsNotAnswer, chRowSpliter, iDirection) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    if (!layers) return layers.error();
    if (!patterns) return patterns.error();

    std::string serial = context.rng.guid();
    std::string tcp = context.rng.guid();
    Status status = layers->insert({serial, "SerialPort", "COM1", "CC-PC01"});
    // For TCP the Port column holds the address and the computer name is empty; the port number
    // itself is stored below as a setting.
    if (status) status = layers->insert({tcp, "TcpIp", "192.168.10.50", ""});
    if (!status) return status;

    struct Parameter {
        const char* key;
        int value;
    };
    // All of these are integers, so strValue stays NULL. What each key means can be looked up by
    // its label in kDefinitions.
    const Parameter serialParameters[] = {
        {"f3ee8ae4-c905-4cce-89b7-a13f806b5d43", 1}, {"572be68c-e540-4f19-9555-ab310297a0b3", 9600},
        {"7b84c7cb-c804-45c9-8eb5-87aa2f4c7d72", 8}, {"67589098-c9a5-449d-a22f-c956f387dd2c", 2},
        {"950939d4-da2b-41c0-9f68-56d6837cca45", 2}, {"77e505f8-b8c3-4306-89be-f0dfff67d649", 1},
        {"99f02f49-500d-4d2b-9a03-88d272b7e8f4", 1}, {"464e5f23-b5ae-41f4-aa55-f6df71e8f149", 1},
    };
    for (const auto& parameter : serialParameters) {
        status = settings.record(parameter.key, serial, nullptr, parameter.value);
        if (!status) return status;
    }
    // From here each insert runs only if the one before succeeded, and the check after the chain
    // returns the first error.
    status = settings.record("f878b3b0-d4c4-4ec4-9d56-3c521e2ee6d5", tcp, nullptr, 1);
    if (status) status = settings.record("8550bf24-628a-424e-b763-570ff662b617", tcp, nullptr, 2300);
    // The exchange's TCP password is stored as the exchange expects it, in plain text.
    if (status) status = settings.record("164956ae-7302-496b-90b1-093defa2c551", tcp, "pbx1234", nullptr);
    if (!status) return status;

    // Each input gets its own copy of the patterns with new row ids: two inputs times four
    // patterns make eight rows.
    for (const std::string& layer : {serial, tcp}) {
        for (const auto& row : kDefaultPatterns) {
            // Turns the -1 marker into NULL, which happens for the first pattern only. Otherwise 0
            // is incoming and 1 outgoing, the same coding the call lines use; the internal pattern
            // has 1, as internal calls do there.
            Cell direction = row.direction < 0 ? Cell(nullptr) : Cell(row.direction);
            status = patterns->insert({context.rng.guid(), layer, text(row.name), text(row.key), text(row.format),
                                       text(row.filter), text(row.transfer), text(row.internal), text(row.notAnswer),
                                       text(row.rowSpliter), direction});
            if (!status) return status;
        }
    }
    return {};
}

// Gives the two IVR channels a full set of settings, then writes one leftover row for a channel
// outside the IVR range. The channels are taken by position, so the list in context.world needs
// all 24 entries in id order.
Status seedIvr(DemoContext& context, SettingWriter& settings) {
    const auto& channels = context.world.channels;
    // Holds only what differs between the two channels; the remaining settings are written with
    // the same values for both.
    struct Channel {
        std::string record;
        const char* schedule;
        const char* numbers;
        int active;
    };
    // Positions 22 and 23 are channel ids 23 and 24, as ids start at 1. Several time ranges or
    // numbers share one text, separated by semicolons.
    const std::vector<Channel> ivrChannels = {
        {channels[22].vfId, "08:00-12:00;14:00-18:00", "02188001234;09121112233;09354445566", 1},
        {channels[23].vfId, "09:00-13:00", "09190001122;02144556677", 0},
    };
    for (const auto& channel : ivrChannels) {
        // Nine rows per channel, each with either text or an integer. After a failure the rest of
        // the chain is skipped and the function returns, so later channels and the leftover row
        // are not written.
        Status status = settings.record("7c2c6f26-69b4-4c79-9f10-2a709a577aaf", channel.record, channel.schedule, nullptr);
        if (status) status = settings.record("bcaa029c-4a4d-4d4f-9213-06cb0bcc2882", channel.record, nullptr, 60);
        if (status) status = settings.record("92df95c1-4298-40e5-acef-5edc56e96233", channel.record, nullptr, 45);
        if (status) status = settings.record("bc3f1cc9-9fe4-40f8-ab06-8b43371ce8e3", channel.record, nullptr, 1);
        // The only integer here that differs by channel: 1 for the first, 0 for the second, so
        // both states of the flag appear with otherwise complete settings.
        if (status) status = settings.record("24be2e02-747f-4671-b9cc-330105ccdec6", channel.record, nullptr, channel.active);
        if (status) status = settings.record("08dce40b-e7bf-4cbf-a979-762b4e9ec675", channel.record, "-", nullptr);
        if (status) status = settings.record("ab69d276-f18a-45d3-974d-d06660d4f7bc", channel.record, "0;9", nullptr);
        if (status) status = settings.record("1426d358-7faf-470a-8652-6bf143c9ff36", channel.record, channel.numbers, nullptr);
        if (status) status = settings.record("f3180b22-d615-4caa-82b3-0a6a0bd65b38", channel.record, nullptr, 0);
        if (!status) return status;
    }
    // A channel whose only IVR row is an inactive leftover (Sequence 0): it has no settings.
    return settings.record("24be2e02-747f-4671-b9cc-330105ccdec6", channels[21].vfId, nullptr, 0, 0);
}

Status seedImsVersions(DemoContext& context) {
    auto versions = context.db->prepare(
        "INSERT INTO tblIMS_Version (chProjectName, chVersion, chNewVerPath, chMsg, chFilePath, chUserName, dtCreate) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!versions) return versions.error();
    struct Version {
        const char* project;
        const char* version;
        const char* message;
        const char* created;
    };
    // Listed by creation time, with another project between the VakorIMS rows, so the newest
    // version of a project has to be found by name and not just by the last row.
    constexpr Version kVersions[] = {
        {"VakorIMS", "3.1.0", "نسخه پایه", "2023-06-10 10:00:00"},
        {"VakorRecorder", "5.4.1", "به‌روزرسانی ضبط", "2023-09-02 09:30:00"},
        {"VakorIMS", "3.2.0", "بهبود گزارش‌ها", "2024-02-14 11:15:00"},
        {"VakorIMS", "3.2.5", "رفع اشکال همگام‌سازی دفتر تلفن", "2024-11-20 16:40:00"},
    };
    for (const auto& version : kVersions) {
        // The folder and the file name both come from project and version: for 3.2.5 the path ends
        // in VakorIMS\3.2.5 and the file is VakorIMS_3.2.5.zip.
        std::string path = std::string("\\\\ARCHIVE-SRV\\Updates\\") + version.project + "\\" + version.version;
        std::string file = std::string(version.project) + "_" + version.version + ".zip";
        Status status = versions->insert({version.project, version.version, path, version.message, file, "admin", version.created});
        if (!status) return status;
    }
    return {};
}

// Writes forty cache rows with made-up versions and times from recent days. Dates count back from
// context.today rather than the system clock, so the same seed and day do not give other dates on
// a later run.
Status seedFrameworkCache(DemoContext& context) {
    auto cache = context.db->prepare(
        "INSERT INTO VF_VFCache (VF_Id, CacheKey, CacheValue, LastUpdate) VALUES (?1, ?2, ?3, ?4)");
    if (!cache) return cache.error();
    constexpr const char* kKinds[] = {"Channels", "GeneralSettings", "Users", "RecordServers", "PhoneBook", "Layers"};
    constexpr int kEntries = 40;
    std::int64_t today = daysFromCivil(context.today);
    for (int i = 0; i < kEntries; ++i) {
        // Subtracting on the day number and converting back lets the step cross month and year
        // ends: five days before 3 March is a February date without special handling.
        CivilDate day = civilFromDays(today - context.rng.between(0, 20));
        // The stamp takes 19 characters and the closing zero, well within the buffer.
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", day.year, day.month, day.day,
                      static_cast<int>(context.rng.between(7, 19)), static_cast<int>(context.rng.between(0, 59)),
                      static_cast<int>(context.rng.between(0, 59)));
        // The remainder picks the kind and the quotient numbers the round: entry 0 is
        // "Channels.1", entry 7 "GeneralSettings.2" and entry 39 "RecordServers.7", so no key
        // repeats. The 6 must stay equal to the length of kKinds, or names are skipped or read
        // past the end.
        std::string key = std::string(kKinds[i % 6]) + "." + std::to_string(i / 6 + 1);
        // A small JSON object, for example {"version":17}.
        std::string value = "{\"version\":" + std::to_string(context.rng.between(1, 900)) + "}";
        Status status = cache->insert({context.rng.guid(), key, value, stamp});
        if (!status) return status;
    }
    return {};
}

}  // namespace

Status seedSettings(DemoContext& context) {
    // Definitions go first, so the keys that the setting rows name in VFPointer already exist as
    // rows.
    Status status = seedDefinitions(context);
    if (!status) return status;
    auto statement = context.db->prepare(
        "INSERT INTO VF_GeneralSetting (VF_Id, VFPointer, RecordIdPointer, Sequence, strValue, intValue) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!statement) return statement.error();
    // The statement is moved into the writer, which the next three steps share; it must not be
    // used directly after this.
    SettingWriter settings(context, std::move(*statement));
    status = seedGeneral(context, settings);
    // Each step runs only while the status is good, so the value returned at the end is the first
    // error or success. Reordering the steps would also change the random ids and times they draw.
    if (status) status = seedCallCenterInputs(context, settings);
    if (status) status = seedIvr(context, settings);
    if (status) status = seedImsVersions(context);
    if (status) status = seedFrameworkCache(context);
    return status;
}

}  // namespace vakor::demo

/*
 * Writes the recording side of the demo: servers with their storage paths, archive locations,
 * cards and channels. What later seeding needs is kept in context.world as it goes, so the message
 * and settings code, which read the channels there, must run afterwards. Servers come first
 * because cards and channels refer to them by number. The first error is returned at once.
 */
#include "db/demo/persian_text.h"
#include "db/demo/seeds.h"

namespace vakor::demo {
namespace {

// Gives three cards of eight. channelNames() is indexed by channel, so it needs at least this many
// entries.
constexpr int kChannels = 24;
constexpr int kChannelsPerCard = 8;
// Channels 23 and 24 are the IVR ones; the settings code reaches them as world.channels[22] and
// [23].
constexpr int kIvrFirstChannel = 23;
constexpr int kChannelsWithLine = 12;

struct ServerSpec {
    const char* name;
    const char* ip;
    // The shares of the two servers add up to 100.
    int processShare;
    int type;
};
constexpr ServerSpec kServers[] = {{"REC-01", "192.168.10.11", 60, 0}, {"REC-02", "192.168.10.12", 40, 1}};

}  // namespace

Status seedRecorder(DemoContext& context) {
    auto& rng = context.rng;
    auto& world = context.world;

    auto servers = context.db->prepare(
        "INSERT INTO OfflineRecordServers (VF_Id, ServerID, ServerName, ServerIP, UserName, Password, "
        "OfflineProcessShare, IsActive, iType, THWPath, IsShadow) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    auto paths = context.db->prepare(
        "INSERT INTO OfflineRecordServerPath (VF_Id, RecorderServerPointer, Path, UserName, Password, Type, IsShadow, "
        "IsActive) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!servers) return servers.error();
    if (!paths) return paths.error();

    // Numbers follow the order of kServers, and the cards and channels below use 1 and 2 directly,
    // so reordering the specs moves the hardware to another server.
    std::int64_t serverId = 1;
    for (const auto& spec : kServers) {
        RecorderServer server{serverId, rng.guid(), spec.name, std::string("\\\\") + spec.name + "\\Records"};
        Status status = servers->insert({server.vfId, server.serverId, server.name, spec.ip, "vakor",
                                         context.encrypt("rec-pass-" + std::to_string(serverId)), spec.processShare, 1,
                                         spec.type, "C:\\Program Files\\Vakor\\THW", 0});
        if (!status) return status;
        // The first storage path of a server is where its recordings are found.
        status = paths->insert({rng.guid(), server.vfId, server.basePath, "vakor", context.encrypt("share-pass"), 0, 0, 1});
        if (!status) return status;
        world.servers.push_back(server);
        ++serverId;
    }
    // Belongs to the last server and is written after its own storage path, with Type 1 where the
    // storage paths have 0.
    Status finalArchive = paths->insert({rng.guid(), world.servers.back().vfId,
                                         "\\\\ARCHIVE-SRV\\VakorArchive\\Final", "archive",
                                         context.encrypt("archive-pass"), 1, 0, 1});
    if (!finalArchive) return finalArchive;

    auto locations = context.db->prepare("INSERT INTO OfflinePath (VF_Id, Path) VALUES (?1, ?2)");
    if (!locations) return locations.error();
    world.archiveLocationId = rng.guid();
    world.driveLocationId = rng.guid();
    Status status = locations->insert({world.archiveLocationId, kArchiveCallsPath});
    // Skipped when the first insert failed, so the check below returns that first error.
    if (status) status = locations->insert({world.driveLocationId, kLocalDrivePath});
    if (!status) return status;

    auto cards = context.db->prepare(
        "INSERT INTO OfflineCard (VF_Id, CardID, CardNum, RecordServerID, ChannelCount) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!cards) return cards.error();
    constexpr int kCards = kChannels / kChannelsPerCard;
    for (int card = 1; card <= kCards; ++card) {
        // Cards 1 and 2 sit in server 1, card 3 in server 2. The channel loop repeats this rule,
        // so both must change together.
        std::int64_t owner = card <= 2 ? 1 : 2;
        // Card 3 becomes "0x03", the form the dialer card setting uses. The fixed zero suits card
        // numbers of one digit.
        std::string number = "0x0" + std::to_string(card);
        status = cards->insert({rng.guid(), card, number, owner, kChannelsPerCard});
        if (!status) return status;
    }

    auto channels = context.db->prepare(
        "INSERT INTO OfflineChannel (VF_Id, ChannelID, ChannelNum, Name, RecordServerID, CardID, CallCenterCo, "
        "FaxDetection, MdcDetection, OutputFileType, AGC) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    if (!channels) return channels.error();
    for (int id = 1; id <= kChannels; ++id) {
        RecorderChannel channel;
        channel.channelId = id;
        // Ids start at 1, hence the shift: channel 8 is on card 1, channel 9 on card 2.
        channel.cardId = (id - 1) / kChannelsPerCard + 1;
        channel.serverId = channel.cardId <= 2 ? 1 : 2;
        channel.vfId = rng.guid();
        channel.ivr = id >= kIvrFirstChannel;
        // Ordinary channels get a weight from 0.5 up to 2.0. IVR channels take the fixed value
        // without a draw.
        channel.weight = channel.ivr ? 0.4 : 0.5 + rng.unit() * 1.5;
        // Padded to two digits, "01" to "12"; the other channels keep an empty line here and pass
        // an empty optional to the insert.
        if (id <= kChannelsWithLine) channel.co = (id < 10 ? "0" : "") + std::to_string(id);
        std::optional<std::string> co;
        if (!channel.co.empty()) co = channel.co;
        // The test for 7 comes first, so channel 21 gets NULL although 3 divides it too.
        Cell agc = id % 7 == 0 ? Cell(nullptr) : Cell(id % 3 == 0 ? 1 : 0);
        // The channel number restarts on each card: id 9 is number 1 of card 2. Channel 14 alone
        // has fax detection, and channel 20 alone has output type 6.
        status = channels->insert({channel.vfId, id, (id - 1) % kChannelsPerCard + 1, channelNames()[static_cast<std::size_t>(id - 1)],
                                   channel.serverId, channel.cardId, co, id == 14, false, id == 20 ? 6 : 1, agc});
        if (!status) return status;
        world.channels.push_back(channel);
    }
    return {};
}

}  // namespace vakor::demo

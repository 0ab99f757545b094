/*
 * Fills the phone book table and the table of further numbers with random rows, then with a few
 * fixed ones through the same two prepared statements. The random rows draw from the context's
 * shared random source, so an added or moved draw changes what is drawn after it. Contacts with a
 * mobile or a first telephone number also go, trimmed, into context.world.contacts, where the
 * message seeding picks outside parties, so this has to run before it. Ids are counted here, and
 * the first failed prepare or insert ends the work and is returned.
 */
#include <array>
#include <vector>

#include "db/demo/persian_text.h"
#include "db/demo/phone_numbers.h"
#include "db/demo/seeds.h"

namespace vakor::demo {
namespace {

// Random contacts take ids 1 to 3000, so the showcase rows start at 3001.
constexpr int kContacts = 3000;
// Has to match chTel1 to chTel10 in the insert, which names each element of the array one by one.
constexpr int kTelColumns = 10;

// Built as text, so leading zeros survive: draws of 0, 4 and 7 give "047".
std::string digits(DemoRandom& rng, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>('0' + rng.below(10));
    return out;
}

// Contacts that show what a phone book holds besides the usual rows: a company with every field
// and a note of two lines, a number both in chTel3 and in the numbers table, a mobile alone, rows
// without a name (the recorder stores an empty name), one without any number, a mobile typed with
// blanks around it and again in chTel1. Fixed rather than drawn, so the random rows stay as they are.
struct ShowcaseContact {
    // Goes to the insert without the null check the optional texts get, so a row without a name
    // holds an empty string, not nullptr.
    const char* name;
    const char* pfName;
    bool company;
    const char* mobile;
    std::array<const char*, 3> tels;  // chTel1 to chTel3
    const char* fax;
    const char* email;
    const char* web;
    const char* postalCode;
    const char* address;
    const char* note;
    std::vector<const char*> extraNumbers;  // rows of the numbers table
};

const std::vector<ShowcaseContact>& showcaseContacts() {
    static const std::vector<ShowcaseContact> contacts = {
        {"شرکت بازرگانی", "نمونه پارس", true, nullptr, {"02188776655", "02188776656", "02188776657"}, "02188776658",
         "info@nemoone-pars.ir", "www.nemoone-pars.ir", "1591634311", "تهران، خیابان ولیعصر، کوچه ۱۲، پلاک ۳۴، طبقه ۲",
         "تماس فقط صبح‌ها، قبل از ساعت ۱۲\nپیگیری سفارش با واحد فروش", {"02188776657", "09351234567"}},
        {"زهرا", "نیک‌سرشت", false, "09121234567", {"02166554433", "03134567890", nullptr}, nullptr,
         "zahra.nikseresht@mail.ir", nullptr, nullptr, "اصفهان، خیابان چهارباغ بالا، پلاک ۷", nullptr, {}},
        {"کاوه", "آهنگر", false, "09191112233", {nullptr, nullptr, nullptr}, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, {}},
        {"", nullptr, false, "09357654321", {nullptr, nullptr, nullptr}, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, {}},
        {"", nullptr, true, nullptr, {nullptr, nullptr, nullptr}, nullptr, nullptr, nullptr, nullptr, nullptr,
         "ردیف ناقص، از سامانه قبلی", {}},
        {"بهنام", "فرزین", false, " 09127778899 ", {"09127778899", nullptr, nullptr}, nullptr, nullptr, nullptr, nullptr,
         "شیراز، بلوار زند", nullptr, {"0912-777-8899"}},
    };
    return contacts;
}

// Continues both id sequences from the caller's values, so neither table sees an id twice.
Status seedShowcase(Statement& contacts, Statement& extra, std::int64_t firstId, std::int64_t firstExtraId) {
    std::int64_t id = firstId;
    std::int64_t extraId = firstExtraId;
    for (const auto& c : showcaseContacts()) {
        Cell none(nullptr);
        auto text = [](const char* value) { return value == nullptr ? Cell(nullptr) : Cell(value); };
        // Values follow the placeholders by position: after the three telephones, seven empty
        // cells fill chTel4 to chTel10. The date is a plain number, here year 1403, month 1, day
        // 1.
        Status status = contacts.insert({id, c.name, text(c.pfName), c.company, text(c.mobile), text(c.tels[0]),
                                         text(c.tels[1]), text(c.tels[2]), none, none, none, none, none, none, none,
                                         text(c.fax), text(c.email), text(c.web), text(c.postalCode), text(c.address),
                                         text(c.note), std::int64_t{14030101}, std::int64_t{0}});
        if (!status) return status;
        for (const char* number : c.extraNumbers) {
            status = extra.insert({extraId++, id, number});
            if (!status) return status;
        }
        // Raised only after the extra numbers are written, as they point to their contact through
        // this id.
        ++id;
    }
    return {};
}

}  // namespace

Status seedPhoneBook(DemoContext& context) {
    auto& rng = context.rng;
    auto contacts = context.db->prepare(
        "INSERT INTO tblIMS_CompanyPerson (iId, chName, chPFName, bC, chMobile, chTel1, chTel2, chTel3, chTel4, chTel5, "
        "chTel6, chTel7, chTel8, chTel9, chTel10, chFax, chE_Mail, chWeb_Page, chPostalCode, chAddress, chNote, iDate, "
        "bDelete) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, "
        "?22, ?23)");
    auto extra = context.db->prepare("INSERT INTO tblIMS_CompanyPersonTell (iId, iCPId, chTel) VALUES (?1, ?2, ?3)");
    // Both statements are checked before the first insert, so a failed prepare leaves no rows of
    // this function in either table.
    if (!contacts) return contacts.error();
    if (!extra) return extra.error();

    // Runs on across contacts, because the numbers table has its own ids; what is left over at the
    // end goes to seedShowcase.
    std::int64_t extraId = 1;
    for (std::int64_t id = 1; id <= kContacts; ++id) {
        bool company = rng.chance(0.25);
        std::string name;
        std::optional<std::string> pfName;
        if (company) {
            name = rng.pick(companyKinds()) + " " + rng.pick(companySubjects()) + " " + rng.pick(companyNames());
        } else {
            name = rng.chance(0.55) ? rng.pick(maleFirstNames()) : rng.pick(femaleFirstNames());
            pfName = rng.pick(lastNames());
        }

        std::optional<std::string> mobile;
        if (rng.chance(company ? 0.4 : 0.9)) mobile = mobileNumber(rng);
        std::array<std::optional<std::string>, kTelColumns> tels;
        int telCount = company ? static_cast<int>(rng.between(1, 5)) : static_cast<int>(rng.between(0, 2));
        for (int i = 0; i < telCount; ++i) tels[static_cast<std::size_t>(i)] = landlineNumber(rng);
        // Numbers as people type them: now and then with blanks around, or the mobile repeated.
        if (mobile && rng.chance(0.02)) {
            // The first free column takes the clean copy before the blanks are added. With two
            // telephones it lands in tels[2], which is chTel3; with the most, five, in tels[5],
            // still inside the array.
            tels[static_cast<std::size_t>(telCount)] = *mobile;
            mobile = " " + *mobile + " ";
        }

        std::optional<std::string> fax, email, web, postal, address, note;
        if (company && rng.chance(0.5)) fax = landlineNumber(rng);
        if (rng.chance(0.4)) {
            email = rng.pick(latinFirstNames()) + "." + rng.pick(latinLastNames()) + std::to_string(rng.below(100)) +
                    (company ? "@company.ir" : "@mail.ir");
        }
        if (company && rng.chance(0.5)) web = "www." + rng.pick(latinLastNames()) + std::to_string(rng.below(50)) + ".ir";
        if (rng.chance(0.6)) postal = digits(rng, 10);
        if (rng.chance(0.6)) {
            address = rng.pick(cities()) + "، " + rng.pick(streets()) + "، پلاک " + std::to_string(rng.between(1, 420));
        }
        if (rng.chance(0.1)) note = rng.pick(contactNotes());
        // Packs the date into one number: year 3, month 7, day 15 give 14030715. Days stop at 29,
        // which even the shortest month of the Iranian calendar has.
        std::int64_t date = 14000000 + rng.between(1, 4) * 10000 + rng.between(1, 12) * 100 + rng.between(1, 29);
        // About 2% are marked deleted; the rest split evenly between 0 and NULL, so rows that are
        // not deleted come in both forms.
        Cell deleted = rng.chance(0.02) ? Cell(1) : rng.chance(0.5) ? Cell(0) : Cell(nullptr);

        Status status = contacts->insert({id, name, pfName, company, mobile, tels[0], tels[1], tels[2], tels[3], tels[4],
                                          tels[5], tels[6], tels[7], tels[8], tels[9], fax, email, web, postal, address,
                                          note, date, deleted});
        if (!status) return status;

        // The name is copied, as later seeding shows it with calls: both parts for a person, the
        // single name for a company.
        Contact contact{id, pfName ? name + " " + *pfName : name, {}};
        if (mobile) contact.numbers.push_back(*mobile);
        // Only the mobile and chTel1 are kept for calls. If a person had no telephone and the
        // mobile was repeated, both entries are the same number once trimmed, which merely makes
        // that number the sure pick.
        if (tels[0]) contact.numbers.push_back(*tels[0]);

        // These numbers are written to the second table only and do not join contact.numbers.
        if (rng.chance(0.3)) {
            int count = static_cast<int>(rng.between(1, 3));
            for (int i = 0; i < count; ++i) {
                // Sometimes the second table repeats a number the contact row already has.
                std::string number = tels[0] && rng.chance(0.1) ? *tels[0] : rng.chance(0.5) ? mobileNumber(rng) : landlineNumber(rng);
                status = extra->insert({extraId++, id, number});
                if (!status) return status;
            }
        }
        // Trimmed: the recorder matches numbers, not what surrounds them.
        for (auto& number : contact.numbers) {
            while (!number.empty() && number.front() == ' ') number.erase(number.begin());
            while (!number.empty() && number.back() == ' ') number.pop_back();
        }
        // A contact without numbers is left out, because the message seeding picks from this list
        // and needs at least one entry.
        if (!contact.numbers.empty()) context.world.contacts.push_back(std::move(contact));
    }
    // The showcase rows come last and are not added to context.world.contacts.
    return seedShowcase(*contacts, *extra, kContacts + 1, extraId);
}

}  // namespace vakor::demo

/*
 * Holds the fixed word lists from which the demo's people, companies, places and channels are
 * named. Each function builds its list once, on the first call, and returns a reference to that
 * same vector, which stays valid until static objects are destroyed at exit. The literals are
 * multi-byte text, so size() of a string counts bytes, not letters: in UTF-8 the three letters of
 * "علی" take six bytes.
 */
#include "db/demo/persian_text.h"

namespace vakor::demo {

// Kept apart from the female names so that a caller can choose by gender; the family names serve
// both.
const std::vector<std::string>& maleFirstNames() {
    static const std::vector<std::string> names = {
        "علی", "محمد", "حسین", "رضا", "مهدی", "امیر", "سعید", "حمید", "مجید", "احمد", "مصطفی", "جواد",
        "کامران", "بهرام", "فرهاد", "داریوش", "پیمان", "سینا", "آرش", "بابک", "کیوان", "نیما", "مسعود", "یاسر",
        "هادی", "ناصر", "غلامرضا", "اکبر", "محسن", "وحید", "شهرام", "کوروش", "امید", "ایمان", "میلاد", "پویا"};
    return names;
}

const std::vector<std::string>& femaleFirstNames() {
    static const std::vector<std::string> names = {
        "فاطمه", "زهرا", "مریم", "سارا", "نرگس", "الهام", "لیلا", "مینا", "شیرین", "پریسا", "نازنین", "مهسا",
        "فرشته", "سمیرا", "آزاده", "ندا", "رویا", "هستی", "یلدا", "ترانه", "شقایق", "مهناز", "پروین", "سیمین",
        "طاهره", "معصومه", "زینب", "کیمیا", "آیدا", "نگار", "بهاره", "سپیده"};
    return names;
}

const std::vector<std::string>& lastNames() {
    static const std::vector<std::string> names = {
        "رضایی", "محمدی", "حسینی", "احمدی", "کریمی", "موسوی", "جعفری", "رحیمی", "صادقی", "کاظمی", "قاسمی",
        "ابراهیمی", "نوری", "تهرانی", "شیرازی", "اصفهانی", "تبریزی", "کرمانی", "یزدی", "مشهدی", "زارعی",
        "عباسی", "فراهانی", "نجفی", "بهرامی", "سلیمانی", "اکبری", "امینی", "حیدری", "یوسفی", "باقری", "طاهری",
        "منصوری", "شریفی", "مرادی", "فتحی", "خلیلی", "رستمی", "نیک‌نام", "پاکزاد", "روشن", "افشار", "سپهری",
        "میرزایی", "قربانی", "دهقان", "آقایی", "وکیلی", "ملکی", "کیانی"};
    return names;
}

// Some kinds are two words, such as "گروه صنعتی", so a finished company name cannot be split back
// into its parts at the spaces.
const std::vector<std::string>& companyKinds() {
    static const std::vector<std::string> kinds = {"شرکت", "گروه صنعتی", "شرکت تعاونی", "فروشگاه", "مجتمع",
                                                   "مؤسسه", "کارخانه", "دفتر فنی", "هلدینگ", "آژانس"};
    return kinds;
}

const std::vector<std::string>& companySubjects() {
    static const std::vector<std::string> subjects = {
        "صنایع غذایی", "بازرگانی", "حمل و نقل", "ساختمانی", "نرم‌افزاری", "پخش دارو", "لوازم خانگی", "فولاد",
        "نساجی", "بیمه", "تجهیزات پزشکی", "انرژی", "مخابرات", "کشاورزی", "چاپ و نشر", "گردشگری", "خودرو",
        "پتروشیمی", "مهندسی مشاور", "بسته‌بندی"};
    return subjects;
}

const std::vector<std::string>& companyNames() {
    static const std::vector<std::string> names = {"پارس", "آریا", "البرز", "سپهر", "ایرانیان", "نوین", "پیشرو",
                                                   "کوثر", "آفتاب", "دماوند", "خلیج فارس", "زاگرس", "مهر",
                                                   "سپید", "آسمان", "نگین", "رهاورد", "فردا", "کاوه", "بهار"};
    return names;
}

const std::vector<std::string>& cities() {
    static const std::vector<std::string> names = {"تهران", "اصفهان", "شیراز", "مشهد", "تبریز", "کرج",
                                                   "قم", "اهواز", "کرمانشاه", "رشت", "یزد", "کرمان"};
    return names;
}

// Each entry already begins with its word for street or boulevard, so none needs to be put in
// front.
const std::vector<std::string>& streets() {
    static const std::vector<std::string> names = {
        "خیابان ولیعصر", "خیابان انقلاب", "خیابان آزادی", "بلوار کشاورز", "خیابان شریعتی", "خیابان مطهری",
        "بلوار میرداماد", "خیابان ستارخان", "خیابان فاطمی", "خیابان پاسداران", "بلوار فردوس", "خیابان جمهوری",
        "خیابان طالقانی", "خیابان بهار", "خیابان گاندی", "بلوار آفریقا"};
    return names;
}

// One note contains the Persian comma "،", which is a different character from the ASCII comma.
const std::vector<std::string>& contactNotes() {
    static const std::vector<std::string> notes = {
        "مشتری قدیمی", "تماس فقط در ساعات اداری", "نماینده فروش منطقه", "پیگیری قرارداد، نسخه دوم",
        "تأمین‌کننده قطعات", "هماهنگی از طریق منشی", "پرداخت‌ها ماهانه", "همکار بخش فنی"};
    return notes;
}

// The position is the channel, so entries must not be sorted, inserted or removed: index 0 is
// "پذیرش" and index 23 is "تلفن گویا ۲". The second name has a space at each end, and code
// comparing it with trimmed text must allow for that. The numbers in the names are Persian digits,
// not ASCII ones.
const std::vector<std::string>& channelNames() {
    static const std::vector<std::string> names = {
        "پذیرش", " فروش ۱ ", "فروش ۲", "پشتیبانی فنی", "حسابداری", "مدیریت", "انبار", "خدمات مشتریان",
        "روابط عمومی", "بازرگانی", "تدارکات", "منابع انسانی", "واحد حقوقی", "دبیرخانه", "نگهبانی", "آزمایشگاه",
        "کنترل کیفیت", "تولید", "فناوری اطلاعات", "امور مالی", "بیمه", "ترابری", "تلفن گویا ۱", "تلفن گویا ۲"};
    return names;
}

// Lower-case ASCII without spaces, so an entry can go into an address unchanged. The list is
// shorter than the Persian ones and does not match them by index.
const std::vector<std::string>& latinFirstNames() {
    static const std::vector<std::string> names = {"ali", "mohammad", "hossein", "reza", "mahdi", "amir",
                                                   "sara", "maryam", "zahra", "neda", "sina", "arash"};
    return names;
}

// Ten entries against twelve first names, so plain pairs of the two give at most 120 different
// combinations.
const std::vector<std::string>& latinLastNames() {
    static const std::vector<std::string> names = {"rezaei", "mohammadi", "hosseini", "ahmadi", "karimi",
                                                   "mousavi", "jafari", "rahimi", "sadeghi", "kazemi"};
    return names;
}

}  // namespace vakor::demo

/*
 * Turns the text of a Chinese public-holiday notice into dated days off and working days, and
 * those into iCalendar text or a one-line description. readNotice splits the text into lines,
 * makes each plain, finds the year and the numbered items, and hands each item's text to an
 * ItemReader, which takes it sentence by sentence and clause by clause. A clause with unknown
 * words outside brackets, or an item whose weekdays, count or dates contradict each other, fails
 * the whole notice. missingStatutoryDay, describeHoliday and noticeCalendar then work on the
 * finished Notice or one of its holidays.
 */
#include "calendar/notice.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "calendar/holiday_file.h"
#include "unicode.h"

namespace tarvo::calendar {

namespace {

// A one-byte ASCII sign, so clause can compare it with a single char; no byte of a multi-byte
// UTF-8 character can equal it.
constexpr char kRange = '~';  // every range sign, once the text is made plain

/// Lines end in LF, CR LF, CR, or the Unicode line and paragraph separators.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t endLength = 0;
        if (text[i] == '\n') {
            endLength = 1;
        } else if (text[i] == '\r') {
            // CR LF is one line end: in "a\r\nb" the line "a" ends at 1 and the next begins at 3.
            // Taken as two ends it would add an empty line and shift the line numbers that
            // readNotice reports.
            endLength = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        } else if (text.compare(i, 3, "\u2028") == 0 || text.compare(i, 3, "\u2029") == 0) {
            endLength = 3;
        } else if (text.compare(i, 2, "\u0085") == 0) {
            endLength = 2;
        }
        if (endLength == 0) {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        i += endLength;
        start = i;
    }
    lines.push_back(text.substr(start));
    return lines;
}

/// The line as the parser reads it: full-width letters, digits and punctuation half-width (but
/// "、" and "。"), every dash or wave a single range sign, a half-width full stop "。", and no
/// blanks, which web pages put inside dates. nullopt when it is not UTF-8.
std::optional<std::string> plainLine(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        std::int32_t c = unicode::nextCodePoint(line, i);
        if (c < 0) return std::nullopt;
        // Comes before the other tests so that they see the ASCII form: "１" (0xFF11) becomes 0x31,
        // and the full-width "．" and "－" go on to be treated as "." and "-".
        if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;  // full-width forms of ASCII
        if (c == 0xFF61) c = 0x3002;                   // half-width ideographic full stop
        if (c == 0xFF64) c = 0x3001;                   // half-width ideographic comma
        if (c == '.') c = 0x3002;
        if (c == 0x200B || c == 0xFEFF || c == 0x200C || c == 0x200D) continue;  // invisible
        if (c == '-' || (c >= 0x2010 && c <= 0x2015) || c == 0x2212 || c == 0x301C || c == 0xFE58 ||
            c == 0xFE63 || c == '~') {
            if (out.empty() || out.back() != kRange) out += kRange;  // "——" is one sign
            continue;
        }
        if (unicode::isWhiteSpace(static_cast<char32_t>(c)) || c < 0x20 || c == 0x7F) continue;
        unicode::appendUtf8(out, static_cast<char32_t>(c));
    }
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix, std::size_t at = 0) {
    return text.size() >= at + prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// The holidays by the names the notices give them, short forms included.
struct HolidayName {
    std::string_view written;
    // Points at a string literal, so names copied into an ItemHead stay valid after the line they
    // were found in is gone.
    std::string_view full;
};
// The long form stands before its short one because the first match is taken: were "清明" tried
// first, "清明节:" would leave "节" where itemHeadAt wants "、" or a colon, and the heading would be
// lost.
constexpr std::array<HolidayName, 12> kHolidayNames{{
    {"元旦", "元旦"},
    {"春节", "春节"},
    {"清明节", "清明节"},
    {"清明", "清明节"},
    {"劳动节", "劳动节"},
    {"五一", "劳动节"},
    {"端午节", "端午节"},
    {"端午", "端午节"},
    {"中秋节", "中秋节"},
    {"中秋", "中秋节"},
    {"国庆节", "国庆节"},
    {"国庆", "国庆节"},
}};

constexpr std::array<std::string_view, 10> kItemNumbers{"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

/// An item's heading: "六、中秋节、国庆节:".
struct ItemHead {
    std::vector<std::string_view> names;  // full names
    std::size_t end = 0;                  // where the item's text begins
};

/// The item heading at `at` of a plain line, if one begins there. `unknown` is set when a
/// number and "、" begin a heading whose holiday has no name the notices use.
std::optional<ItemHead> itemHeadAt(std::string_view line, std::size_t at, bool* unknown = nullptr) {
    const auto number = std::find_if(kItemNumbers.begin(), kItemNumbers.end(),
                                     [&](std::string_view n) { return startsWith(line, n, at); });
    if (number == kItemNumbers.end() || !startsWith(line, "、", at + number->size())) return std::nullopt;
    // Offsets are in bytes. For "六、中秋节、国庆节:" at 0 the first name runs from 6 to 15, the second
    // from 18 to 27, the colon is at 27 and end becomes 28.
    std::size_t i = at + number->size() + std::string_view("、").size();
    ItemHead head;
    for (;;) {
        const auto name = std::find_if(kHolidayNames.begin(), kHolidayNames.end(),
                                       [&](const HolidayName& n) { return startsWith(line, n.written, i); });
        if (name == kHolidayNames.end()) break;
        head.names.push_back(name->full);
        i += name->written.size();
        if (startsWith(line, "、", i)) {
            i += std::string_view("、").size();
            continue;
        }
        if (startsWith(line, ":", i)) {
            head.end = i + 1;
            return head;
        }
        break;
    }
    // A numbered heading with a colon close by, but no holiday known by its name.
    if (unknown && at == 0) {
        // 40 is in bytes, about 13 Chinese characters: with a colon farther off, the line is taken
        // for ordinary text that happens to begin with a number. Only the start of a line is
        // judged, since a number and "、" may also occur inside a sentence.
        const auto colon = line.find(':');
        *unknown = colon < 40;  // npos is never that close
    }
    return std::nullopt;
}

/// The weekday a bracket names: 0 Monday … 6 Sunday; -1 none; -2 one that is not a weekday.
int bracketWeekday(std::string_view note) {
    static constexpr std::array<std::string_view, 3> kLeads{"星期", "礼拜", "周"};
    static constexpr std::array<std::string_view, 8> kDays{"一", "二", "三", "四", "五", "六", "日", "天"};
    for (const auto lead : kLeads) {
        const auto at = note.find(lead);
        if (at == std::string_view::npos) continue;
        const std::size_t after = at + lead.size();
        // "周日" and "周天" match at 6 and 7 and both give 6; "周末" has the lead but no day after it
        // and gives -2.
        for (std::size_t d = 0; d < kDays.size(); ++d)
            if (startsWith(note, kDays[d], after)) return d >= 6 ? 6 : static_cast<int>(d);
        return -2;
    }
    return -1;
}

// iso_encoding counts Monday 1 to Sunday 7; one less matches bracketWeekday and the order of
// kWeekdayNames.
int weekdayOf(const Date& date) {
    const std::chrono::weekday w{toDays(date)};
    return static_cast<int>(w.iso_encoding()) - 1;
}

constexpr std::array<std::string_view, 7> kWeekdayNames{"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};

/// Reads one item's text, a clause at a time.
class ItemReader {
public:
    ItemReader(int year, bool newYear) : year_(year), newYear_(newYear) {}

    // Meant for one item per reader: the date read last, the count and the days gathered carry
    // over from clause to clause. After a failure the sets may hold part of the item.
    Result<void> read(std::string_view text);

    // Ordered and free of duplicates, so a date written twice counts once; readNotice relies on
    // the order to compare neighbouring days.
    std::set<Date> off;
    std::set<Date> work;
    std::optional<int> count;
    bool joinWeekend = false;

private:
    struct Element {
        Date first;
        Date last;
        // A byte offset into words, compared with the place of "调至" to tell on which side of it
        // the date stands.
        std::size_t wordsBefore = 0;  // how much of the clause's words came before it
    };

    Result<void> clause(std::string_view text);
    Result<Date> resolve(int y, int m, int d);  // 0: not written

    int year_;
    bool newYear_;
    std::optional<Date> last_;  // the date read last, for dates written without month or year
};

// Fills in what a date leaves out from last_, checks it and makes it the new last_; a refused date
// leaves last_ as it was. After "2026年1月1日", a bare "3日" is 3 January 2026.
Result<Date> ItemReader::resolve(int y, int m, int d) {
    Date date;
    if (y) {
        date.year = y;
        if (!m) return failure("“" + std::to_string(y) + "年”后缺少月份");
        date.month = m;
    } else if (m) {
        date.month = m;
        if (last_) {
            // Within one item, a month far behind the last one is the next year's, and far ahead
            // the year before's: "12月31日至1月2日", "1月1日…12月29日上班".
            date.year = last_->year;
            // With 31 December 2025 read last, month 1 gives 1 + 6 < 12 and the year 2026; with 1
            // January 2026 read last, month 12 gives 12 > 1 + 6 and the year 2025.
            if (m + 6 < last_->month) ++date.year;
            if (m > last_->month + 6) --date.year;
        } else {
            date.year = newYear_ && m == 12 ? year_ - 1 : year_;
        }
    } else {
        if (!last_) return failure("“" + std::to_string(d) + "日”前没有月份");
        date.year = last_->year;
        date.month = last_->month;
    }
    date.day = d;
    if (!isRealDate(date)) return failure(std::to_string(date.year) + "年" + std::to_string(date.month) + "月" +
                                          std::to_string(date.day) + "日不存在");
    // A notice arranges its own year, and a New Year's break may begin in the December before.
    if (!(date.year == year_ || (date.year == year_ - 1 && date.month == 12)))
        return failure(isoText(date) + "不在" + std::to_string(year_) + "年的安排之内");
    last_ = date;
    return date;
}

// Walks the clause once, sorting it into dates (elements) and the remaining words, then lets the
// words decide what the dates are. Brackets and the joining "、", "和" and "及" go into neither.
Result<void> ItemReader::clause(std::string_view text) {
    std::vector<Element> elements;
    std::string words;
    bool rangeOpen = false;     // a range sign follows the last date
    bool afterDate = false;     // nothing but brackets since the last date
    int y = 0, m = 0;           // the parts of a date read so far; 0 not yet
    for (std::size_t i = 0; i < text.size();) {
        if (isDigit(text[i])) {
            int n = 0;
            std::size_t digits = 0;
            for (; i < text.size() && isDigit(text[i]); ++i, ++digits) {
                // Four digits at most, enough for a year, which also keeps n below 10000 and clear
                // of overflow.
                if (digits >= 4) return failure("数字“" + std::string(text.substr(i - digits, digits + 1)) + "…”太长");
                n = n * 10 + (text[i] - '0');
            }
            // 0 means "not yet" in y and m, so a written 0 would pass for a part that was never
            // read.
            if (n == 0 && (startsWith(text, "年", i) || startsWith(text, "月", i))) return failure("日期写得不对");
            if (startsWith(text, "年", i)) {
                if (y || m) return failure("日期写得不完整");
                y = n;
                i += std::string_view("年").size();
            } else if (startsWith(text, "月", i)) {
                if (m) return failure("日期写得不完整");
                m = n;
                i += std::string_view("月").size();
            } else if (startsWith(text, "日", i) || startsWith(text, "号", i)) {
                i += 3;
                auto date = resolve(y, m, n);
                if (!date) return failure(date.error());
                y = m = 0;
                if (rangeOpen) {
                    Element& open = elements.back();
                    // The end may equal the start but not precede it. A difference of 30 is the
                    // largest taken, which is 31 days counting both ends.
                    if (*date < open.first || daysBetween(open.first, *date) >= 31)
                        return failure(isoText(open.first) + "至" + isoText(*date) + "不是一段假期");
                    open.last = *date;
                    rangeOpen = false;
                } else {
                    elements.push_back({*date, *date, words.size()});
                }
                afterDate = true;
                continue;
            } else if (startsWith(text, "天", i)) {
                if (y || m) return failure("日期写得不完整");
                if (count && *count != n) return failure("天数前后不一");
                count = n;
                words += "#天";
                i += std::string_view("天").size();
            } else {
                return failure("无法理解“" + std::string(text.substr(i - digits)) + "”");
            }
            afterDate = false;
            continue;
        }
        // Anything but a digit here means that a "年" or "月" was not followed by the rest of its
        // date.
        if (y || m) return failure("日期写得不完整");
        if (text[i] == '(') {
            const auto close = text.find(')', i);
            if (close == std::string_view::npos) return failure("括号没有合上");
            const std::string_view note = text.substr(i + 1, close - i - 1);
            const int named = bracketWeekday(note);
            // Only a bracket right behind a date is checked against it; one that names no weekday
            // is passed over. afterDate stays set, so that a range sign may still follow, as in
            // "1日(周四)至3日".
            if (afterDate && named != -1) {
                const Date& d = elements.back().last;
                if (named == -2) return failure("无法理解“(" + std::string(note) + ")”");
                if (named != weekdayOf(d))
                    return failure(isoText(d) + "是" + std::string(kWeekdayNames[static_cast<std::size_t>(weekdayOf(d))]) +
                                   "，不是“" + std::string(note) + "”");
            }
            i = close + 1;
            continue;
        }
        // Tested before the range signs, because a "至" with no date right before it is refused
        // there.
        if (startsWith(text, "调至", i)) {  // a word, not a range
            afterDate = false;
            words += "调至";
            i += std::string_view("调至").size();
            continue;
        }
        if (text[i] == kRange || startsWith(text, "至", i) || startsWith(text, "到", i)) {
            if (!afterDate || rangeOpen) return failure("范围“至”前没有日期");
            rangeOpen = true;
            afterDate = false;
            i += text[i] == kRange ? 1 : 3;
            continue;
        }
        if (startsWith(text, "、", i) || startsWith(text, "和", i) || startsWith(text, "及", i)) {
            afterDate = false;
            i += 3;
            continue;
        }
        afterDate = false;
        // Copies one byte; a multi-byte character comes over whole in successive turns, since its
        // later bytes match none of the tests above.
        words += text[i++];
    }
    if (y || m) return failure("日期写得不完整");
    if (rangeOpen) return failure("范围“至”后没有日期");

    // What the words say of the dates. Anything left over is not understood.
    static constexpr std::array<std::string_view, 20> kKnown{
        "放假调休", "不调休", "与周末连休", "法定节假日", "公休日", "放假", "调休", "补休", "上班", "调至",
        "连休", "分别", "其中", "两个", "三个", "#天", "共", "为", "将", "休",
    };
    const bool move = words.find("调至") != std::string::npos;
    const bool toWork = words.find("上班") != std::string::npos;
    const bool toOff = words.find("放假") != std::string::npos || words.find("补休") != std::string::npos ||
                       words.find("法定节假日") != std::string::npos || words.find("公休日") != std::string::npos ||
                       words.find("连休") != std::string::npos;
    if (words.find("连休") != std::string::npos) joinWeekend = true;
    std::string rest = words;
    // Longer phrases stand first in kKnown: with "调休" removed before "不调休", a lone "不" would be
    // left and refused. "共#天" goes in two steps, first "#天" and then "共".
    for (const auto known : kKnown) {
        for (auto at = rest.find(known); at != std::string::npos; at = rest.find(known)) rest.erase(at, known.size());
    }
    if (!rest.empty()) return failure("无法理解“" + std::string(text) + "”");
    if (elements.empty()) return {};

    const auto addAll = [](std::set<Date>& to, const Element& e) {
        for (Date d = e.first; !(e.last < d); d = addDays(d, 1)) to.insert(d);
    };
    if (move) {
        // "将…两个公休日调至…": the weekend days before it are worked, the days after it are off.
        const std::size_t at = words.find("调至");
        // In "将27日、28日两个公休日调至24日", "调至" stands at byte 18 of words, after "将" (3) and "两个公休日"
        // (15). The first two dates were noted at 3 and are worked, the last at 24 and is off.
        // Equality counts as before, for a clause that begins with the date.
        for (const auto& e : elements) addAll(e.wordsBefore <= at ? work : off, e);
        return {};
    }
    // Equal means that both kinds of word occur or neither does, so a bare "1月1日" is refused here
    // as well.
    if (toWork == toOff) return failure("无法理解“" + std::string(text) + "”：看不出是放假还是上班");
    for (const auto& e : elements) addAll(toWork ? work : off, e);
    return {};
}

// Cuts at "。" and then at comma, semicolon and colon, which plainLine has made ASCII. Clauses are
// read in text order because later dates lean on last_.
Result<void> ItemReader::read(std::string_view text) {
    for (std::size_t start = 0; start <= text.size();) {
        auto end = text.find("。", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view sentence = text.substr(start, end - start);
        start = end + std::string_view("。").size();
        // Advice to employers ("鼓励各单位…安排职工在除夕休息") moves no day.
        if (startsWith(sentence, "鼓励")) continue;
        while (!sentence.empty()) {
            std::size_t cut = sentence.find_first_of(",;:");
            const std::string_view part = sentence.substr(0, cut);
            if (auto read = clause(part); !read) return read;
            // For the last part cut is npos, and npos + 1 would wrap to 0, remove nothing and keep
            // the loop running for ever.
            sentence.remove_prefix(cut == std::string_view::npos ? sentence.size() : cut + 1);
        }
    }
    return {};
}

/// The original line, trimmed, for a message.
std::string shownLine(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return std::string(line);
}

/// One item as found: its heading, its text and where it stands.
struct FoundItem {
    ItemHead head;
    std::string text;
    int line = 0;
    std::string original;
};

/// The 4-digit year right after `lead` in the text, or nullopt.
std::optional<int> yearAfter(std::string_view text, std::string_view lead, std::string_view follow) {
    // An occurrence not followed by four digits and then by follow is passed over and the search
    // goes on, so the same lead elsewhere in the text does not hide the year.
    for (auto at = text.find(lead); at != std::string_view::npos; at = text.find(lead, at + 1)) {
        const std::size_t i = at + lead.size();
        if (i + 4 > text.size() || !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i),
                                                  text.begin() + static_cast<std::ptrdiff_t>(i + 4), isDigit))
            continue;
        if (!startsWith(text, follow, i + 4)) continue;
        return std::stoi(std::string(text.substr(i, 4)));
    }
    return std::nullopt;
}

/// The document number as the notices print it: "国办发明电〔2026〕10号".
std::string documentNumber(std::string_view text) {
    for (const std::string_view lead : {"国办发明电", "国办发"}) {
        const auto at = text.find(lead);
        if (at == std::string_view::npos) continue;
        std::size_t i = at + lead.size();
        std::string_view open;
        for (const std::string_view o : {"〔", "[", "(", "【"})
            if (startsWith(text, o, i)) open = o;
        if (open.empty()) continue;
        i += open.size();
        const std::size_t yearAt = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        if (i - yearAt != 4) continue;
        const std::string year(text.substr(yearAt, 4));
        std::string_view close;
        for (const std::string_view c : {"〕", "]", ")", "】"})
            if (startsWith(text, c, i)) close = c;
        if (close.empty()) continue;
        i += close.size();
        const std::size_t numberAt = i;
        while (i < text.size() && isDigit(text[i]) && i - numberAt < 4) ++i;
        if (i == numberAt || !startsWith(text, "号", i)) continue;
        // Whatever brackets were found, the number is given with "〔〕". Without a full match the
        // result is empty, and readNotice leaves the number out of the title.
        return std::string(lead) + "〔" + year + "〕" + std::string(text.substr(numberAt, i - numberAt)) + "号";
    }
    return {};
}

/// Runs of consecutive days, as (first, count).
std::vector<std::pair<Date, int>> runsOf(const std::vector<Date>& days) {
    std::vector<std::pair<Date, int>> runs;
    for (const auto& d : days) {
        // Needs days in ascending order. A run's first day plus its count is the day expected
        // next: 1, 2, 3 and 5 January give (1 January, 3) and (5 January, 1).
        if (!runs.empty() && addDays(runs.back().first, runs.back().second) == d) {
            ++runs.back().second;
        } else {
            runs.emplace_back(d, 1);
        }
    }
    return runs;
}

}  // namespace

Result<Notice> readNotice(std::string_view text) {
    if (text.size() > kMaxNoticeBytes) return failure("通知的文字超过" + std::to_string(kMaxNoticeBytes / 1024) + " KiB，不像一份通知");
    if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    const auto raw = splitLines(text);
    // plain[i] is made from raw[i], so one index serves both, and i + 1 is the line number shown
    // in messages.
    std::vector<std::string> plain;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        auto line = plainLine(raw[i]);
        if (!line) return failure("第" + std::to_string(i + 1) + "行不是UTF-8文本（请把通知存为UTF-8）");
        plain.push_back(std::move(*line));
    }
    std::string all;
    for (const auto& line : plain) all += line;

    Notice notice;
    const auto titleYear = yearAfter(all, "关于", "年部分节假日安排");
    const auto introYear = yearAfter(all, "现将", "年");
    if (titleYear && introYear && *titleYear != *introYear)
        return failure("标题是" + std::to_string(*titleYear) + "年的通知，正文却是" + std::to_string(*introYear) + "年的安排");
    if (!titleYear && !introYear) return failure("找不到通知的年份：应有标题“国务院办公厅关于YYYY年部分节假日安排的通知”");
    notice.year = titleYear ? *titleYear : *introYear;
    // The lowest year is one above the first, because a New Year's break may reach back into the
    // December before.
    if (notice.year < kFirstHolidayYear + 1 || notice.year > kLastHolidayYear)
        return failure(std::to_string(notice.year) + "年不在日历能收的年份之内");
    notice.title = "国务院办公厅关于" + std::to_string(notice.year) + "年部分节假日安排的通知";
    if (const auto number = documentNumber(all); !number.empty()) notice.title += "（" + number + "）";

    // The items, each from its heading to the next heading or the line's end.
    std::vector<FoundItem> items;
    for (std::size_t n = 0; n < plain.size(); ++n) {
        const std::string& line = plain[n];
        bool unknown = false;
        std::vector<std::pair<std::size_t, ItemHead>> heads;
        // Tries each byte offset, since one line may hold several items run together; only offset
        // 0 asks whether the holiday's name is unknown.
        for (std::size_t at = 0; at < line.size(); ++at) {
            if (auto head = itemHeadAt(line, at, at == 0 ? &unknown : nullptr)) heads.emplace_back(at, std::move(*head));
        }
        if (heads.empty() && unknown)
            return failure("无法读取第" + std::to_string(n + 1) + "行“" + shownLine(raw[n]) + "”：不认识这个节日的名称");
        for (std::size_t h = 0; h < heads.size(); ++h) {
            const std::size_t end = h + 1 < heads.size() ? heads[h + 1].first : line.size();
            std::string body = line.substr(heads[h].second.end, end - heads[h].second.end);
            // A copy without line ends runs the closing paragraph on after the last item.
            if (const auto closing = body.find("节假日期间"); closing != std::string::npos) body.resize(closing);
            // Kept because n moves on below when the item's text is taken from a later line.
            const std::size_t headLine = n;
            // A heading alone on its line: its text is on the next line.
            if (body.empty() && heads.size() == 1) {
                std::size_t next = n + 1;
                while (next < plain.size() && plain[next].empty()) ++next;
                // Another heading or the closing paragraph is not this item's text; the item then
                // stays empty and is refused further down for having no days off.
                if (next < plain.size() && !itemHeadAt(plain[next], 0) && !startsWith(plain[next], "节假日期间")) {
                    body = plain[next];
                    n = next;
                }
            }
            items.push_back({std::move(heads[h].second), std::move(body), static_cast<int>(headLine + 1), shownLine(raw[headLine])});
        }
    }
    if (items.empty()) return failure("通知中没有“一、元旦：…”这样的放假安排");

    std::map<Date, std::string> offBy;
    std::map<Date, std::string> workBy;
    for (const auto& item : items) {
        NoticeHoliday holiday;
        for (const auto name : item.head.names) {
            if (!holiday.name.empty()) holiday.name += "、";
            holiday.name += name;
        }
        holiday.line = item.line;
        const auto refuse = [&](const std::string& why) {
            return failure("无法读取第" + std::to_string(item.line) + "行“" + item.original + "”：" + why);
        };
        // Compares full names, so "五一" in one item and "劳动节" in another are the same holiday.
        for (const auto& other : notice.holidays) {
            for (const auto name : item.head.names)
                if (other.name.find(name) != std::string::npos) return refuse(std::string(name) + "出现了两次");
        }
        ItemReader reader(notice.year, std::find(item.head.names.begin(), item.head.names.end(), "元旦") != item.head.names.end());
        if (const auto read = reader.read(item.text); !read) return refuse(read.error());
        // Also ensures that the set is not empty where begin, std::next and rbegin are used below.
        if (reader.off.empty()) return refuse("没有放假的日期");
        for (const auto& d : reader.work) {
            if (!isWeekend(d)) return refuse(isoText(d) + "是" + std::string(kWeekdayNames[static_cast<std::size_t>(weekdayOf(d))]) +
                                             "，调休上班的应是周末");
            if (reader.off.count(d)) return refuse(isoText(d) + "既放假又上班");
        }
        // The weekends inside the break are part of it, and with "与周末连休" those next to it.
        const auto freeWeekend = [&](const Date& d) { return isWeekend(d) && !reader.work.count(d); };
        // Collected apart and added after the loop, so that the loop compares only neighbours the
        // text gave. Friday and Monday off leave Saturday and Sunday between them, both free, and
        // the break becomes four days; if that Sunday is worked, neither is added.
        std::vector<Date> gaps;
        for (auto it = reader.off.begin(); std::next(it) != reader.off.end(); ++it) {
            std::vector<Date> between;
            for (Date d = addDays(*it, 1); d < *std::next(it); d = addDays(d, 1)) between.push_back(d);
            if (std::all_of(between.begin(), between.end(), freeWeekend)) gaps.insert(gaps.end(), between.begin(), between.end());
        }
        reader.off.insert(gaps.begin(), gaps.end());
        // The stated count takes in weekends inside the break but not those joined to its ends, so
        // it is checked between the two steps.
        if (reader.count && *reader.count != static_cast<int>(reader.off.size()))
            return refuse("写的是共" + std::to_string(*reader.count) + "天，放假的日期却是" + std::to_string(reader.off.size()) + "天");
        if (reader.joinWeekend) {
            // A single Monday off with count 1 has passed the check above; now Sunday and Saturday
            // are added and Friday stops the loop, which makes three days off.
            for (Date d = addDays(*reader.off.begin(), -1); freeWeekend(d); d = addDays(d, -1)) reader.off.insert(d);
            for (Date d = addDays(*reader.off.rbegin(), 1); freeWeekend(d); d = addDays(d, 1)) reader.off.insert(d);
        }
        // Runs before this item's own days are entered in the maps, so a clash found here is with
        // an earlier item.
        for (const auto& d : reader.off) {
            if (const auto at = offBy.find(d); at != offBy.end()) return refuse(isoText(d) + "已在" + at->second + "放假");
            if (const auto at = workBy.find(d); at != workBy.end()) return refuse(isoText(d) + "在" + at->second + "中是上班日");
        }
        for (const auto& d : reader.work) {
            if (const auto at = offBy.find(d); at != offBy.end()) return refuse(isoText(d) + "在" + at->second + "中放假");
        }
        for (const auto& d : reader.off) offBy.emplace(d, holiday.name);
        for (const auto& d : reader.work) workBy.emplace(d, holiday.name);
        holiday.daysOff.assign(reader.off.begin(), reader.off.end());
        holiday.workdays.assign(reader.work.begin(), reader.work.end());
        notice.holidays.push_back(std::move(holiday));
    }
    return notice;
}

// Pools the days off of all holidays first, because a statutory day may lie inside a break listed
// under another name. Returns the first one missing, in the order statutoryDaysOff gives them, or
// nullopt.
std::optional<StatutoryDay> missingStatutoryDay(const Notice& notice, const FestivalDates& festivals) {
    std::set<Date> off;
    for (const auto& h : notice.holidays) off.insert(h.daysOff.begin(), h.daysOff.end());
    for (const auto& day : statutoryDaysOff(festivals))
        if (!off.count(day.date)) return day;
    return std::nullopt;
}

std::string describeHoliday(const NoticeHoliday& holiday) {
    std::string text = holiday.name + "：";
    const auto runs = runsOf(holiday.daysOff);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i) text += "、";
        text += isoText(runs[i].first);
        // The count includes the first day, so the last is one less than the count later: three
        // days from 1 January end on 3 January.
        if (runs[i].second > 1) text += "至" + isoText(addDays(runs[i].first, runs[i].second - 1));
    }
    text += "放假，共" + std::to_string(holiday.daysOff.size()) + "天";
    if (holiday.workdays.empty()) return text + "；不调休";
    text += "；";
    for (std::size_t i = 0; i < holiday.workdays.size(); ++i) text += (i ? "、" : "") + isoText(holiday.workdays[i]);
    return text + "上班";
}

// Each run of days off becomes one event, while working days get one event each even when they are
// consecutive.
std::string noticeCalendar(const Notice& notice) {
    std::vector<IcsDay> off;
    std::vector<IcsDay> work;
    for (const auto& h : notice.holidays) {
        for (const auto& [first, days] : runsOf(h.daysOff)) off.push_back({first, days, true, h.name, {}});
        for (const auto& d : h.workdays) work.push_back({d, 1, false, h.name, {}});
    }
    const auto byDate = [](const IcsDay& a, const IcsDay& b) { return a.first < b.first; };
    std::sort(off.begin(), off.end(), byDate);
    std::sort(work.begin(), work.end(), byDate);
    off.insert(off.end(), work.begin(), work.end());
    return holidayCalendarText(notice.year, notice.title + "；由 tarvo holiday import 从通知的文字导入", off);
}

}  // namespace tarvo::calendar

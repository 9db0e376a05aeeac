#include "cli/batch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/budget.h"
#include "files/utf8_path.h"
#include "platform/console.h"
#include "platform/output_file.h"
#include "unicode.h"

namespace tarvo::cli {

namespace {

/// Standard error as a console, so the program's own progress bar draws on it.
class ErrorConsole final : public platform::Console {
public:
    explicit ErrorConsole(Streams& streams) : streams_(streams) {}
    void write(std::string_view text) override { streams_.err(text); }
    void flush() override {}
    std::optional<platform::InputLine> readLine() override { return std::nullopt; }
    bool isTerminal() const override { return streams_.errIsTerminal(); }

private:
    Streams& streams_;
};

struct Job {
    long line = 0;  // the place of the line among those that hold a code
    qrmaker::QrSettings settings;
    bool retried = false;  // already tried again, alone, after running out of memory
};

struct Outcome {
    long line = 0;
    std::string reason;  // empty when the code was made
    Job job{};           // handed back for a second try
};

/// Makes the job's code; a failure of any kind becomes its reason. The batch's boundary: an
/// exception must not leave a worker thread, and the line is tried again alone.
Outcome make(qrmaker::QrGenerator& qr, Job job) {
    Outcome outcome{job.line, {}, {}};
    try {
        if (const auto made = qr.generate(job.settings); !made) outcome.reason = made.error();
    } catch (const std::bad_alloc&) {
        outcome.reason = "内存不足，无法生成二维码";
    } catch (const std::exception& e) {
        outcome.reason = std::string("生成二维码时出错：") + e.what();
    } catch (...) {
        outcome.reason = "生成二维码时出错";
    }
    if (!outcome.reason.empty()) outcome.job = std::move(job);
    return outcome;
}

/// Workers that take jobs from a queue and hand back outcomes. Jobs wait as settings only: a
/// picture is read when a worker takes its job, so no more pictures are open than workers.
class Workers {
public:
    Workers(int count, qrmaker::QrGenerator& qr) : qr_(qr) {
        // Those that start: with none (no memory for a thread), the codes are made on the
        // caller's thread.
        try {
            for (int i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
        }
    }
    ~Workers() {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
        }
        jobReady_.notify_all();
        for (auto& t : threads_) t.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    /// Queues a job once fewer than `most` are queued or being made, handing `report` every
    /// outcome that comes in meanwhile (on this thread).
    template <typename Report>
    void add(Job job, int most, Report report) {
        if (threads_.empty()) {
            Outcome outcome = make(qr_, std::move(job));
            report(outcome);
            return;
        }
        std::unique_lock lock(mutex_);
        for (;;) {
            drain(lock, report);
            if (open_ < most) break;
            outcomeReady_.wait(lock, [this] { return !outcomes_.empty(); });
        }
        jobs_.push_back(std::move(job));
        ++open_;
        lock.unlock();
        jobReady_.notify_one();
    }

    /// Waits for at least one outcome while any job is open, handing `report` each that came.
    template <typename Report>
    void waitSome(Report report) {
        std::unique_lock lock(mutex_);
        outcomeReady_.wait(lock, [this] { return !outcomes_.empty() || open_ == 0; });
        drain(lock, report);
    }

    /// Waits for every queued job, handing `report` each outcome.
    template <typename Report>
    void finish(Report report) {
        std::unique_lock lock(mutex_);
        for (;;) {
            drain(lock, report);
            if (open_ == 0) return;
            outcomeReady_.wait(lock, [this] { return !outcomes_.empty(); });
        }
    }

private:
    template <typename Report>
    void drain(std::unique_lock<std::mutex>& lock, Report& report) {
        while (!outcomes_.empty()) {
            Outcome outcome = std::move(outcomes_.front());
            outcomes_.pop_front();
            --open_;
            lock.unlock();
            report(outcome);
            lock.lock();
        }
    }

    void work() {
        for (;;) {
            std::unique_lock lock(mutex_);
            jobReady_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            Outcome outcome = make(qr_, std::move(job));
            lock.lock();
            outcomes_.push_back(std::move(outcome));
            lock.unlock();
            outcomeReady_.notify_one();
        }
    }

    qrmaker::QrGenerator& qr_;
    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::condition_variable outcomeReady_;
    std::deque<Job> jobs_;
    std::deque<Outcome> outcomes_;
    int open_ = 0;  // queued or being made
    bool closing_ = false;
    std::vector<std::thread> threads_;  // last: started once everything above is set up
};

}  // namespace

Result<ListLine> readListLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto first = line.find('\t');
    const auto second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    if (second == std::string_view::npos || line.find('\t', second + 1) != std::string_view::npos)
        return failure("应为三列：内容、图片、输出文件，以制表符分隔");
    ListLine fields{std::string(line.substr(0, first)), std::string(line.substr(first + 1, second - first - 1)),
                    std::string(line.substr(second + 1))};
    if (fields.picture.empty()) return failure("图片为空");
    if (fields.output.empty()) return failure("输出文件为空");
    // Every code of the list would go to the one standard output.
    if (fields.output == "-") return failure("批量生成时输出文件不能是 -");
    return fields;
}

bool LineReader::refill() {
    buffer_.clear();
    at_ = 0;
    // The first bytes are gathered until they tell whether they are a byte-order mark, which
    // Notepad may save a list with: it is no part of the first text.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    do {
        auto next = next_();
        if (!next) {
            error_ = next.error();
            ended_ = true;
            return false;
        }
        if (next->empty()) {
            ended_ = true;
            break;
        }
        buffer_ += *next;
    } while (!started_ && buffer_.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(buffer_));
    if (!started_ && buffer_.starts_with(kByteOrderMark)) at_ = kByteOrderMark.size();
    started_ = true;
    return true;
}

std::optional<platform::InputLine> LineReader::line() {
    platform::LineGatherer gathered;  // the one collector: the limit, and the CR of a CR LF
    bool any = false;                 // bytes of this line, or its line end, were read
    for (;;) {
        if (at_ == buffer_.size()) {
            if (ended_) break;
            if (!refill()) return std::nullopt;
            if (at_ == buffer_.size()) continue;
        }
        const auto lf = buffer_.find('\n', at_);
        const std::size_t end = lf == std::string::npos ? buffer_.size() : lf;
        any = any || end > at_ || lf != std::string::npos;
        gathered.add(std::string_view(buffer_).substr(at_, end - at_));
        at_ = lf == std::string::npos ? end : end + 1;
        if (lf != std::string::npos) break;
    }
    if (!any) return std::nullopt;
    return gathered.take();
}

namespace {

/// The output a line names, as the system resolves it, for finding two lines that write one file.
std::optional<std::string> outputKey(const std::string& output) {
    const auto path = files::pathFromUtf8(output);
    if (!path) return std::nullopt;  // a name no file can have: the line fails on its own
    return platform::examineOutput(*path).key;
}

/// The first reading of a list: how many lines hold a code, the lines themselves when the list
/// cannot be read again, and the lines that share an output with another line.
struct ListCheck {
    int lines = 0;
    std::vector<std::pair<long, platform::InputLine>> kept;
    std::vector<std::pair<long, long>> clashes;  // (line, another line writing the same file)
    std::string error;
};

ListCheck checkList(LineReader& reader, bool keep) {
    ListCheck check;
    std::unordered_map<std::string, std::vector<long>> byOutput;
    long number = 0;
    while (auto line = reader.line()) {
        ++number;
        if (line->text.empty() && !line->tooLong) continue;  // blank lines hold no code
        ++check.lines;
        if (!line->tooLong) {
            if (const auto fields = readListLine(line->text)) {
                if (const auto key = outputKey(fields->output)) byOutput[*key].push_back(number);
            }
        }
        if (keep) check.kept.emplace_back(number, std::move(*line));
    }
    check.error = reader.error();
    for (const auto& [key, numbers] : byOutput) {
        if (numbers.size() < 2) continue;
        for (const long n : numbers) check.clashes.emplace_back(n, n == numbers[0] ? numbers[1] : numbers[0]);
    }
    std::sort(check.clashes.begin(), check.clashes.end());
    return check;
}

}  // namespace

int runBatch(const std::function<LineReader()>& open, bool rereadable, const qrmaker::QrSettings& shared,
             Context& context) {
    Streams& streams = context.streams;
    bool errLost = false;
    const auto tell = [&](const std::string& text) {
        if (!streams.err(text)) errLost = true;
    };

    ListCheck check;
    {
        LineReader first = open();
        check = checkList(first, !rereadable);
    }
    if (!check.error.empty()) {
        tell(unicode::shownSafely("tarvo qr：无法读取列表：" + check.error) + "\n");
        return 2;
    }
    // One code would be lost under the other, and which one would be chance.
    if (!check.clashes.empty()) {
        for (const auto& [line, other] : check.clashes)
            tell("第" + std::to_string(line) + "行：与第" + std::to_string(other) + "行写入同一个输出文件\n");
        tell("tarvo qr：有" + std::to_string(check.clashes.size()) + "行的输出文件与其他行相同，未生成任何二维码\n");
        return 2;
    }

    ErrorConsole console(streams);
    platform::ConsoleProgressBar bar(console);
    // On a terminal only: a log or a pipe gets the failures and nothing else.
    const bool showBar = streams.errIsTerminal();
    if (showBar) bar.begin(check.lines);

    // Outcomes are told in line order: each line that holds a code has a place here until every
    // line before it has been told.
    struct Slot {
        long number = 0;
        bool done = false;
        std::string reason;
    };
    std::deque<Slot> waiting;
    long told = 0;  // places told so far
    int made = 0;
    int failed = 0;
    const auto release = [&] {
        while (!waiting.empty() && waiting.front().done) {
            const Slot& slot = waiting.front();
            if (slot.reason.empty()) {
                ++made;
            } else {
                ++failed;
                // Over the bar's line: a carriage return and blanks wider than the bar.
                if (showBar) tell("\r" + std::string(60, ' ') + "\r");
                // The reason may quote a path the list gave, with control characters in it.
                tell(unicode::shownSafely("第" + std::to_string(slot.number) + "行：" + slot.reason) + "\n");
            }
            waiting.pop_front();
            ++told;
        }
    };
    const auto report = [&](const Outcome& outcome) {
        Slot& slot = waiting[static_cast<std::size_t>(outcome.line - told)];
        slot.done = true;
        slot.reason = outcome.reason;
        if (showBar) bar.advance();
        release();
    };

    // The decoders are loaded once, before the workers start, and what memory is left is
    // measured with them in it.
    context.qr.prepare();
    const int workers = codesAtOnce(context.workers, context.qr.peakMemory(shared.side),
                                    context.memoryRoom ? context.memoryRoom() : platform::MemoryRoom{});
    // A code that ran out of memory beside others is tried again alone, once they are done.
    std::deque<Job> retries;
    const auto settle = [&](Outcome& outcome) {
        if (!outcome.reason.empty() && !outcome.job.retried && lackedMemory(outcome.reason)) {
            outcome.job.retried = true;
            retries.push_back(std::move(outcome.job));
            return;
        }
        report(outcome);
    };
    // Outcomes held behind a slow line are bounded: past this many, the list waits.
    const std::size_t mostWaiting = std::size_t{64} + 4 * static_cast<std::size_t>(workers);
    {
        Workers pool(workers, context.qr);
        const auto retryAlone = [&] {
            if (retries.empty()) return;
            pool.finish(settle);
            while (!retries.empty()) {
                Job job = std::move(retries.front());
                retries.pop_front();
                pool.add(std::move(job), 1, settle);
                pool.finish(settle);
            }
        };
        long place = told;
        const auto take = [&](long number, const platform::InputLine& line) {
            while (waiting.size() >= mostWaiting) {
                // The line holding the others back may be one waiting for its second try.
                if (!retries.empty())
                    retryAlone();
                else
                    pool.waitSome(settle);
            }
            waiting.push_back({number, false, {}});
            const long at = place++;
            if (line.tooLong) {
                report({at, "这一行超过" + std::to_string(kMaxListLine / 1024) + " KiB"});
                return;
            }
            auto fields = readListLine(line.text);
            if (!fields) {
                report({at, fields.error()});
                return;
            }
            Job job{at, shared};
            job.settings.words = std::move(fields->text);
            job.settings.picture = std::move(fields->picture);
            job.settings.saveName = std::move(fields->output);
            // Twice the workers: the next job is waiting whenever one finishes.
            pool.add(std::move(job), 2 * workers, settle);
            retryAlone();
        };
        if (rereadable) {
            LineReader again = open();
            long number = 0;
            while (auto line = again.line()) {
                ++number;
                if (line->text.empty() && !line->tooLong) continue;
                take(number, *line);
            }
            if (!again.error().empty()) tell(unicode::shownSafely("tarvo qr：列表没有读完：" + again.error()) + "\n");
        } else {
            for (auto& [number, line] : check.kept) take(number, line);
        }
        pool.finish(settle);
        retryAlone();
    }
    if (showBar) bar.close();
    tell("共" + std::to_string(made + failed) + "行：生成" + std::to_string(made) + "个，失败" + std::to_string(failed) +
         "个\n");
    return failed > 0 || errLost ? 1 : 0;
}

}  // namespace tarvo::cli

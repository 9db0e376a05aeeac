#include "cli/batch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cli/budget.h"
#include "platform/console.h"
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
    long line = 0;
    platform::QrSettings settings;
    bool retried = false;  // already tried again, alone, after running out of memory
};

struct Outcome {
    long line = 0;
    std::string reason;  // empty when the code was made
    Job job{};           // handed back for a second try
};

/// Makes the job's code; a failure of any kind becomes its reason. The batch's boundary: an
/// exception must not leave a worker thread, and the line is tried again alone.
Outcome make(platform::QrGenerator& qr, Job job) {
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
    Workers(int count, platform::QrGenerator& qr) : qr_(qr) {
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

    platform::QrGenerator& qr_;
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

std::optional<platform::InputLine> LineReader::line() {
    platform::InputLine line;
    for (;;) {
        if (at_ == buffer_.size()) {
            if (ended_) break;
            buffer_ = next_();
            at_ = 0;
            if (buffer_.empty()) {
                ended_ = true;
                break;
            }
        }
        const auto lf = buffer_.find('\n', at_);
        const std::size_t end = lf == std::string::npos ? buffer_.size() : lf;
        // Of a line too long only its length matters: the rest is skipped, not kept.
        if (!line.tooLong) {
            line.text.append(buffer_, at_, end - at_);
            if (line.text.size() > kMaxListLine) {
                line.tooLong = true;
                std::string().swap(line.text);
            }
        }
        at_ = lf == std::string::npos ? end : end + 1;
        if (lf != std::string::npos) return line;
    }
    if (line.text.empty() && !line.tooLong) return std::nullopt;
    return line;
}

int runBatch(LineReader& lines, int total, const platform::QrSettings& shared, Context& context) {
    Streams& streams = context.streams;
    ErrorConsole console(streams);
    platform::ConsoleProgressBar bar(console);
    // On a terminal only: a log or a pipe gets the failures and nothing else.
    const bool showBar = streams.errIsTerminal();
    if (showBar) bar.begin(total);
    bool failed = false;
    const auto report = [&](const Outcome& outcome) {
        if (!outcome.reason.empty()) {
            failed = true;
            // Over the bar's line: a carriage return and blanks wider than the bar.
            if (showBar) streams.err("\r" + std::string(60, ' ') + "\r");
            // The reason may quote a path the list gave, with control characters in it.
            streams.err(unicode::shownSafely("第" + std::to_string(outcome.line) + "行：" + outcome.reason) + "\n");
        }
        if (showBar) bar.advance();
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
        long number = 0;
        int seen = 0;
        while (auto line = lines.line()) {
            ++number;
            if (line->text.empty() && !line->tooLong) continue;  // blank lines hold no code
            if (showBar && total == 0) bar.grow(++seen);
            if (line->tooLong) {
                report({number, "这一行超过" + std::to_string(kMaxListLine / 1024) + " KiB"});
                continue;
            }
            auto fields = readListLine(line->text);
            if (!fields) {
                report({number, fields.error()});
                continue;
            }
            Job job{number, shared};
            job.settings.words = std::move(fields->text);
            job.settings.picture = std::move(fields->picture);
            job.settings.saveName = std::move(fields->output);
            // Twice the workers: the next job is waiting whenever one finishes.
            pool.add(std::move(job), 2 * workers, settle);
            retryAlone();
        }
        pool.finish(settle);
        retryAlone();
    }
    if (showBar) bar.close();
    return failed ? 1 : 0;
}

}  // namespace tarvo::cli

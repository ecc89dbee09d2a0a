// The pipelined load: the reading thread's recording field handler, the
// bounded queue of batches between the two threads, and the loading thread's
// replay of the calls through the field actions.
#include "symbols/load_pipeline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "logread/fast_lines.h"
#include "logread/parser.h"

namespace {

// One handler call or one diagnostics call of the reading thread. Offsets
// are into the batch's bytes.
struct PipelineEvent {
    enum Kind : uint8_t { field, lineRejected, logEnded, messageLine, progress, streamProgress };
    Kind kind = field;
    uint8_t production = 0;
    FieldAction action = FieldAction::none;
    uint32_t tokenStart = 0;  // a message: its index; progress: its value (low half)
    uint32_t tokenEnd = 0;    // progress: its value (high half)
    uint32_t lookaheadStart = 0;
    uint32_t scanPosition = 0;
    int32_t hint = -1;        // a field: the symbol a hint thread found for its main name
};

// How many events ahead the loading thread asks for the entry of a hint,
// and then for its name, so that both are in the cache when the field
// action checks it.
constexpr size_t hintEntryDistance = 16;
constexpr size_t hintNameDistance = 8;

// The bytes of the batch start with one byte of padding, so that the byte
// before a token is always inside them.
constexpr uint8_t batchPadding = '\n';

struct Batch {
    std::vector<uint8_t> bytes;
    std::vector<PipelineEvent> events;
    std::vector<std::string> messages;
    bool last = false;  // the reading thread's parse ended with this batch
    bool hinted = false;  // a hint thread is done with it
    uint32_t hintEpoch = 0;  // the slot epoch of the index its hints were found in

    void clear() {
        bytes.assign(1, batchPadding);
        events.clear();
        messages.clear();
        last = false;
        hinted = false;
        hintEpoch = 0;
    }
};

// A batch also ends when it holds this many events (a log of empty lines
// copies no bytes but tells progress).
constexpr size_t eventsPerBatchByte = 8;
constexpr size_t smallestBatchEvents = 64;
// How much of the window's content one copy takes beyond what a call needs.
constexpr std::ptrdiff_t copyAheadBytes = 4096;

// The batches between the threads: full ones in file order, free ones for
// reuse, each in a ring of fixed size, so that handing a batch over never
// allocates. With hint threads a full batch goes to the loading thread only
// once a hint thread is done with it; they take the full batches in file
// order and may finish them in any order. Either side may stop the other.
class BatchQueue {
public:
    BatchQueue(int batches, bool hints) : capacity_(static_cast<size_t>(batches)), hints_(hints) {
        full_.resize(capacity_);
        free_.resize(capacity_);
        for (auto& batch : free_) batch = std::make_unique<Batch>();
        freeCount_ = capacity_;
    }
    // A free batch, or null once the loading thread stopped.
    std::unique_ptr<Batch> takeFree() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || freeCount_ > 0; });
        if (stopped_) return nullptr;
        std::unique_ptr<Batch> batch = take(free_, freeFirst_, freeCount_);
        lock.unlock();
        batch->clear();
        return batch;
    }
    void putFull(std::unique_ptr<Batch> batch) { put(full_, fullFirst_, fullCount_, std::move(batch)); }
    std::unique_ptr<Batch> takeFull() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return fullCount_ > 0 && (!hints_ || full_[fullFirst_]->hinted); });
        if (hints_) --hintTaken_;
        return take(full_, fullFirst_, fullCount_);
    }
    // The next full batch no hint thread has taken, or null once the
    // loading thread stopped or the last batch was taken. The batch stays
    // in the ring until hintsMade.
    Batch* takeForHints() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || hintsEnded_ || hintTaken_ < fullCount_; });
        if (stopped_ || hintsEnded_) return nullptr;
        Batch* batch = full_[(fullFirst_ + hintTaken_) % capacity_].get();
        ++hintTaken_;
        hintsEnded_ = batch->last;
        return batch;
    }
    // No hint threads after all: full batches go straight to the loading
    // thread. REQUIRES: no batch was made yet.
    void withoutHints() { hints_ = false; }
    void hintsMade(Batch* batch) {
        {
            std::lock_guard lock(mutex_);
            batch->hinted = true;
        }
        changed_.notify_all();
    }
    void putFree(std::unique_ptr<Batch> batch) { put(free_, freeFirst_, freeCount_, std::move(batch)); }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

private:
    using Ring = std::vector<std::unique_ptr<Batch>>;
    std::unique_ptr<Batch> take(Ring& ring, size_t& first, size_t& count) {
        std::unique_ptr<Batch> batch = std::move(ring[first]);
        first = (first + 1) % capacity_;
        --count;
        return batch;
    }
    void put(Ring& ring, size_t& first, size_t& count, std::unique_ptr<Batch> batch) {
        {
            std::lock_guard lock(mutex_);
            ring[(first + count) % capacity_] = std::move(batch);
            ++count;
        }
        changed_.notify_all();
    }

    size_t capacity_;
    bool hints_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Ring full_;
    Ring free_;
    size_t fullFirst_ = 0, fullCount_ = 0;
    size_t freeFirst_ = 0, freeCount_ = 0;
    size_t hintTaken_ = 0;  // full batches from the first on that hint threads took
    bool hintsEnded_ = false;
    bool stopped_ = false;
};

// A hint thread's work on one batch: for each field whose action looks a
// name up first (the client, the file of the request, the size), the symbol
// the table's current view holds for that name, as the field action will
// name it (requestTarget, sizeName). The loading thread checks each hint
// before it takes it (findOrInsertHinted).
void findHints(Batch& batch, const SymbolTable& table) {
    const SymbolView* view = currentView(table);
    if (view == nullptr) return;
    batch.hintEpoch = view->slotEpoch;
    const char* const base = reinterpret_cast<const char*>(batch.bytes.data());
    for (PipelineEvent& e : batch.events) {
        if (e.kind != PipelineEvent::field) continue;
        const std::string_view token(base + e.tokenStart, e.tokenEnd - e.tokenStart);
        std::string_view name;
        switch (e.action) {
        case FieldAction::clientAddress:
        case FieldAction::clientHostName:
            name = token;
            break;
        case FieldAction::size:
            if (token.empty() || token[0] == '-') continue;
            name = sizeName(token);
            break;
        case FieldAction::request: {
            const RequestTarget target = requestTarget(token);
            if (target.kind != RequestTarget::file) continue;
            name = target.path;
            break;
        }
        default:
            continue;
        }
        e.hint = sharedLookup(*view, name);
    }
}

// The reading thread's field handler: it notes each call with the window
// bytes the field actions read, copied into the batch as one run per stretch
// of the window, so that the edits an action makes are seen by the calls
// after it that read the same bytes.
class Recorder final : public MessageSink {
public:
    Recorder(LogInput& input, BatchQueue& queue, size_t batchBytes)
        : input_(input), queue_(queue), batchBytes_(batchBytes),
          batchEvents_(std::max(smallestBatchEvents, batchBytes / eventsPerBatchByte)) {
        batch_ = queue_.takeFree();
    }

    bool field(FieldAction action, int production) {
        if (!startEvent()) return false;
        PipelineEvent e;
        e.kind = PipelineEvent::field;
        e.action = action;
        e.production = static_cast<uint8_t>(production);
        const TokenRange& token = input_.token;
        const LineScanner& scanner = input_.lineScanner;
        if (token.start != nullptr && scanner.scanPosition != nullptr) {
            uint8_t* const lo = token.start - 1;
            uint8_t* const hi = std::max(token.end, scanner.scanPosition) + 1;
            if (!copyWindow(lo, hi)) return false;
            e.tokenStart = offsetOf(token.start);
            e.tokenEnd = offsetOf(token.end);
            e.lookaheadStart = offsetOf(scanner.tokenStart);
            e.scanPosition = offsetOf(scanner.scanPosition);
        }
        batch_->events.push_back(e);
        atLineBoundary_ = action == FieldAction::endOfRecord;
        if (action == FieldAction::clientAddress || action == FieldAction::clientHostName) openUserField(input_);
        return true;
    }
    void lineRejected() {
        if (!startEvent()) return;
        batch_->events.push_back(PipelineEvent{.kind = PipelineEvent::lineRejected});
        atLineBoundary_ = true;
    }
    bool logEnded(int production) {
        if (!startEvent()) return false;
        batch_->events.push_back(
            PipelineEvent{.kind = PipelineEvent::logEnded, .production = static_cast<uint8_t>(production)});
        return true;
    }

    // The reader's diagnostics.
    void addLine(std::string_view text) override {
        if (!startEvent()) return;
        batch_->events.push_back(PipelineEvent{.kind = PipelineEvent::messageLine,
                                               .tokenStart = static_cast<uint32_t>(batch_->messages.size())});
        batch_->messages.emplace_back(text);
    }
    void setProgress(int32_t position) override { noteProgress(PipelineEvent::progress, position); }
    void setStreamProgress(int64_t bytesRead) override { noteProgress(PipelineEvent::streamProgress, bytesRead); }

    // Hands over the last batch.
    void finish() {
        if (!batch_) return;
        batch_->last = true;
        queue_.putFull(std::move(batch_));
    }

private:
    // Cuts the batch between two lines once it is full; false once the
    // loading thread has stopped.
    bool startEvent() {
        if (!batch_) return false;
        if (atLineBoundary_ && (batch_->bytes.size() >= batchBytes_ || batch_->events.size() >= batchEvents_)) {
            queue_.putFull(std::move(batch_));
            batch_ = queue_.takeFree();
            runStart_ = -1;
            runEnd_ = -1;
            if (!batch_) return false;
        }
        return true;
    }

    void noteProgress(PipelineEvent::Kind kind, int64_t value) {
        if (!startEvent()) return;
        const auto bits = static_cast<uint64_t>(value);
        batch_->events.push_back(PipelineEvent{.kind = kind,
                                               .tokenStart = static_cast<uint32_t>(bits),
                                               .tokenEnd = static_cast<uint32_t>(bits >> 32)});
    }

    // Content position of a window byte over the whole read.
    int64_t positionOf(const uint8_t* p) const {
        return (p - input_.reader.buffer.get()) + input_.reader.windowShift;
    }
    uint32_t offsetOf(const uint8_t* p) const {
        return static_cast<uint32_t>(runOffset_ + (positionOf(p) - runStart_));
    }

    // Makes the window's bytes [lo, hi) part of the batch's current run:
    // the run goes on when they join or overlap it, else a new one starts.
    // A copy takes up to copyAheadBytes more of the content's whole lines,
    // so that most calls find their bytes copied already. Bytes past the
    // window's content are copied but not kept as part of the run, so that
    // the content read there later replaces them.
    bool copyWindow(uint8_t* lo, uint8_t* hi) {
        const LogReader& reader = input_.reader;
        uint8_t* const base = reader.buffer.get();
        uint8_t* const limit = base + reader.bufferBytes + windowSpareBytes;
        lo = std::clamp(lo, base, limit);
        hi = std::clamp(hi, lo, limit);
        const int64_t from = positionOf(lo);
        const int64_t to = positionOf(hi);
        if (runStart_ >= 0 && from >= runStart_ && to <= runEnd_) return true;
        std::vector<uint8_t>& bytes = batch_->bytes;
        if (runStart_ < 0 || from < runStart_ || from > runEnd_) {
            runStart_ = from;
            runEnd_ = from;
            runOffset_ = static_cast<int64_t>(bytes.size());
        }
        bytes.resize(static_cast<size_t>(runOffset_ + (runEnd_ - runStart_)));
        uint8_t* const copyFrom = base + (runEnd_ - reader.windowShift);
        uint8_t* const contentEnd = std::max(reader.contentEnd, copyFrom);
        // Ahead only over whole lines: the reader may still replace a line
        // that does not end in the window (an overlong one) by its mark.
        const std::ptrdiff_t ahead =
            std::clamp<std::ptrdiff_t>(std::min(contentEnd, reader.refillLimit + 1) - hi, 0, copyAheadBytes);
        uint8_t* const copyTo = std::max(hi + ahead, copyFrom);
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(copyFrom), static_cast<const uint8_t*>(copyTo));
        runEnd_ = std::max(runEnd_, std::min(positionOf(copyTo), positionOf(contentEnd)));
        return bytes.size() <= UINT32_MAX;
    }

    LogInput& input_;
    BatchQueue& queue_;
    size_t batchBytes_;
    size_t batchEvents_;
    std::unique_ptr<Batch> batch_;
    bool atLineBoundary_ = true;
    // The run of window content the batch holds last: content positions
    // [runStart_, runEnd_) are its bytes from runOffset_ on.
    int64_t runStart_ = -1;
    int64_t runEnd_ = -1;
    int64_t runOffset_ = 0;
};

// Replays one batch through the field actions. False when a field action
// failed: the load stops there.
bool replay(const Batch& batch, LogInput& input, FieldLoader& loader, Diagnostics& diagnostics) {
    uint8_t* const base = const_cast<uint8_t*>(batch.bytes.data());
    const std::vector<PipelineEvent>& events = batch.events;
    const size_t count = events.size();
    for (size_t i = 0; i < count; ++i) {
        const PipelineEvent& e = events[i];
        if (i + hintEntryDistance < count && events[i + hintEntryDistance].hint >= 0) {
            prefetchEntry(loader.symbols, events[i + hintEntryDistance].hint);
        }
        if (i + hintNameDistance < count && events[i + hintNameDistance].hint >= 0) {
            prefetchName(loader.symbols, events[i + hintNameDistance].hint);
        }
        switch (e.kind) {
        case PipelineEvent::field:
            input.token = {base + e.tokenStart, base + e.tokenEnd};
            input.lineScanner.tokenStart = base + e.lookaheadStart;
            input.lineScanner.scanPosition = base + e.scanPosition;
            loader.hint = {e.hint, batch.hintEpoch};
            if (!loader.field(e.action, e.production)) {
                loader.hint = {};
                return false;
            }
            break;
        case PipelineEvent::lineRejected:
            loader.lineRejected();
            break;
        case PipelineEvent::logEnded:
            if (!loader.logEnded(e.production)) return false;
            break;
        case PipelineEvent::messageLine:
            diagnostics.line(batch.messages[e.tokenStart]);
            break;
        case PipelineEvent::progress:
            diagnostics.progress(static_cast<int32_t>(e.tokenStart));
            break;
        case PipelineEvent::streamProgress:
            diagnostics.streamProgress(static_cast<int64_t>((uint64_t{e.tokenEnd} << 32) | e.tokenStart));
            break;
        }
    }
    loader.hint = {};
    return true;
}

}  // namespace

size_t pipelineBatchBytes() {
    const char* value = std::getenv(std::string(pipelineBatchVariable).c_str());
    if (value == nullptr) return defaultPipelineBatchBytes;
    size_t bytes = 0;
    const char* end = value + std::strlen(value);
    const auto [stop, code] = std::from_chars(value, end, bytes);
    return code == std::errc() && stop == end && bytes > 0 ? bytes : defaultPipelineBatchBytes;
}

void pipelinedParse(LogInput& input, FieldLoader& loader, LinePath path, size_t batchBytes, int hintThreads,
                    int64_t& fastLines) {
    // The reader moves to the reading thread's input, whose diagnostics are
    // its own; the loading thread's input is left with the token and the
    // lookahead the replay points into each batch.
    Diagnostics readerDiagnostics;
    LogInput reading(readerDiagnostics, input.limits);
    reading.layoutRequest = input.layoutRequest;
    reading.reader = std::move(input.reader);
    reading.lineScanner = input.lineScanner;
    reading.token = input.token;
    reading.parser = input.parser;
    // The reader's note of the first rejected line is the reading thread's:
    // here the field actions' notes of their edits are not wanted.
    input.reader.firstRejectedLine = -1;

    // The hint threads start before any batch is made, so that the queue
    // knows whether batches wait for them; a thread that cannot be had
    // leaves fewer of them.
    SymbolTable& table = loader.symbols;
    hintThreads = std::clamp(hintThreads, 0, maxHintThreads);
    BatchQueue queue(pipelineBatchesInFlight + hintThreads, hintThreads > 0);
    std::vector<std::thread> hinting;
    if (hintThreads > 0) shareLookups(table);
    for (int i = 0; i < hintThreads; ++i) {
        try {
            hinting.emplace_back([&queue, &table] {
                while (Batch* batch = queue.takeForHints()) {
                    findHints(*batch, table);
                    queue.hintsMade(batch);
                }
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    if (hinting.empty()) {
        queue.withoutHints();
        endSharedLookups(table);
    }
    // Stops and joins the hint threads, whichever way the load ends; then
    // no other thread looks up in the table any more.
    struct JoinHints {
        BatchQueue& queue;
        std::vector<std::thread>& threads;
        SymbolTable& table;
        ~JoinHints() {
            if (threads.empty()) return;
            queue.stop();
            for (std::thread& t : threads) t.join();
            endSharedLookups(table);
        }
    };
    const JoinHints joinHints{queue, hinting, table};
    Recorder recorder(reading, queue, batchBytes);
    readerDiagnostics.sink = &recorder;
    int64_t readerFastLines = 0;
    bool readerOutOfMemory = false;
    // Gives the reader back to `input`, whichever way the load ends.
    const auto giveBack = [&] {
        readerDiagnostics.sink = nullptr;
        input.reader = std::move(reading.reader);
        input.lineScanner = reading.lineScanner;
        input.token = reading.token;
        input.parser = reading.parser;
    };
    std::thread reader;
    try {
        reader = std::thread([&] {
            try {
                readerFastLines = parseOnPath(reading, recorder, path);
            } catch (const std::bad_alloc&) {
                readerOutOfMemory = true;
            }
            recorder.finish();
        });
    } catch (const std::system_error&) {
        // No thread to be had (its stack does not fit, say): the same load
        // on this one.
        giveBack();
        fastLines = parseOnPath(input, loader, path);
        return;
    }
    // Stops and joins the reading thread, also when the replay runs out of
    // memory.
    struct Join {
        BatchQueue& queue;
        std::thread& thread;
        ~Join() {
            queue.stop();
            thread.join();
        }
    };
    bool completed = false;
    {
        const Join join{queue, reader};
        for (;;) {
            std::unique_ptr<Batch> batch = queue.takeFull();
            const bool last = batch->last;
            const bool ok = replay(*batch, input, loader, input.diagnostics);
            queue.putFree(std::move(batch));
            if (!ok) break;
            if (last) {
                completed = true;
                break;
            }
        }
    }
    giveBack();
    if (readerOutOfMemory) throw std::bad_alloc();
    if (completed && readerDiagnostics.failed()) input.diagnostics.set(readerDiagnostics.error());
    fastLines = readerFastLines;
}

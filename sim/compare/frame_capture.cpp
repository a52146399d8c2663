/*
 * Keeps a played run frame by frame and lets frames be read back, dropped from the front or cut
 * from the end. Calls gather in PendingCalls while a frame plays; capture_frame then turns them
 * into numbers in the shared CallTexts and stores the frame with the end offsets of its calls and
 * log. Readers slice a frame out between the end of the one before and its own end, so whatever
 * removes data must keep those offsets in step. CallNumbers is a table apart, which numbers calls
 * by their raw words without formatting them.
 */
#include "compare/frame_capture.h"

#include "compare/capture.h"

#include "host/trace.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Roughly what a kept string costs beyond its characters: the string, its
// place in the deque and its entry in the index.
constexpr std::size_t text_overhead = 96;

// An estimate from sizes in use, not from the room the vectors and strings have reserved.
std::size_t drawing_bytes(const FrameDrawing& drawing) {
    std::size_t bytes = sizeof(FrameDrawing) + drawing.rects.size() * sizeof(RectCommand);
    for (const TextCommand& text : drawing.texts) {
        bytes += sizeof(TextCommand) + text.text.size();
    }
    return bytes;
}

// Returns the number of an equal text kept before, or keeps this one under the next number. added
// grows only for a new text, so a repeated one costs nothing against the bound.
std::uint32_t text_number(CallTexts& texts, std::string_view text, std::size_t& added) {
    const auto found = texts.index.find(text);
    if (found != texts.index.end()) {
        return found->second;
    }
    const auto number = static_cast<std::uint32_t>(texts.texts.size());
    texts.texts.emplace_back(text);
    // The index must view the string inside the deque, not the caller's text, which may be gone
    // later. A deque leaves its elements where they are when it grows at the end, so these views
    // stay valid.
    texts.index.emplace(texts.texts.back(), number);
    added += text.size() + text_overhead;
    return number;
}

} // namespace

std::size_t last_frame(const FrameCapture& capture) {
    // With first at 1 and nothing kept this gives 0, so the next frame to capture is last_frame +
    // 1 even at the start.
    return capture.first + capture.frames.size() - 1;
}

const CapturedFrame& kept_frame(const FrameCapture& capture, std::size_t frame) {
    return capture.frames[frame - capture.first];
}

// The calls of all kept frames lie in one vector. If the frame before ends at 40 and this one at
// 46, its calls are 40 to 45; the first kept frame starts at 0, which capture_forget keeps true by
// moving the ends.
std::span<const std::uint32_t> frame_calls(const FrameCapture& capture, std::size_t frame) {
    const std::size_t at = frame - capture.first;
    const std::size_t from = at == 0 ? 0 : capture.frames[at - 1].trace_end;
    return std::span(capture.calls).subspan(from, capture.frames[at].trace_end - from);
}

std::string_view frame_log(const FrameCapture& capture, std::size_t frame) {
    const std::size_t at = frame - capture.first;
    const std::size_t from = at == 0 ? 0 : capture.frames[at - 1].log_end;
    return std::string_view(capture.log).substr(from, capture.frames[at].log_end - from);
}

const FrameDrawing& frame_drawing(const FrameCapture& capture, std::size_t frame) {
    return capture.drawings[kept_frame(capture, frame).drawing];
}

bool capture_wants(const FrameCapture& capture, std::uint64_t frame) {
    // The test for no frames lets in calls made while the frame number is still 0, which is not
    // greater than last_frame.
    return !capture.full && (frame > last_frame(capture) || capture.frames.empty());
}

namespace {

void add_new_text(PendingCalls& pending, std::string_view text, std::string_view key) {
    // new_count says how many strings are in use; the vectors only grow, and a new slot is made
    // just when all are taken.
    if (pending.new_count == pending.new_texts.size()) {
        pending.new_texts.emplace_back();
        pending.new_keys.emplace_back();
    }
    // Each string keeps its room from frame to frame.
    pending.new_texts[pending.new_count].assign(text);
    pending.new_keys[pending.new_count].assign(key);
    // The top bit marks an index into new_texts instead of a text number: the third new text of a
    // frame is noted as 0x80000002.
    pending.calls.push_back(PendingCalls::new_text | static_cast<std::uint32_t>(pending.new_count));
    ++pending.new_count;
}

template <typename T> void add_bytes(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Everything a trace line is made of, its frame and tick aside: a text
// argument by its characters, since its number differs from run to run.
void call_key(std::string& key, const Trace& trace, const TraceEntry& entry) {
    key.clear();
    add_bytes(key, entry.native);
    add_bytes(key, entry.script);
    add_bytes(key, entry.argc);
    for (int n = 0; n < entry.argc; ++n) {
        if (entry.native->args[n] == 's') {
            const std::string& text = decode_text(trace, entry.args[n]);
            // The length goes first so that neighbouring texts can't run together: "ab", "c" and
            // "a", "bc" would otherwise give the same key.
            add_bytes(key, text.size());
            key += text;
        } else {
            add_bytes(key, entry.args[n]);
        }
    }
    // What the call answered is part of the key too, since a call with the same arguments and
    // another answer reads differently.
    add_bytes(key, entry.written_vector);
    add_bytes(key, entry.result);
}

} // namespace

// The empty key tells capture_frame not to remember this text in known.
void capture_call(PendingCalls& pending, std::string_view text) { add_new_text(pending, text, ""); }

// A call whose key is known is noted by its number and not formatted. New keys become known at the
// end of the frame, so a call made twice in its first frame is formatted twice; text_number then
// gives both the same number.
void capture_call(PendingCalls& pending, const Trace& trace, const TraceEntry& entry) {
    call_key(pending.key, trace, entry);
    const auto known = pending.known.find(pending.key);
    if (known != pending.known.end()) {
        pending.calls.push_back(known->second);
        return;
    }
    add_new_text(pending, readable_trace_call(trace, entry), pending.key);
}

namespace {

std::uint64_t words_hash(std::span<const std::uint64_t> words) {
    // Each word mixed in by a multiply: a few cycles a word.
    std::uint64_t hash = words.size();
    for (const std::uint64_t word : words) {
        hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
        // A multiply carries bits only upwards, so the high half is folded down to let it affect
        // the low bits as well.
        hash ^= hash >> 32;
    }
    return hash;
}

// starts holds one entry more than there are numbers, so number + 1 is valid for the last one too.
// The lengths are compared first, so memcmp stays within the stored key.
bool is_number_of(const CallNumbers& numbers, std::uint32_t number,
                  std::span<const std::uint64_t> key) {
    const std::size_t from = numbers.starts[number];
    return numbers.starts[number + 1] - from == key.size() &&
           std::memcmp(numbers.words.data() + from, key.data(), key.size_bytes()) == 0;
}

} // namespace

std::size_t call_words(std::uint64_t (&key)[max_call_key_words], const TraceEntry& entry) {
    // The clamp keeps the words within the key: two in front, the arguments, then five for the
    // written vector and the result. Three arguments give 3 + 7 = 10 words.
    const int argc = std::clamp(entry.argc, 0, native_max_args);
    key[0] = reinterpret_cast<std::uintptr_t>(entry.native);
    // Script in the high half, argument count in the low half. Going through 32 bits first keeps a
    // negative script from spreading its sign.
    key[1] = static_cast<std::uint64_t>(static_cast<std::uint32_t>(entry.script)) << 32 |
             static_cast<std::uint32_t>(argc);
    std::copy_n(entry.args, argc, key + 2);
    std::uint64_t* rest = key + 2 + argc;
    std::uint32_t written[3];
    // Taken bit by bit, so values that differ in any bit make different keys.
    std::memcpy(written, entry.written_vector, sizeof written);
    rest[0] = std::uint64_t{written[0]} << 32 | written[1];
    rest[1] = written[2];
    std::copy_n(entry.result, 3, rest + 2);
    return static_cast<std::size_t>(argc) + 7;
}

std::uint32_t call_number(CallNumbers& numbers, const TraceEntry& entry, bool& fresh) {
    std::uint64_t words[max_call_key_words];
    return call_number(numbers, std::span<const std::uint64_t>(words, call_words(words, entry)),
                       fresh);
}

std::uint32_t call_number(CallNumbers& numbers, std::span<const std::uint64_t> key, bool& fresh) {
    fresh = false;
    // next remembers which number followed the last one. If calls 0 and 1 take turns, next[0] is 1
    // and next[1] is 0, and each guess is right without a hash being computed.
    const std::uint32_t guess =
        numbers.last == CallNumbers::none ? CallNumbers::none : numbers.next[numbers.last];
    if (guess != CallNumbers::none && is_number_of(numbers, guess, key)) {
        numbers.last = guess;
        return guess;
    }
    const std::uint64_t hash = words_hash(key);
    const auto known = numbers.by_hash.find(hash);
    std::uint32_t number = 0;
    // An equal hash is not enough: the stored words must match as well, or two different calls
    // could share a number.
    if (known != numbers.by_hash.end() && is_number_of(numbers, known->second, key)) {
        number = known->second;
    } else {
        // A new call (or, as good as never, another with the same hash,
        // which then takes the hash over).
        fresh = true;
        // At the limit every table is emptied together and numbering starts again from 0. last
        // must be reset too, as it would point into the emptied next; clears tells the caller that
        // numbers handed out before no longer hold.
        if (numbers.next.size() >= CallNumbers::max_call_numbers) {
            numbers.words.clear();
            numbers.starts.assign(1, 0);
            numbers.by_hash.clear();
            numbers.next.clear();
            numbers.last = CallNumbers::none;
            ++numbers.clears;
        }
        number = static_cast<std::uint32_t>(numbers.next.size());
        numbers.words.insert(numbers.words.end(), key.begin(), key.end());
        numbers.starts.push_back(static_cast<std::uint32_t>(numbers.words.size()));
        numbers.next.push_back(CallNumbers::none);
        numbers.by_hash[hash] = number;
    }
    // Links the call before to this one, replacing a guess that proved wrong.
    if (numbers.last != CallNumbers::none) {
        numbers.next[numbers.last] = number;
    }
    numbers.last = number;
    return number;
}

void drop_pending_calls(PendingCalls& pending) {
    // The strings and the known keys stay: the strings for their room, the keys because their
    // numbers still hold.
    pending.calls.clear();
    pending.new_count = 0;
}

void capture_frame(FrameCapture& capture, CallTexts& texts, PendingCalls& pending,
                   std::uint64_t frame, std::uint32_t tick, const FrameDrawing& drawing,
                   std::string_view log, std::size_t log_from) {
    // Frames must arrive without gaps: only the one right after the last kept is taken.
    if (capture.full || frame != last_frame(capture) + 1) {
        drop_pending_calls(pending);
        return; // kept already, or past the bound
    }
    std::size_t added = sizeof(CapturedFrame) + pending.calls.size() * sizeof(std::uint32_t);
    for (const std::uint32_t call : pending.calls) {
        if ((call & PendingCalls::new_text) == 0) {
            capture.calls.push_back(call);
            continue;
        }
        // Texts are numbered here and not when the call is noted, so those of a dropped frame
        // never enter the shared texts.
        const std::size_t at = call & ~PendingCalls::new_text;
        const std::uint32_t number = text_number(texts, pending.new_texts[at], added);
        capture.calls.push_back(number);
        if (!pending.new_keys[at].empty()) {
            added += pending.new_keys[at].size() + text_overhead;
            pending.known.emplace(pending.new_keys[at], number);
        }
    }
    drop_pending_calls(pending);
    // Compared with the last drawing only: a picture that changes and then changes back is kept
    // again.
    if (capture.drawings.empty() || !same_drawing(capture.drawings.back(), drawing)) {
        capture.drawings.push_back(drawing_as_compared(drawing));
        added += drawing_bytes(capture.drawings.back());
    }
    // Kept so far, as an offset into the log; a log that shrank (a test
    // deleted it) is kept again once it grows past what is kept.
    const std::size_t kept = capture.log_from + capture.log.size();
    // Appends just the part past what is kept. With 150 bytes kept, and a log of 30 bytes from
    // offset 140 on, it ends at 170: the first 10 are skipped and 20 added. A log that starts past
    // the kept end would leave a gap, so nothing is taken from it.
    if (log_from <= kept && log_from + log.size() > kept) {
        added += log_from + log.size() - kept;
        capture.log.append(log.substr(kept - log_from));
    }
    // Stored last, since the ends are the totals after this frame's calls, drawing and log are in.
    capture.frames.push_back(CapturedFrame{tick,
                                           static_cast<std::uint32_t>(capture.drawings.size() - 1),
                                           capture.calls.size(), capture.log.size()});
    capture.bytes += added;
    // Tested after adding, so the frame that reaches the bound is itself kept.
    capture.full = capture.bytes >= max_capture_bytes;
}

void capture_forget(FrameCapture& capture, std::size_t frame) {
    if (capture.frames.empty() || frame < capture.first) {
        return;
    }
    // With first at 5, forgetting up to frame 7 drops 3 frames; a number past the end drops all
    // that are kept.
    const std::size_t count = std::min(frame - capture.first + 1, capture.frames.size());
    // A copy, because the erase below moves or destroys the element it comes from.
    const CapturedFrame last = capture.frames[count - 1];
    capture.frames.erase(capture.frames.begin(),
                         capture.frames.begin() + static_cast<std::ptrdiff_t>(count));
    capture.calls.erase(capture.calls.begin(),
                        capture.calls.begin() + static_cast<std::ptrdiff_t>(last.trace_end));
    capture.log.erase(0, last.log_end);
    // log_from grows by what the log loses, so their sum, where capture_frame goes on from, stays
    // the same.
    capture.log_from += last.log_end;
    // Erases the drawings before the last forgotten frame's own, which becomes index 0. Later
    // frames may share it, and the next frame is compared with it even when no frame is left.
    capture.drawings.erase(capture.drawings.begin(),
                           capture.drawings.begin() + static_cast<std::ptrdiff_t>(last.drawing));
    for (CapturedFrame& kept : capture.frames) {
        kept.drawing -= last.drawing;
        kept.trace_end -= last.trace_end;
        kept.log_end -= last.log_end;
    }
    capture.first += count;
    // Counted afresh from what remains, without the shared texts, so full can become false again.
    capture.bytes = capture.frames.size() * sizeof(CapturedFrame) +
                    capture.calls.size() * sizeof(std::uint32_t) + capture.log.size();
    for (const FrameDrawing& drawing : capture.drawings) {
        capture.bytes += drawing_bytes(drawing);
    }
    capture.full = capture.bytes >= max_capture_bytes;
}

void capture_cut(FrameCapture& capture, std::size_t frames) {
    if (frames >= last_frame(capture)) {
        return;
    }
    if (frames == 0) {
        // Label and start tick describe the run and not its frames, so they outlive the reset.
        const std::string label = capture.label;
        const std::uint32_t start_tick = capture.start_tick;
        capture = FrameCapture{};
        capture.label = label;
        capture.start_tick = start_tick;
        return;
    }
    const CapturedFrame& last = capture.frames[frames - 1];
    // drawing is an index, hence the + 1; trace_end and log_end are already lengths.
    capture.drawings.resize(last.drawing + 1);
    capture.calls.resize(last.trace_end);
    capture.log.resize(last.log_end);
    capture.frames.resize(frames);
    // The estimate stays: vectors keep their room until the capture is dropped.
}

// Builds a new set of texts numbered in order of first use: calls 7, 2, 7 become 0, 1, 0. Every
// capture and pending list that uses these texts must be passed in, since the old numbers mean
// nothing afterwards.
void keep_used_texts(CallTexts& texts, std::vector<FrameCapture*> captures,
                     std::vector<PendingCalls*> pendings) {
    constexpr std::uint32_t unused = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> renumbered(texts.texts.size(), unused);
    CallTexts kept;
    std::size_t added = 0;
    const auto renumber = [&](std::uint32_t& call) {
        if (renumbered[call] == unused) {
            renumbered[call] = text_number(kept, texts.texts[call], added);
        }
        call = renumbered[call];
    };
    for (FrameCapture* capture : captures) {
        std::for_each(capture->calls.begin(), capture->calls.end(), renumber);
    }
    for (PendingCalls* pending : pendings) {
        for (std::uint32_t& call : pending->calls) {
            // Entries with the top bit set index new_texts and not the shared texts, so they stay
            // as they are.
            if ((call & PendingCalls::new_text) == 0) {
                renumber(call);
            }
        }
        pending->known.clear(); // numbers of the texts before
    }
    // Moving the deque hands over its strings in place, so the views in the index still point at
    // them.
    texts = std::move(kept);
}

std::uint32_t call_text_number(CallTexts& texts, std::string_view text) {
    // The size is not needed here: this text is counted against no capture's bound.
    std::size_t added = 0;
    return text_number(texts, text, added);
}

// The number must come from the same texts that capture_frame is given, with the top bit clear, as
// it is stored there unchanged.
void capture_call_numbered(PendingCalls& pending, std::uint32_t number) {
    pending.calls.push_back(number);
}

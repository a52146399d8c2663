#include "compare/call_stream.h"

#include "host/trace.h"

#include <utility>

namespace {

// A call's words against those at `stored`: a loop the compiler keeps
// inline, for the few words a call is.
bool same_words(std::span<const std::uint64_t> key, const std::uint64_t* stored) {
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key[i] != stored[i]) {
            return false;
        }
    }
    return true;
}

// The frame does not repeat the one before after all: the calls it did
// repeat are noted as its own and go into the message by their numbers.
void stop_repeating(FrameCalls& calls) {
    if (!calls.repeating) {
        return;
    }
    calls.repeating = false;
    const auto matched = static_cast<std::ptrdiff_t>(calls.matched);
    calls.called.assign(calls.called_before.begin(), calls.called_before.begin() + matched);
    calls.words.assign(calls.words_before.begin(),
                       calls.words_before.begin() +
                           static_cast<std::ptrdiff_t>(calls.matched_words));
    for (const std::uint32_t number : calls.called) {
        calls.message.u64(number);
    }
}

} // namespace

void frame_call(FrameCalls& calls, const Trace& trace, const TraceEntry& entry) {
    std::uint64_t words[max_call_key_words];
    const std::span<const std::uint64_t> key(words, call_words(words, entry));
    if (calls.repeating && calls.before_known && calls.matched < calls.called_before.size() &&
        calls.matched_words + key.size() <= calls.words_before.size() &&
        same_words(key, calls.words_before.data() + calls.matched_words)) {
        calls.numbers.last = calls.called_before[calls.matched];
        ++calls.matched;
        calls.matched_words += key.size();
        return;
    }
    stop_repeating(calls);
    bool fresh = false;
    const std::uint32_t number = call_number(calls.numbers, key, fresh);
    calls.message.u64(fresh ? number | fresh_call : number);
    if (fresh) {
        calls.message.text(readable_trace_call(trace, entry));
    }
    calls.words.insert(calls.words.end(), key.begin(), key.end());
    calls.called.push_back(number);
}

bool frame_calls_end(FrameCalls& calls) {
    const bool repeated =
        calls.repeating && calls.before_known && calls.matched == calls.called_before.size();
    if (!repeated) {
        stop_repeating(calls);
        std::swap(calls.words, calls.words_before);
        std::swap(calls.called, calls.called_before);
        calls.words.clear();
        calls.called.clear();
    }
    // Numbers given again from 0 (past their bound) no longer mean what the
    // frame before's did.
    calls.before_known = calls.numbers.clears == calls.clears_at_start;
    calls.clears_at_start = calls.numbers.clears;
    calls.repeating = true;
    calls.matched = calls.matched_words = 0;
    return repeated;
}

void frame_calls_so_far(FrameCalls& calls) { stop_repeating(calls); }

// The record of every native call: frame, tick, script, native, argument
// slots and result. Texts are kept by value and pointers by what they point
// at, never by address, so the same run reads the same on every platform.
#pragma once

#include "game/native_call.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct TraceEntry {
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;
    int script = 0;
    const NativeInfo* native = nullptr;
    int argc = 0;
    // Per argument kind: the slot itself; for a text, its index in the text
    // pool; for an int*, the value before the call in the low half and after
    // it in the high half.
    std::uint64_t args[16] = {};
    // A position written through a pointer argument (the road-node search).
    float written_vector[3] = {};
    std::uint64_t result[3] = {};
};

struct Trace {
    // Keep every entry (tests), or only the newest ring_size (long runs).
    bool keep_all = true;
    std::size_t ring_size = 256;
    std::deque<TraceEntry> entries;
    std::uint64_t total = 0;
    std::vector<std::string> texts;
    std::unordered_map<std::string, std::uint32_t> text_index;
    // Called with each finished entry; used to stream the trace to a file.
    std::function<void(const Trace&, const TraceEntry&)> sink;
};

std::uint32_t trace_text(Trace& trace, const char* text);
const std::string& trace_text_at(const Trace& trace, std::uint64_t index);
void trace_add(Trace& trace, const TraceEntry& entry);

// One line: "frame tick script name(arg, ...) -> result".
std::string format_trace_entry(const Trace& trace, const TraceEntry& entry);
// The argument as it reads in a trace line.
std::string format_trace_arg(const Trace& trace, const TraceEntry& entry, int n);

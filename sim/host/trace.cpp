/*
 * Keeps a record of native calls and turns it into text. Entries go through trace_add into a store
 * that either grows without limit or overwrites its oldest, and the observers are then told. An
 * entry holds a string as an index into the trace's texts, and a pointed-to integer as its values
 * before and after the call, packed into one slot; the decode functions undo this. Two renderings
 * exist: format_trace_entry writes exact bits by the kinds in the native's row, while
 * readable_trace_call writes plain values by the game's own signature where there is one.
 */
#include "host/trace.h"

#include "game/game_signatures.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

void TraceEntries::push_back(const TraceEntry& entry, std::size_t limit) {
    // A limit of 0 stores nothing; leaving here also keeps an empty ring from being indexed below.
    if (limit == 0) {
        return;
    }
    if (slots_.size() < limit) {
        // Still growing: the ring has not wrapped, so the oldest is slot 0.
        slots_.push_back(entry);
        ++count_;
        return;
    }
    // With a limit of 3 and A, B, C stored, D takes A's slot 0 and first_ becomes 1, so B is now
    // the oldest. After slot 2 it wraps to 0.
    slots_[first_] = entry;
    first_ = (first_ + 1) % slots_.size();
}

// Each distinct text is stored once: "a", "b", "a" give 0, 1, 0 in an empty trace. Null counts as
// the empty text. Texts are not dropped with the entries that leave the ring, so an index stays
// good.
std::uint32_t trace_text(Trace& trace, const char* text) {
    const std::string_view key = text != nullptr ? text : "";
    const auto found = trace.text_index.find(key);
    if (found != trace.text_index.end()) {
        return found->second;
    }
    const auto index = static_cast<std::uint32_t>(trace.texts.size());
    trace.texts.emplace_back(key);
    trace.text_index.emplace(std::string(key), index);
    return index;
}

const std::string& trace_text_at(const Trace& trace, std::uint64_t index) {
    // at() throws std::out_of_range for an index that trace_text never gave out.
    return trace.texts.at(static_cast<std::size_t>(index));
}

void trace_add(Trace& trace, const TraceEntry& entry) {
    // Also counts entries the ring has since dropped or never stored.
    ++trace.total;
    trace.entries.push_back(entry, trace.keep_all ? TraceEntries::unlimited : trace.ring_size);
    if (trace.observers.empty()) {
        return;
    }
    // Observers may come and go while being told: a removed one is only
    // marked here and swept afterwards, so the list never moves under the call.
    trace.notifying = true;
    for (std::size_t i = 0; i < trace.observers.size(); ++i) {
        if (trace.observers[i].id != 0) {
            trace.observers[i].observer(trace, entry);
        }
    }
    trace.notifying = false;
    std::erase_if(trace.observers, [](const TraceObserverSlot& slot) { return slot.id == 0; });
}

// The caller must keep the returned object, since destroying it ends the observation, and the
// trace must outlive it. Ids start at 1, as 0 marks a removed observer.
TraceObservation trace_observe(Trace& trace, TraceObserver observer) {
    const std::uint64_t id = ++trace.last_observer_id;
    trace.observers.push_back(TraceObserverSlot{id, std::move(observer)});
    return TraceObservation(trace, id);
}

TraceObservation::TraceObservation(TraceObservation&& other) noexcept
    : trace_(other.trace_), id_(other.id_) {
    // One object owns an observation; without this the moved-from one would remove the observer
    // when destroyed.
    other.trace_ = nullptr;
}

TraceObservation& TraceObservation::operator=(TraceObservation&& other) noexcept {
    if (this != &other) {
        reset();
        trace_ = other.trace_;
        id_ = other.id_;
        other.trace_ = nullptr;
    }
    return *this;
}

TraceObservation::~TraceObservation() { reset(); }

void TraceObservation::reset() {
    if (trace_ == nullptr) {
        return;
    }
    auto& observers = trace_->observers;
    for (std::size_t i = 0; i < observers.size(); ++i) {
        if (observers[i].id != id_) {
            continue;
        }
        // While trace_add walks the list only the id is cleared. That leaves the observer's
        // function alive until the sweep, so an observer may end its own observation while it
        // runs.
        if (trace_->notifying) {
            observers[i].id = 0;
        } else {
            observers.erase(observers.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
    }
    trace_ = nullptr;
}

// Only the low 32 bits count, whatever the upper half holds: 0x00000007FFFFFFFF reads as -1.
std::int32_t decode_int(std::uint64_t slot) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(slot));
}

float decode_float(std::uint64_t slot) {
    const auto bits = static_cast<std::uint32_t>(slot);
    float value;
    // Copies the bits rather than converting the number: 0x3F800000 gives 1.0, not 1065353216.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::int32_t decode_before(std::uint64_t slot) { return decode_int(slot); }

std::int32_t decode_after(std::uint64_t slot) { return decode_int(slot >> 32); }

const std::string& decode_text(const Trace& trace, std::uint64_t slot) {
    return trace_text_at(trace, slot);
}

namespace {

std::string hex32(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08" PRIx32, value);
    return buffer;
}

// Written as bits, floats that differ at all look different in the trace: 0.0 is 0x00000000 and
// -0.0 is 0x80000000.
std::uint32_t float_bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative,
        // count as below 0x20 and be escaped. A newline becomes \x0a, so a text stays on one line.
        if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

// An integer that went from 5 to 7 reads "&0x00000005->0x00000007"; kinds without a case of their
// own show all 64 bits of the slot.
std::string format_trace_arg(const Trace& trace, const TraceEntry& entry, int n) {
    const std::uint64_t slot = entry.args[n];
    switch (entry.native->args[n]) {
    case 's':
        return quoted(decode_text(trace, slot));
    case 'p':
        return "&" + hex32(static_cast<std::uint32_t>(slot)) + "->" +
               hex32(static_cast<std::uint32_t>(slot >> 32));
    case 'v':
        return "&(" + hex32(float_bits(entry.written_vector[0])) + "," +
               hex32(float_bits(entry.written_vector[1])) + "," +
               hex32(float_bits(entry.written_vector[2])) + ")";
    default: {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "0x%016" PRIx64, slot);
        return buffer;
    }
    }
}

std::string format_trace_call(const Trace& trace, const TraceEntry& entry) {
    std::string line = entry.native->name;
    line += '(';
    for (int n = 0; n < entry.argc; ++n) {
        if (n > 0) {
            line += ", ";
        }
        line += format_trace_arg(trace, entry, n);
    }
    return line + ')';
}

namespace {

// The game answers these, but the plugin calls them for their effect and
// declares no result; the trace has never shown their answer, and still
// leaves it out so that traces recorded before the game model took the
// game's result kinds read the same.
bool answer_left_out(const NativeInfo& native) {
    static const char* const names[] = {
        "create_group", "create_incident", "create_incident_with_entity",
        "set_vehicle_on_ground_properly", "get_closest_vehicle_node"};
    for (const char* name : names) {
        if (std::strcmp(native.name, name) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// Gives frame, tick, script, call and answer, as in "12 4200 s0 name(...) -> 0x00000001". Of each
// answer slot only the low 32 bits are shown.
std::string format_trace_entry(const Trace& trace, const TraceEntry& entry) {
    char head[64];
    std::snprintf(head, sizeof head, "%" PRIu64 " %" PRIu32 " s%d ", entry.frame, entry.tick,
                  entry.script);
    std::string line = head + format_trace_call(trace, entry);
    if (answer_left_out(*entry.native)) {
        return line;
    }
    switch (entry.native->result) {
    case 'i':
    case 'b':
    case 'f':
        line += " -> " + hex32(static_cast<std::uint32_t>(entry.result[0]));
        break;
    case 'v':
        line += " -> (" + hex32(static_cast<std::uint32_t>(entry.result[0])) + "," +
                hex32(static_cast<std::uint32_t>(entry.result[1])) + "," +
                hex32(static_cast<std::uint32_t>(entry.result[2])) + ")";
        break;
    default:
        break;
    }
    return line;
}

namespace {

// An integer by what it holds: a handle as the timeline names one (0x108), a
// hash in hex as trace.txt has it, a number in decimal.
std::string readable_int(char holds, std::int32_t value) {
    if (holds == 'h') {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(value));
        return hex;
    }
    return holds == 'x' ? hex32(static_cast<std::uint32_t>(value)) : std::to_string(value);
}

// The shortest decimal that reads back as the same float.
std::string readable_float(float value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

// A boolean is judged by its low 32 bits, and one that is neither 0 nor 1 is shown as its number,
// so an odd value stays visible.
std::string readable_slot(char kind, char holds, std::uint64_t slot) {
    switch (kind) {
    case 'b':
        return (slot & 0xFFFFFFFFu) == 0   ? "false"
               : (slot & 0xFFFFFFFFu) == 1 ? "true"
                                           : std::to_string(decode_int(slot));
    case 'f':
        return readable_float(decode_float(slot));
    default:
        return readable_int(holds, decode_int(slot));
    }
}

std::string readable_vector(const float (&v)[3]) {
    return "(" + readable_float(v[0]) + ", " + readable_float(v[1]) + ", " + readable_float(v[2]) +
           ")";
}

} // namespace

std::string readable_trace_call(const Trace& trace, const TraceEntry& entry) {
    const NativeInfo& native = *entry.native;
    // The game's own kinds: what the game read, whatever the plugin meant.
    const GameSignature* signature = find_game_signature(native.hash);
    // A native without a game signature falls back to the kinds in its own row.
    const char* kinds = signature != nullptr ? signature->args : native.args;
    const std::size_t known = std::strlen(kinds);
    // What its integers hold: handles and hashes.
    const GameIntegerKinds* integers = find_integer_kinds(native.hash);
    // Answers '.' when nothing is known of the integer or the index is past the end of the row;
    // readable_int then prints it in decimal.
    const auto holds = [integers](std::size_t n) {
        return integers != nullptr && n < std::strlen(integers->args) ? integers->args[n] : '.';
    };
    std::string line = "s" + std::to_string(entry.script) + " " + native.name + "(";
    for (int n = 0; n < entry.argc; ++n) {
        const std::uint64_t slot = entry.args[n];
        // An argument beyond the known kinds is shown as an integer, and the test keeps the read
        // inside the string.
        const char kind = static_cast<std::size_t>(n) < known ? kinds[n] : 'i';
        line += n > 0 ? ", " : "";
        switch (kind) {
        case 's':
            line += quoted(decode_text(trace, slot));
            break;
        case 'p':
            line += "&" + readable_int(holds(n), decode_before(slot)) + "->" +
                    readable_int(holds(n), decode_after(slot));
            break;
        case 'v':
            line += "&" + readable_vector(entry.written_vector);
            break;
        default:
            line += readable_slot(kind, holds(n), slot);
            break;
        }
    }
    line += ')';
    const char result = signature != nullptr ? signature->result : native.result;
    if (answer_left_out(native) || result == '-') {
        return line;
    }
    if (result == 'v') {
        // Each component sits in the low half of its own result slot.
        const float v[3] = {decode_float(entry.result[0]), decode_float(entry.result[1]),
                            decode_float(entry.result[2])};
        return line + " -> " + readable_vector(v);
    }
    return line + " -> " +
           readable_slot(result, integers != nullptr ? integers->result : '.', entry.result[0]);
}

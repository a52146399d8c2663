/*
 * Turns the orders and reports into flat byte strings and back. An encode writes a record's fields
 * one after another through a WireWriter; its decode reads them through a WireReader in that same
 * order and returns the reader's ok() at the end. Nothing in the bytes names a field or a record,
 * so the caller must already know which record it holds, and a field added, dropped or moved in
 * one half must change likewise in the other. Numbers, flags and enums travel as u64, strings
 * through text(), and vectors as a count followed by their elements.
 */
#include "live/game_protocol.h"

#include "platform/wire.h"

#include <bit>

namespace {

// Goes through uint32 first so that a negative value is not sign-extended to 64 bits: -1 is
// written as 4294967295, and get_int's two casts turn that back into -1.
void put_int(WireWriter& out, int value) { out.u64(static_cast<std::uint32_t>(value)); }
int get_int(WireReader& in) { return static_cast<int>(static_cast<std::uint32_t>(in.u64())); }
void put_float(WireWriter& out, float value) { out.u64(std::bit_cast<std::uint32_t>(value)); }
float get_float(WireReader& in) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(in.u64()));
}
// No length is written: the array type fixes it at three on both sides.
void put_floats(WireWriter& out, const float (&values)[3]) {
    for (const float value : values) {
        put_float(out, value);
    }
}
void get_floats(WireReader& in, float (&values)[3]) {
    for (float& value : values) {
        value = get_float(in);
    }
}

// A count read back is bounded by the bytes left, so a short message cannot
// ask for a huge vector.
std::uint64_t get_count(WireReader& in) {
    const std::uint64_t count = in.u64();
    // With 10 bytes left, a count of 11 is refused and a count of 10 passes. This is an upper
    // bound only; the elements may still run out of bytes while they are being read.
    if (count > in.bytes.size()) {
        in.short_read = true;
        // Dropping the rest stops the reader from taking the following bytes for other fields.
        // With nothing left, a later count above zero is refused here as well.
        in.bytes = {};
        return 0;
    }
    return count;
}

// The command's fields in the order get_command takes them, its condition and entity written in
// place with no mark of where they begin or end. Flags are written as 1 or 0; the reader takes any
// non-zero value as true.
void put_command(WireWriter& out, const Command& command) {
    out.u64(static_cast<std::uint64_t>(command.op));
    put_int(out, command.line);
    out.text(command.source);
    put_int(out, command.key);
    out.u64(command.ms);
    const Condition& condition = command.condition;
    out.u64(static_cast<std::uint64_t>(condition.kind));
    out.u64(condition.negated ? 1 : 0);
    out.u64(condition.has_text ? 1 : 0);
    out.text(condition.text);
    out.text(condition.row);
    put_int(out, condition.number);
    out.u64(static_cast<std::uint64_t>(command.entity.kind));
    put_int(out, command.entity.number);
    out.u64(command.free_aim ? 1 : 0);
    out.u64(command.available ? 1 : 0);
    out.u64(command.names.size());
    for (const std::string& name : command.names) {
        out.text(name);
    }
    put_int(out, command.width);
    put_int(out, command.height);
    put_int(out, command.number);
}

// Reads an enum and checks it before the cast, so a number past `last` never becomes a value of
// the type. On failure `value` keeps what it held and short_read is set, which lets callers ignore
// the result and go by ok(). Unlike get_count it leaves the remaining bytes in place, so the
// fields after it are still read from their own positions.
template <typename Enum> bool get_enum(WireReader& in, Enum& value, Enum last) {
    const std::uint64_t raw = in.u64();
    if (raw > static_cast<std::uint64_t>(last)) {
        in.short_read = true;
        return false;
    }
    value = static_cast<Enum>(raw);
    return true;
}

void get_command(WireReader& in, Command& command) {
    // `picture` is the highest op accepted. An op added after it would be refused until this bound
    // moves too; the same goes for the bounds on the condition's kind and the entity's kind below.
    get_enum(in, command.op, Command::Op::picture);
    command.line = get_int(in);
    command.source = in.text();
    command.key = get_int(in);
    command.ms = static_cast<std::uint32_t>(in.u64());
    Condition& condition = command.condition;
    get_enum(in, condition.kind, Condition::Kind::subject_gone);
    condition.negated = in.u64() != 0;
    condition.has_text = in.u64() != 0;
    condition.text = in.text();
    condition.row = in.text();
    condition.number = get_int(in);
    get_enum(in, command.entity.kind, EntityRef::Kind::partner);
    command.entity.number = get_int(in);
    command.free_aim = in.u64() != 0;
    command.available = in.u64() != 0;
    const std::uint64_t names = get_count(in);
    command.names.clear();
    // Tests ok() on each round, so a message that ends among the names stops the loop instead of
    // adding a string for every name still counted.
    for (std::uint64_t i = 0; i < names && in.ok(); ++i) {
        command.names.push_back(in.text());
    }
    command.width = get_int(in);
    command.height = get_int(in);
    command.number = get_int(in);
}

// Writes the whole view each time, with no reference to an earlier one: the plain values, then
// four counted lists. The screen size sits between the spotlights and the entities, and get_view
// expects it there.
void put_view(WireWriter& out, const PageView& view) {
    put_int(out, view.wanted);
    put_int(out, view.fake_wanted);
    out.u64(view.player_dead ? 1 : 0);
    out.u64(view.spotlights.size());
    for (const SpotLight& light : view.spotlights) {
        put_floats(out, light.position);
        put_floats(out, light.direction);
        for (const int colour : light.colour) {
            put_int(out, colour);
        }
        // The order of this list is the order on the wire; get_view's list of pointers must name
        // the same five members in the same sequence.
        for (const float value :
             {light.distance, light.brightness, light.roundness, light.radius, light.falloff}) {
            put_float(out, value);
        }
    }
    put_int(out, view.width);
    put_int(out, view.height);
    out.u64(view.entities.size());
    for (const MapEntity& entity : view.entities) {
        put_int(out, entity.handle);
        out.u64(entity.vehicle ? 1 : 0);
        out.text(entity.role);
        out.text(entity.model);
        out.u64(entity.dead ? 1 : 0);
        out.u64(entity.removed ? 1 : 0);
        out.u64(entity.handed_back ? 1 : 0);
        put_floats(out, entity.position);
        put_float(out, entity.heading);
        put_int(out, entity.in_vehicle);
    }
    out.u64(view.blips.size());
    for (const MapBlip& blip : view.blips) {
        put_int(out, blip.handle);
        put_int(out, blip.entity);
        put_int(out, blip.sprite);
        out.u64(blip.removed ? 1 : 0);
        out.u64(blip.placed ? 1 : 0);
        put_floats(out, blip.position);
    }
    out.u64(view.incidents.size());
    for (const MapIncident& incident : view.incidents) {
        put_int(out, incident.id);
        put_int(out, incident.service);
        put_int(out, incident.units);
        out.u64(incident.valid ? 1 : 0);
        put_floats(out, incident.position);
    }
}

void get_view(WireReader& in, PageView& view) {
    view.wanted = get_int(in);
    view.fake_wanted = get_int(in);
    view.player_dead = in.u64() != 0;
    // Resizing to the count lets a view be decoded over an older one: surplus spotlights go, and
    // those that stay have their fields overwritten below. A refused count comes back as 0 and
    // leaves the list empty. The other three lists work the same way.
    view.spotlights.resize(get_count(in));
    for (SpotLight& light : view.spotlights) {
        get_floats(in, light.position);
        get_floats(in, light.direction);
        for (int& colour : light.colour) {
            colour = get_int(in);
        }
        // Pointers are needed because a braced list of the floats themselves would hold const
        // copies, and the values read would never reach the light.
        for (float* value : {&light.distance, &light.brightness, &light.roundness, &light.radius,
                             &light.falloff}) {
            *value = get_float(in);
        }
    }
    view.width = get_int(in);
    view.height = get_int(in);
    view.entities.resize(get_count(in));
    for (MapEntity& entity : view.entities) {
        entity.handle = get_int(in);
        entity.vehicle = in.u64() != 0;
        entity.role = in.text();
        entity.model = in.text();
        entity.dead = in.u64() != 0;
        entity.removed = in.u64() != 0;
        entity.handed_back = in.u64() != 0;
        get_floats(in, entity.position);
        entity.heading = get_float(in);
        entity.in_vehicle = get_int(in);
    }
    view.blips.resize(get_count(in));
    for (MapBlip& blip : view.blips) {
        blip.handle = get_int(in);
        blip.entity = get_int(in);
        blip.sprite = get_int(in);
        blip.removed = in.u64() != 0;
        blip.placed = in.u64() != 0;
        get_floats(in, blip.position);
    }
    view.incidents.resize(get_count(in));
    for (MapIncident& incident : view.incidents) {
        incident.id = get_int(in);
        incident.service = get_int(in);
        incident.units = get_int(in);
        incident.valid = in.u64() != 0;
        get_floats(in, incident.position);
    }
}

} // namespace

std::string encode(const PlayOrder& order) {
    WireWriter out;
    put_command(out, order.command);
    out.u64(order.live ? 1 : 0);
    out.u64(order.calls_after);
    out.u64(order.scan ? 1 : 0);
    out.u64(order.trace_after);
    out.u64(order.trace_room);
    return out.bytes;
}

// The fields are filled in as they are read and ok() is asked only at the end, so after false the
// order may be partly overwritten and is not to be used. The other decodes leave their records in
// the same state.
bool decode(std::string_view bytes, PlayOrder& order) {
    WireReader in{bytes};
    get_command(in, order.command);
    order.live = in.u64() != 0;
    order.calls_after = in.u64();
    order.scan = in.u64() != 0;
    order.trace_after = in.u64();
    order.trace_room = in.u64();
    return in.ok();
}

// Only the id, kind and text of a point are sent. Whatever else a BreakPoint holds is worked out
// again by the decode.
std::string encode(const std::vector<BreakPoint>& points) {
    WireWriter out;
    out.u64(points.size());
    for (const BreakPoint& point : points) {
        put_int(out, point.id);
        out.u64(static_cast<std::uint64_t>(point.kind));
        out.text(point.text);
    }
    return out.bytes;
}

bool decode(std::string_view bytes, std::vector<BreakPoint>& points) {
    WireReader in{bytes};
    points.clear();
    const std::uint64_t count = get_count(in);
    for (std::uint64_t i = 0; i < count && in.ok(); ++i) {
        const int id = get_int(in);
        // A starting value is needed because get_enum leaves `kind` alone when it refuses the
        // number. The ok() test below then keeps such a point out of the list.
        BreakKind kind = BreakKind::log;
        get_enum(in, kind, BreakKind::menu);
        const std::string text = in.text();
        // Made again from its kind and text, which finds the native by name.
        BreakPoint point;
        std::string error;
        // ok() comes first so that no point is made from a half-read text. A point that
        // make_break_point turns down is skipped without failing the message: of three sent, two
        // may arrive and decode still returns true.
        if (in.ok() && make_break_point(break_kind_name(kind), text, point, error)) {
            // The id is set afterwards because make_break_point is not given it; it ties the
            // rebuilt point to the one that was sent.
            point.id = id;
            points.push_back(std::move(point));
        }
    }
    return in.ok();
}

std::string encode(const StartedReport& report) {
    WireWriter out;
    out.u64(report.going ? 1 : 0);
    out.u64(report.models.size());
    for (const std::string& model : report.models) {
        out.text(model);
    }
    return out.bytes;
}

bool decode(std::string_view bytes, StartedReport& report) {
    WireReader in{bytes};
    report.going = in.u64() != 0;
    const std::uint64_t count = get_count(in);
    report.models.clear();
    for (std::uint64_t i = 0; i < count && in.ok(); ++i) {
        report.models.push_back(in.text());
    }
    return in.ok();
}

// Appends without clearing `out`, so a caller that reuses the writer must empty it between
// messages. The overload returning a string goes through here too, which keeps both forms byte for
// byte the same.
void encode(const CallReport& report, WireWriter& out) {
    out.u64(report.frame);
    out.u64(report.tick);
    out.text(report.call);
    out.u64(report.number);
    out.text(report.readable);
}

std::string encode(const CallReport& report) {
    WireWriter out;
    encode(report, out);
    return out.bytes;
}

bool decode(std::string_view bytes, CallReport& report) {
    WireReader in{bytes};
    report.frame = in.u64();
    // Every number takes the u64 form on the wire, so 32-bit fields are narrowed again here;
    // encode put in nothing wider.
    report.tick = static_cast<std::uint32_t>(in.u64());
    report.call = in.text();
    report.number = static_cast<std::uint32_t>(in.u64());
    report.readable = in.text();
    return in.ok();
}

std::string encode(const std::vector<FramedLine>& lines) {
    WireWriter out;
    out.u64(lines.size());
    for (const FramedLine& line : lines) {
        out.u64(line.frame);
        out.text(line.text);
    }
    return out.bytes;
}

bool decode(std::string_view bytes, std::vector<FramedLine>& lines) {
    WireReader in{bytes};
    // Makes all the lines at once, unlike the lists built with push_back, so after a short message
    // the vector still has its full counted length. Its size says nothing about success; the
    // returned ok() does.
    lines.resize(static_cast<std::size_t>(get_count(in)));
    for (FramedLine& line : lines) {
        line.frame = in.u64();
        line.text = in.text();
    }
    return in.ok();
}

// Has no encode beside it: the bytes are written in compare/frame_changes.h, which must put the
// offset first and the text second.
bool decode(std::string_view bytes, LogReport& report) {
    WireReader in{bytes};
    report.from = in.u64();
    report.text = in.text();
    return in.ok();
}

std::string encode(const FrameReport& report) {
    WireWriter out;
    out.u64(report.frame);
    out.u64(report.tick);
    out.text(report.break_held);
    return out.bytes;
}

bool decode(std::string_view bytes, FrameReport& report) {
    WireReader in{bytes};
    report.frame = in.u64();
    report.tick = static_cast<std::uint32_t>(in.u64());
    report.break_held = in.text();
    return in.ok();
}

// The sounds carry their own count, and the view goes last, written straight into the same bytes
// with no length of its own. The reader therefore finds the view only by having read everything
// before it exactly.
std::string encode(const DoneReport& report) {
    WireWriter out;
    out.u64(report.going ? 1 : 0);
    out.u64(report.frame);
    out.u64(report.tick);
    put_int(out, report.fade_level);
    out.u64(report.fade_tick);
    put_int(out, report.subject);
    put_int(out, report.subject_vehicle);
    out.u64(report.partners);
    out.u64(report.sounds.size());
    for (const SoundPlayed& sound : report.sounds) {
        put_int(out, sound.sound_id);
        out.text(sound.name);
        out.text(sound.set);
    }
    put_view(out, report.view);
    return out.bytes;
}

bool decode(std::string_view bytes, DoneReport& report) {
    WireReader in{bytes};
    report.going = in.u64() != 0;
    report.frame = in.u64();
    report.tick = static_cast<std::uint32_t>(in.u64());
    report.fade_level = get_int(in);
    report.fade_tick = static_cast<std::uint32_t>(in.u64());
    report.subject = get_int(in);
    report.subject_vehicle = get_int(in);
    report.partners = in.u64();
    report.sounds.resize(get_count(in));
    for (SoundPlayed& sound : report.sounds) {
        sound.sound_id = get_int(in);
        sound.name = in.text();
        sound.set = in.text();
    }
    // get_view returns nothing; a failure inside it shows in the shared reader, so the ok() below
    // covers the view as well as the fields above.
    get_view(in, report.view);
    return in.ok();
}
